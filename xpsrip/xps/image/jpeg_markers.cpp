// Exif resolution and ICC profile markers. Every offset in an Exif block comes from the file and is checked against
// the block before it is followed.
#include "xpsrip/xps/image/jpeg_markers.h"

#include <string_view>

#include "xpsrip/xps/image/decoder.h"

namespace inkcount {
namespace {

using namespace std::string_view_literals;

// Pulls the resolution out of an Exif block and gathers the numbered pieces of an ICC profile.
// ReadExifDensity checks the signature and hands the TIFF structure to an ExifWalker, whose
// WalkDirectory and ReadEntry call each other for nested directories. Densities are written as
// they are met, so a block found corrupt may already have changed some. JPEGProfilePieces keeps
// views of the payloads, which must outlive it.
enum ExifTag : uint16_t {
  kXResolution = 282,
  kYResolution = 283,
  kResolutionUnit = 296,
  kExifDirectory = 34665,
  kGPSDirectory = 34853,
  kInteroperabilityDirectory = 40965,
};

enum ExifType : uint16_t { kShort = 3, kRational = 5 };

enum ExifUnit : uint16_t { kInch = 2, kCentimetre = 3 };

// A type without a size here gives 0, so ReadEntry looks for no value outside the entry.
uint64_t ValueSize(uint16_t type, uint32_t count) {
  constexpr uint8_t kUnitBytes[] = {0, 1, 1, 2, 4, 8, 0, 1, 0, 4, 8};
  return type < std::size(kUnitBytes) ? uint64_t{kUnitBytes[type]} * count : 0;
}

// Walks the directories of the TIFF structure inside an Exif block.
class ExifWalker {
 public:
  ExifWalker(Bytes tiff, JPEGDensity& density)
      : tiff_(tiff), bigEndian_(AsText(tiff).starts_with("MM")), density_(density) {}

  // Reads the header unchecked, so the caller must pass at least 8 bytes.
  bool Walk() {
    constexpr uint16_t kTIFFMagic = 42;
    if ((!bigEndian_ && !AsText(tiff_).starts_with("II")) || Read16(2) != kTIFFMagic) return false;
    Directory directory = Directory::kPrimary;
    for (uint32_t offset = Read32(4); offset != 0; directory = Directory::kOther) {
      const std::optional<uint32_t> next = WalkDirectory(offset, directory);
      if (!next) return false;
      offset = *next;
    }
    return true;
  }

 private:
  enum class Step { kGoOn, kStop, kCorrupt };
  // The first directory describes the primary image; only its resolution counts.
  enum class Directory : uint8_t { kPrimary, kOther };
  static constexpr size_t kEntryBytes = 12;
  // Real files have five directories at most. The budget cuts loops and bounds the recursion.
  static constexpr int kMaxDirectories = 32;

  uint16_t Read16(size_t at) const {
    return bigEndian_ ? LoadBigEndian<uint16_t>(&tiff_[at]) : LoadLittleEndian<uint16_t>(&tiff_[at]);
  }
  uint32_t Read32(size_t at) const {
    return bigEndian_ ? LoadBigEndian<uint32_t>(&tiff_[at]) : LoadLittleEndian<uint32_t>(&tiff_[at]);
  }
  // Added in 64 bits: offset 0xFFFFFFFF with size 8 gives 4294967303, where 32 bits would wrap to
  // 7 and pass.
  bool Holds(uint64_t offset, uint64_t size) const { return offset + size <= tiff_.size(); }

  // The offset of the next directory (0 for none), or nothing when this one is corrupt.
  std::optional<uint32_t> WalkDirectory(size_t offset, Directory directory) {
    // Over budget counts as the end of the chain, not as corruption, so what was read before
    // stands.
    if (++directories_ > kMaxDirectories) return 0;
    if (!Holds(offset, 2)) return std::nullopt;
    const size_t first = offset + 2;
    const size_t end = first + Read16(offset) * kEntryBytes;
    // Covers the entries too, so ReadEntry may read their 12 bytes unchecked. With 3 entries at
    // offset 8, first is 10 and end is 46, and 50 bytes are needed.
    if (!Holds(end, 4)) return std::nullopt;
    for (size_t entry = first; entry < end; entry += kEntryBytes) {
      const Step step = ReadEntry(entry, directory);
      if (step == Step::kCorrupt) return std::nullopt;
      // In a nested directory this ends that directory alone, as ReadEntry only asks whether a
      // result came back.
      if (step == Step::kStop) return 0;
    }
    return Read32(end);
  }

  Step ReadEntry(size_t entry, Directory directory) {
    const bool primary = directory == Directory::kPrimary;
    const uint16_t tag = Read16(entry);
    const uint16_t type = Read16(entry + 2);
    const uint32_t count = Read32(entry + 4);
    const uint64_t size = ValueSize(type, count);
    // Up to 4 bytes sit in the entry itself; a rational takes 8, so the field holds its offset
    // instead.
    const size_t value = size <= 4 ? entry + 8 : Read32(entry + 8);
    if (!Holds(value, size)) return Step::kCorrupt;

    switch (tag) {
      case kExifDirectory:
      case kGPSDirectory:
      case kInteroperabilityDirectory:
        // The offset that a nested directory gives for its successor is not followed.
        return WalkDirectory(Read32(entry + 8), Directory::kOther) ? Step::kGoOn : Step::kCorrupt;
      case kXResolution:
      case kYResolution:
        if (type != kRational || count != 1) return Step::kStop;
        // A zero denominator leaves the density as it was.
        if (primary && Read32(value + 4) != 0) {
          (tag == kXResolution ? density_.x : density_.y) =
              XPSImageTruncateDpi(static_cast<double>(Read32(value)) / Read32(value + 4));
        }
        return Step::kGoOn;
      case kResolutionUnit:
        if (type != kShort || count != 1) return Step::kStop;
        return primary ? SetUnit(Read16(value)) : Step::kGoOn;
      default: return Step::kGoOn;
    }
  }

  Step SetUnit(uint16_t unit) {
    if (unit != kInch && unit != kCentimetre) return Step::kCorrupt;
    density_.unit = unit == kInch ? JPEGDensityUnit::kPerInch : JPEGDensityUnit::kPerCentimetre;
    return Step::kGoOn;
  }

  Bytes tiff_;
  bool bigEndian_;
  JPEGDensity& density_;
  int directories_ = 0;
};

}  // namespace

ExifResult ReadExifDensity(Bytes payload, JPEGDensity& density) {
  constexpr auto kSignature = "Exif\0\0"sv;
  constexpr size_t kTIFFHeaderBytes = 8;
  // Tested first, since the size test below would call an empty payload kNotExif.
  if (payload.empty()) return ExifResult::kCorrupt;
  if (payload.size() <= kSignature.size() || !AsText(payload).starts_with(kSignature)) return ExifResult::kNotExif;
  const Bytes tiff = payload.subspan(kSignature.size());
  if (tiff.size() < kTIFFHeaderBytes) return ExifResult::kRead;
  return ExifWalker(tiff, density).Walk() ? ExifResult::kRead : ExifResult::kCorrupt;
}

void JPEGProfilePieces::Add(Bytes payload) {
  constexpr auto kSignature = "ICC_PROFILE\0"sv;
  constexpr size_t kHeaderBytes = kSignature.size() + 2;
  if (payload.size() < kHeaderBytes || !AsText(payload).starts_with(kSignature)) return;
  const size_t number = payload[kSignature.size()];
  const size_t count = payload[kSignature.size() + 1];
  if (added_ == 0) expected_ = count;
  // Numbers start at 1. A piece with no data behind its header still has a non-null pointer, so
  // its repeat is noticed too.
  if (count != expected_ || number == 0 || number > count || pieces_[number - 1].data() != nullptr) {
    consistent_ = false;
    return;
  }
  pieces_[number - 1] = payload.subspan(kHeaderBytes);
  ++added_;
}

std::span<const Bytes> JPEGProfilePieces::InOrder() const {
  // Accepted numbers are distinct and at most expected_, so equal counts mean that the first
  // added_ slots are all filled.
  return {pieces_.data(), consistent_ && added_ == expected_ ? added_ : 0};
}

}  // namespace inkcount
