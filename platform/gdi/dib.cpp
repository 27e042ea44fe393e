/*
 * Checks the header, colour table and pixel data of a bitmap and sets up a Dib from which At can
 * read single pixels. Open brings the header into one form, then prepares what the format needs:
 * bit fields, a colour table, or run-length codes expanded into indices. Other pixel data is only
 * referred to, so it must outlive the Dib. The checks made here are the ones At relies on, since
 * it makes none itself.
 */
#include "platform/gdi/dib.h"

#include "platform/gdi/record_reader.h"

namespace inkcount::gdi {
namespace {

enum Compression : uint32_t { kUncompressed, kRle8, kRle4, kBitFields };

// The oldest form of the header, whose colour table has entries of three bytes.
struct CoreHeader {
  uint32_t size;
  uint16_t width, height, planes, bitsPerPixel;
};

std::optional<EmfBitmapHeader> ReadHeader(Bytes info) {
  // The short form is widened but keeps its own size, by which Open later knows that colour
  // entries take three bytes.
  if (const auto core = Load<CoreHeader>(info, 0); core && core->size == sizeof(CoreHeader)) {
    return EmfBitmapHeader{core->size, core->width, core->height, core->planes, core->bitsPerPixel};
  }
  const auto header = Load<EmfBitmapHeader>(info, 0);
  // The size has to fit into the data, because Open cuts off the colour table behind it.
  return header && header->size >= sizeof(EmfBitmapHeader) && header->size <= info.size() ? header : std::nullopt;
}

bool IsKnownFormat(uint32_t compression, int bits) {
  switch (compression) {
    case kUncompressed:
      return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kRle8: return bits == 8;
    case kRle4: return bits == 4;
    case kBitFields: return bits == 16 || bits == 32;
    default: return false;
  }
}

// Lays the pixels of run-length codes into rows of indices into the colour table, from the first row of the bits on.
// Pixels past the right edge are dropped; rows past the last are the caller's to stop at.
class RunWriter {
 public:
  RunWriter(std::span<uint16_t> indices, int32_t width, int bitsPerPixel)
      : indices_(indices), width_(width), bitsPerPixel_(bitsPerPixel) {}

  int64_t row() const { return y_; }

  // A run of one code byte: a pixel, or two of four bits in turn, the high one first.
  void Repeat(uint8_t byte, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(byte, i);
  }
  // Pixels packed as in an uncompressed row.
  void Copy(Bytes packed, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(packed[i * bitsPerPixel_ / 8], i);
  }
  void EndRow() {
    x_ = 0;
    ++y_;
  }
  void Move(uint8_t right, uint8_t down) {
    x_ += right;
    y_ += down;
  }

 private:
  // The `nth` pixel along a run, from the byte that holds it.
  void Put(uint8_t byte, size_t nth) {
    // With four bits a pixel, even places take the high half: Repeat(0x5A, 3) gives 5, A, 5.
    const int nibble = nth % 2 ? byte & 0xF : byte >> 4;
    // Indices are stored one higher because colors_[0] is the hole. x_ goes on counting past the
    // edge, so a long run never spills into the next row.
    if (x_ < width_) indices_[y_ * width_ + x_] = 1 + (bitsPerPixel_ == 8 ? byte : nibble);
    ++x_;
  }

  std::span<uint16_t> indices_;
  int64_t width_;
  int bitsPerPixel_;
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

std::optional<Dib> Dib::Open(Bytes info, Bytes bits, ColorUsage usage, std::span<const Color> palette, Budget& budget,
                             std::optional<uint32_t> rows) {
  constexpr std::array<uint32_t, 3> kFiveBitsEach = {0x7C00, 0x03E0, 0x001F}, kBytesEach = {0xFF0000, 0xFF00, 0xFF};
  const std::optional<EmfBitmapHeader> header = ReadHeader(info);
  if (!header || !IsKnownFormat(header->compression, header->bitsPerPixel) || !budget.Spend(500)) return std::nullopt;
  // Widened before abs, which would overflow for the lowest int32_t.
  const int64_t height = std::min<int64_t>(std::abs(int64_t{header->height}), rows.value_or(UINT32_MAX));
  if (header->width < 1 || header->width > kFar || height < 1 || height > kFar) return std::nullopt;

  Dib dib(budget);
  dib.width_ = header->width;
  dib.height_ = static_cast<int32_t>(height);
  dib.bottomUp_ = header->height > 0;
  dib.bitsPerPixel_ = header->bitsPerPixel;
  dib.bits_ = bits;
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, so 8 units or 32 bytes.
  dib.rowBytes_ = 4 * UnitsFor(SizeProduct(dib.width_, dib.bitsPerPixel_), 32);
  if (header->compression == kBitFields) {
    const auto masks = Load<std::array<uint32_t, 3>>(info, sizeof(EmfBitmapHeader));
    if (!masks) return std::nullopt;
    // With the usual byte masks a pixel of 32 bits needs no arithmetic, and At combines it with
    // opaque_, the path on which UseAlpha has its effect. Pixels of 16 bits need the fields in any
    // case.
    if (dib.bitsPerPixel_ == 16 || *masks != kBytesEach) dib.SetFields(*masks);
  } else if (dib.bitsPerPixel_ == 16) {
    dib.SetFields(kFiveBitsEach);
  } else if (dib.bitsPerPixel_ <= 8) {
    dib.ReadColors(info.subspan(header->size), header->size == sizeof(CoreHeader) ? 3 : 4, usage, palette);
  }
  const bool coded = header->compression == kRle8 || header->compression == kRle4;
  if (coded ? !dib.ExpandRuns() : SizeProduct(dib.rowBytes_, height) > bits.size()) return std::nullopt;
  return dib;
}

void Dib::ReadColors(Bytes table, size_t entrySize, ColorUsage usage, std::span<const Color> palette) {
  for (size_t i = 0; i < size_t{1} << bitsPerPixel_; ++i) {
    // Entries that the table is too short for stay black, since a pixel can hold any index of its
    // depth.
    Color& color = colors_[1 + i] = kBlack;
    if (usage == ColorUsage::kNone || table.empty()) {
      if (i > 0) color = kWhite;
    } else if (usage == ColorUsage::kPaletteIndices) {
      const auto index = Load<uint16_t>(table, 2 * i);
      // An index past the palette wraps: 18 in a palette of 16 gives 2.
      if (index && !palette.empty()) color = palette[*index % palette.size()];
    } else if (const auto entry = Slice(table, entrySize * i, 3)) {
      color = MakeColor((*entry)[2], (*entry)[1], (*entry)[0]);
    }
  }
}

void Dib::SetFields(const std::array<uint32_t, 3>& masks) {
  hasFields_ = true;
  // The masked bits need no shift, as their share of the mask is the level. For mask 0x7C00, the
  // bits 0x4000 give 255 * 16 / 31 = 131.6, rounded to 132. A mask of zero gets scale 0 instead of
  // a division by zero.
  for (size_t i = 0; i < masks.size(); ++i) fields_[i] = {masks[i], masks[i] ? (uint64_t{255} << 40) / masks[i] : 0};
}

Color Dib::FromFields(uint32_t pixel) const {
  const auto level = [pixel](const Field& field) {
    return static_cast<uint32_t>(((pixel & field.mask) * field.scale + (uint64_t{1} << 39)) >> 40);
  };
  return MakeColor(level(fields_[0]), level(fields_[1]), level(fields_[2]));
}

bool Dib::ExpandRuns() {
  enum Escape : uint8_t { kEndOfRow, kEndOfBitmap, kMove };
  if (!expanded_.Resize(SizeProduct(width_, height_))) return false;
  RunWriter out(expanded_.span(), width_, bitsPerPixel_);
  // Stops after the last row even if codes remain, which keeps RunWriter inside the indices. Data
  // that ends without kEndOfBitmap is accepted.
  for (Bytes codes = bits_; codes.size() >= 2 && out.row() < height_;) {
    const size_t count = codes[0], value = codes[1];
    codes = codes.subspan(2);
    if (!expanded_.budget().Spend(2 * (count ? count : value))) return false;
    if (count > 0) {
      out.Repeat(value, count);
      continue;
    }
    switch (value) {
      case kEndOfRow: out.EndRow(); break;
      case kEndOfBitmap: return true;
      case kMove:
        if (codes.size() < 2) return false;
        out.Move(codes[0], codes[1]);
        codes = codes.subspan(2);
        break;
      default: {
        // Five pixels of four bits are 20 bits, so two units or four bytes.
        const size_t length = 2 * UnitsFor(value * bitsPerPixel_, 16);  // Padded to 16 bits.
        if (length > codes.size()) return false;
        out.Copy(codes, value);
        codes = codes.subspan(length);
      }
    }
  }
  return true;
}

}  // namespace inkcount::gdi
