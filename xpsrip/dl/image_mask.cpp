// The bits are written here and not through a 1-bit renderer: a span call for every run of a noisy alpha plane would
// cost more than the image itself.
#include "xpsrip/dl/image_mask.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/vectorize.h"
#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/pixel_row.h"

namespace inkcount {
namespace {

bool EndsInAlpha(const DLImage& image) {
  return image.pixmap.planeCount > 0 && image.pixmap.planes().back().id == DLPlaneId::kAlpha;
}

// Clears the bits of `target`, within the image's rectangle, that the image's own mask does not have.
void KeepWhereSet(const DLImage& image, const DLPixmapPlane& mask, const DLPixmap& target) {
  const PixelBox box = image.pixmap.box().Intersect(target.box());
  if (box.empty()) return;
  DLImageSteps steps = DLImageStepSetup(image, mask, box.x0 - image.pixmap.x, box.y0 - image.pixmap.y);
  const DLRun run{box.x0 - target.x, box.x1 - target.x};
  for (int32_t row = 0; row < box.height(); ++row) {
    steps.NextRow();
    DLRenderKeepSampledBits(mask, steps, run, target.plane[0].wordRow(box.y0 - target.y + row));
  }
}

// A bit for each of 32 bytes a word, set where the byte is not 0.
void PackNonZero(const uint8_t* bytes, uint32_t* words, size_t count) {
  constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
  for (size_t word = 0; word < count; ++word) {
    uint32_t bits = 0;
    for (int part = 0; part < 4; ++part, bytes += 8) {
      const auto eight = LoadUnaligned<uint64_t>(bytes);
      const uint64_t flags = (((eight & kLowBits) + kLowBits) | eight) & ~kLowBits;
      // The product moves the flag of byte i to bit 63 - i.
      bits = bits << 8 | static_cast<uint32_t>((flags >> 7) * 0x8040201008040201 >> 56);
    }
    words[word] = bits;
  }
}

// The tag fields, the first pixel's on top, of those among four alpha bytes that are neither 0 nor 255.
constexpr uint32_t PartialFields(uint32_t alphas) {
  const uint32_t unequalBits = (alphas ^ alphas >> 1) & 0x7F7F7F7F;
  const uint32_t flags = (unequalBits + 0x7F7F7F7F) >> 7 & 0x01010101;
  return (flags * 0x40100401 >> 24 & 0x55) * 3;  // The product moves the flag of byte i to bit 30 - 2i.
}

// Sixteen pixels to a word, without a branch, so that the loop is vectorised.
INKCOUNT_VECTOR_CLONES void TagPartialWords(const uint8_t* __restrict alpha, uint32_t* __restrict tags, size_t words,
                                            uint32_t tagWord) {
  for (size_t word = 0; word < words; ++word) {
    uint32_t partial = 0;
    for (size_t quarter = 0; quarter < 4; ++quarter) {
      uint32_t alphas;
      std::memcpy(&alphas, alpha + 16 * word + 4 * quarter, sizeof alphas);
      partial = partial << 8 | PartialFields(alphas);
    }
    tags[word] = (tags[word] & ~partial) | (tagWord & partial);
  }
}

void TagPartialPixels(const uint8_t* alpha, size_t width, uint32_t* tags, uint32_t tagWord) {
  const size_t words = width / 16;
  TagPartialWords(alpha, tags, words, tagWord);
  if (width % 16 == 0) return;
  std::array<uint8_t, 16> rest{};
  std::copy_n(alpha + 16 * words, width % 16, rest.begin());
  TagPartialWords(rest.data(), tags + words, 1, tagWord);
}

// Whether a row of alphas holds any but 0 and 255; `any` and `all` gather the bits of those it holds. The loop has no
// branch, so that it is vectorised.
INKCOUNT_VECTOR_CLONES bool HoldsPartialAlpha(const uint8_t* row, size_t width, uint8_t& any, uint8_t& all) {
  uint8_t rowAny = 0;
  uint8_t rowAll = 0xFF;
  uint8_t partial = 0;
  for (size_t x = 0; x < width; ++x) {
    rowAny |= row[x];
    rowAll &= row[x];
    partial |= static_cast<uint8_t>(row[x] + 1) & 0xFE;
  }
  any |= rowAny;
  all &= rowAll;
  return partial != 0;
}

}  // namespace

DLStatus DLAlphaClassify(DLContext& context, const DLPixmapPlane& alpha, DLAlphaTest test) {
  DLPixmapPlane plane = alpha;
  PoolBuffer<uint8_t> produced;
  RETURN_IF_FAILED(DLProducePlane(context, plane, produced));
  if (!plane.data) return DLStatus::kBadArgument;

  uint8_t any = 0;
  uint8_t all = 0xFF;
  // Rows without padding between them are looked at as one.
  const int32_t width = std::max(plane.width, 0);
  const int32_t rows = std::max(plane.height, 0);
  const bool packed = plane.rowBytes == width;
  const size_t length = packed ? SizeProduct(width, rows) : ToSize(width);
  for (int32_t y = 0; y < (packed ? std::min(rows, 1) : rows); ++y) {
    if (HoldsPartialAlpha(plane.row(y), length, any, all)) return DLStatus::kPartialAlpha;
  }
  if (test == DLAlphaTest::kQuick) return DLStatus::kOk;
  return any == 0 ? DLStatus::kAllZero : all == 0xFF ? DLStatus::kAllOnes : DLStatus::kOk;
}

DLStatus DLImageRenderMask(DLContext& context, const DLImage& image, const DLPixmap& target) {
  if (!EndsInAlpha(image) || target.planeCount != 1 || target.colorFormat != ColorFormat::kK1) {
    return DLStatus::kBadArgument;
  }
  DLPixmapPlane alpha = image.pixmap.planes().back();
  PoolBuffer<uint8_t> produced;
  RETURN_IF_FAILED(DLProducePlane(context, alpha, produced));

  const DLPixmapPlane& bits = target.plane[0];
  std::memset(bits.data, 0, bits.size());
  const PixelBox box = image.pixmap.box().Intersect(target.box());
  if (!alpha.data || alpha.width < 1 || alpha.height < 1 || box.empty()) return DLStatus::kOk;

  const int32_t first = box.x0 - target.x;
  const size_t words = CeilDiv<size_t>(first % 32 + ToSize(box.width()), 32);
  PoolBuffer<uint8_t> levels;
  if (!levels.AllocateZeroed(context.pool, 32 * words)) return DLStatus::kOutOfMemory;
  DLImageSteps steps = DLImageStepSetup(image, alpha, box.x0 - image.pixmap.x, box.y0 - image.pixmap.y);
  for (int32_t row = 0; row < box.height(); ++row) {
    uint32_t* out = bits.wordRow(box.y0 - target.y + row) + first / 32;
    if (steps.NextRow()) {
      DLResample(levels.data() + first % 32, alpha.data + steps.offset, steps.x, box.width(), 1);
      PackNonZero(levels.data(), out, words);
    } else {
      std::copy_n(out - bits.rowBytes / sizeof(uint32_t), words, out);
    }
  }
  return DLStatus::kOk;
}

DLStatus DLImageCoverage(DLContext& context, const DLImage& image, const PixelBox& box, PoolBuffer<uint8_t>& bits,
                         DLPixmapPlane& plane) {
  plane = DLBitPlane(DLPlaneId::kMask, box.width(), box.height());
  if (!bits.Allocate(context.pool, plane.size())) return DLStatus::kOutOfMemory;
  plane.data = bits.data();
  DLPixmap target;
  target.SetBox(box);
  target.AddPlane(plane);
  RETURN_IF_FAILED(DLImageRenderMask(context, image, target));

  const DLPixmapPlane* ownMask = image.pixmap.FindPlane(DLPlaneId::kMask);
  if (!ownMask || ownMask->width < 1 || ownMask->height < 1) return DLStatus::kOk;
  DLPixmapPlane mask = *ownMask;
  PoolBuffer<uint8_t> produced;
  RETURN_IF_FAILED(DLProducePlane(context, mask, produced));
  if (mask.data) KeepWhereSet(image, mask, target);
  return DLStatus::kOk;
}

DLStatus DLTagPlaneFromAlpha(DLContext& context, const DLPixmapPlane& alpha, const DLPixmap& tags, DLObjectKind kind) {
  const DLPixmapPlane& tagPlane = tags.plane[0];
  if (alpha.id != DLPlaneId::kAlpha || tags.planeCount != 1 || tags.colorFormat != ColorFormat::kTags ||
      alpha.height != tagPlane.height) {
    return DLStatus::kBadArgument;
  }
  DLPixmapPlane plane = alpha;
  PoolBuffer<uint8_t> produced;
  RETURN_IF_FAILED(DLProducePlane(context, plane, produced));
  const uint32_t tagWord = DLTagWord(DLTagForKind(kind));
  for (int32_t y = 0; y < plane.height; ++y) {
    TagPartialPixels(plane.row(y), std::min(plane.width, tagPlane.width), tagPlane.wordRow(y), tagWord);
  }
  return DLStatus::kOk;
}

DLStatus DLClipFromImage(DLContext& context, const DLImage& image, const PixelBox& window, Ref<DLClip>& clip) {
  clip.reset();
  const PixelBox common = image.pixmap.box().Intersect(window);
  if (common.empty()) return DLStatus::kEmptyClip;
  Ref<DLClip> made = DLClipCreateMasked(context.pool, DLWholeWords(common));
  if (!made) return DLStatus::kOutOfMemory;
  RETURN_IF_FAILED(DLImageRenderMask(context, image, made->maskPixmap()));
  clip = std::move(made);
  return DLStatus::kOk;
}

}  // namespace inkcount
