/*
 * Turns the glyph in a FreeType slot into a one-bit mask or, when that would be too large, into
 * outline segments. The outline's control box decides: no pixels means success with the glyph left
 * as it was, a moderate box is rasterised and repacked into 32-bit words, and a larger one is
 * stored as lines and cubic curves. Rasterising must first be paid for from the pool's work
 * budget; the outline path spends nothing here. A separate query compares location table entries
 * to recognise glyphs that have no outline.
 */
#include "xpsrip/freetype2/glyph_image.h"

#include <algorithm>
#include <array>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/status.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

constexpr size_t kMaxBitmapBytes = 100000;
// FreeType's rasteriser counts pixels in 16 bits.
constexpr FT_Pos kMaxRasterCoordinate = 0x7FF0 * kFT2XPSPixel;

// With rows of whole 16-bit words, as FreeType makes them.
size_t FT2XPSGlyphBitmapSize(const FT_BBox& box) {
  // The box is widened to whole pixels: x from -10 to 1030 in 26.6 units covers pixels -1 to 16,
  // so 18 columns, two 16-bit words and 4 bytes a row.
  const FT_Pos width = CeilDiv(box.xMax, kFT2XPSPixel) - FloorDiv(box.xMin, kFT2XPSPixel);
  const FT_Pos height = CeilDiv(box.yMax, kFT2XPSPixel) - FloorDiv(box.yMin, kFT2XPSPixel);
  return SizeProduct(CeilDiv(width, 16) * 2, height);
}

bool FitsRasteriser(const FT_BBox& box) {
  // The minima are negated so that one comparison bounds the distance from the origin on all four
  // sides.
  return std::max({-box.xMin, -box.yMin, box.xMax, box.yMax}) <= kMaxRasterCoordinate;
}

// The rasteriser follows the outline through every row, and for drop-outs through every column too.
uint64_t PixelsTravelled(const FT_Outline& outline) {
  uint64_t length = 0;
  for (int i = 1; i < outline.n_points; ++i) {
    const FT_Vector from = outline.points[i - 1], to = outline.points[i];
    // Each step adds a pixel besides its horizontal and vertical distance, so that many tiny
    // segments still cost something. A step of (640, 128) units adds 64 + 640 + 128 = 832, or 13
    // pixels.
    length += kFT2XPSPixel + std::abs(to.x - from.x) + std::abs(to.y - from.y);
  }
  return length / kFT2XPSPixel;
}

FRSStatus MakeBitmap(PMPool& pool, FT_GlyphSlot slot, FRSGlyph& glyph) {
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != FT_Err_Ok) return FRSStatus::kRasterFailed;
  const FT_Bitmap& source = slot->bitmap;
  if (source.width == 0 || source.rows == 0) return FRSStatus::kOk;
  // A negative pitch means rows stored from the bottom up, which the copy below cannot walk.
  if (source.pixel_mode != FT_PIXEL_MODE_MONO || source.pitch < 0) return FRSStatus::kRasterFailed;

  glyph.width = SaturateCast<int32_t>(source.width);
  glyph.rows = SaturateCast<int32_t>(source.rows);
  glyph.bitmap = DLMaskCreate(pool, glyph.width, glyph.rows);
  if (!glyph.bitmap) return FRSStatus::kOutOfMemory;
  // The first of four bytes is a word's top bits. The row's padding after its last used byte is not read.
  const size_t usedBytes = CeilDiv(source.width, 8);
  const size_t wholeWords = usedBytes / 4;
  for (size_t y = 0; y < source.rows; ++y) {
    const uint8_t* bytes = source.buffer + y * ToSize(source.pitch);
    uint32_t* words = glyph.bitmap->data + y * glyph.bitmap->rowWords();
    for (size_t i = 0; i < wholeWords; ++i) words[i] = LoadBigEndian<uint32_t>(bytes + 4 * i);
    // The tail is merged with OR, so it relies on the new mask's words being zero. For 45 columns,
    // 6 bytes are used: the first four fill word 0, and bytes 4 and 5 go to word 1 at shifts 24
    // and 16.
    for (size_t i = 4 * wholeWords; i < usedBytes; ++i) words[i / 4] |= uint32_t{bytes[i]} << (24 - 8 * (i % 4));
  }
  glyph.kind = FRSGlyphKind::kBitmap;
  glyph.xOffset = slot->bitmap_left;
  // FreeType measures the top row upwards from the baseline, while the glyph's rows run downwards.
  glyph.yOffset = -slot->bitmap_top;
  return FRSStatus::kOk;
}

// Receives FreeType's segments and stores them relative to the top left corner of their box.
class OutlineWriter {
 public:
  OutlineWriter(const FT_BBox& box, PoolVector<FRSOutlineSegment>& segments) : box_(box), segments_(segments) {}

  FT_Error Write(FT_Outline& outline) {
    static constexpr FT_Outline_Funcs kCallbacks = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    // Decomposing stops at the first callback that returns non-zero, so a failed push ends the
    // walk and comes back as its error.
    return FT_Outline_Decompose(&outline, &kCallbacks, this);
  }

 private:
  static OutlineWriter& Self(void* user) { return *static_cast<OutlineWriter*>(user); }

  static int MoveTo(const FT_Vector* to, void* user) { return Self(user).Add(PDIPathVerb::kMove, to); }
  static int LineTo(const FT_Vector* to, void* user) { return Self(user).Add(PDIPathVerb::kLine, to); }

  // Raises the quadratic curve to the same curve as a cubic, each inner point two thirds of the
  // way from an end to the apex. From (0, 0) by apex (3, 3) to (6, 0) gives (2, 2) and (4, 2).
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    OutlineWriter& self = Self(user);
    constexpr float kTwoThirds = 2.0f / 3;
    const PDIPoint from = self.current_, apex = self.Convert(control), end = self.Convert(to);
    return self.AddCurve(from + (apex - from) * kTwoThirds, end + (apex - end) * kTwoThirds, end);
  }

  static int CubicTo(const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* user) {
    OutlineWriter& self = Self(user);
    return self.AddCurve(self.Convert(first), self.Convert(second), self.Convert(to));
  }

  // Flips y, so that the box's top edge becomes 0: with yMax 640, a point at y 600 lands at 0.625.
  PDIPoint Convert(const FT_Vector* point) const {
    return {static_cast<float>(point->x - box_.xMin) / kFT2XPSPixel,
            static_cast<float>(box_.yMax - point->y) / kFT2XPSPixel};
  }

  int Add(PDIPathVerb verb, const FT_Vector* to) {
    // FreeType passes no starting point to the curve callbacks, so every segment has to leave its
    // end here for a following ConicTo.
    current_ = Convert(to);
    return segments_.Push({verb, {current_}}) ? FT_Err_Ok : FT_Err_Out_Of_Memory;
  }

  int AddCurve(PDIPoint first, PDIPoint second, PDIPoint end) {
    current_ = end;
    return segments_.Push({PDIPathVerb::kCurve, {first, second, end}}) ? FT_Err_Ok : FT_Err_Out_Of_Memory;
  }

  const FT_BBox box_;
  PoolVector<FRSOutlineSegment>& segments_;
  PDIPoint current_;
};

FRSStatus FT2XPSGlyphOutline(FT_Outline& outline, const FT_BBox& box, FRSGlyph& glyph) {
  RETURN_IF_FAILED(FT2XPSStatus(OutlineWriter(box, glyph.outline).Write(outline)));
  glyph.kind = FRSGlyphKind::kOutline;
  glyph.xOffset = SaturateCast<int32_t>(box.xMin / kFT2XPSPixel);
  glyph.yOffset = SaturateCast<int32_t>(-box.yMax / kFT2XPSPixel);
  glyph.width = SaturateCast<int32_t>(CeilDiv(box.xMax - box.xMin, kFT2XPSPixel));
  glyph.rows = SaturateCast<int32_t>(CeilDiv(box.yMax - box.yMin, kFT2XPSPixel));
  return FRSStatus::kOk;
}

}  // namespace

// True only when the glyph's location entry equals the next one, which means zero bytes of data.
// False also covers a missing or short table and a failed read.
bool FT2XPSGlyphHasNoOutline(FT_Face face, FT_UInt index) {
  // FreeType reads no more than this many entries of the location table, and the last that it reads ends the glyph
  // before it wherever the table says.
  constexpr FT_UInt kMostEntries = 0xFFFF;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (!head || index + FT_ULong{1} >= kMostEntries) return false;
  const FT_ULong entryBytes = head->Index_To_Loc_Format != 0 ? 4 : 2;
  const FT_ULong at = index * entryBytes;
  // A length of 0 asks for the table's length; a read is not held to the table.
  FT_ULong length = 0;
  // Both entries must lie within the table: glyph 5 with 2-byte entries reads bytes 10 to 13 and
  // needs a length of at least 14.
  if (FT_Load_Sfnt_Table(face, TTAG_loca, 0, nullptr, &length) != FT_Err_Ok || length < at + 2 * entryBytes) {
    return false;
  }
  std::array<FT_Byte, 8> entries{};
  length = 2 * entryBytes;
  if (FT_Load_Sfnt_Table(face, TTAG_loca, static_cast<FT_Long>(at), entries.data(), &length) != FT_Err_Ok) return false;
  // Equality needs no decoding, so the entries stay in the file's byte order.
  return std::equal(entries.begin(), entries.begin() + entryBytes, entries.begin() + entryBytes);
}

FRSStatus FT2XPSGlyphImage(PMPool& pool, FT_GlyphSlot slot, FRSGlyph& glyph) {
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const size_t bitmapBytes = FT2XPSGlyphBitmapSize(box);
  if (bitmapBytes == 0) return FRSStatus::kOk;
  // A box of 800 by 1000 pixels takes exactly 100000 bytes and is still rasterised.
  if (bitmapBytes > kMaxBitmapBytes || !FitsRasteriser(box)) return FT2XPSGlyphOutline(slot->outline, box, glyph);
  // The outline is measured and paid for before rendering, which turns the slot into a bitmap. A
  // refused budget is reported as a raster failure, without falling back to segments.
  if (!pool.work().Spend(cost::GlyphBitmap(bitmapBytes, PixelsTravelled(slot->outline))))
    return FRSStatus::kRasterFailed;
  return MakeBitmap(pool, slot, glyph);
}

}  // namespace inkcount
