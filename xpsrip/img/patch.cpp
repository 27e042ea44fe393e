// Examines the source pixels of a cell, keeps them, and samples them on demand.
#include "xpsrip/img/patch.h"

#include <algorithm>
#include <cstring>

#include "xpsrip/dl/context.h"
#include "xpsrip/img/pixel_writers.h"
#include "xpsrip/img/runs.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Control comes here twice. IMGDeferColors constructs the object and has CopyFrom pack the patch's
// rows into memory of its own; later Produce, reached through the plane's producer pointer,
// samples that copy into the caller's buffer. Sampling and boxes are held by value, so Produce
// needs nothing from the image or its row ring.
class DeferredColors final : public RefCounted {
 public:
  DeferredColors(const PDIImage& image, const PixelBox& device, const PixelBox& source)
      : sampling_(image.sampling), device_(device), source_(source), pixelBytes_(image.samplesPerPixel()) {}

  bool CopyFrom(const PDIImage& image) {
    if (!pixels_.Allocate(image.pool, rowBytes() * source_.height())) return false;
    // Entry y is source row source_.y0 + y, so the ring must still hold the whole box when this
    // runs.
    const uint8_t* const* rows = image.pixarray.window(source_.y0);
    for (int32_t y = 0; y < source_.height(); ++y) {
      std::memcpy(pixels_.data() + y * rowBytes(), rows[y] + source_.x0 * pixelBytes_, rowBytes());
    }
    return true;
  }

  static DLStatus Produce(DLContext& context, const DLPixmapPlane& plane, uint8_t* buffer) {
    const DeferredColors& self = *static_cast<const DeferredColors*>(plane.producerArgument);
    if (!context.pool.work().Spend(cost::PlacedPixels(SizeProduct(plane.width, plane.height)))) {
      return DLStatus::kOutOfMemory;
    }
    // Runs cover only device pixels that meet the source box, and no mask records the rest, so
    // those keep this 0.
    std::memset(buffer, 0, plane.size());
    const IMGPlane colors{buffer, static_cast<size_t>(plane.rowBytes)};
    // A constant size fixes the length of each pixel's memcpy, and only size 3 has the wide copy;
    // 0 falls back on pixelBytes_.
    switch (self.pixelBytes_) {
      case 1: self.SampleInto<1>(colors); break;
      case 3: self.SampleInto<3>(colors); break;
      case 4: self.SampleInto<4>(colors); break;
      default: self.SampleInto<0>(colors);
    }
    return DLStatus::kOk;
  }

 private:
  size_t rowBytes() const { return source_.width() * pixelBytes_; }

  template <int Size>
  void SampleInto(IMGPlane colors) const {
    const IMGPlane rows{pixels_.data(), rowBytes()};
    IMGColumnOffsets offsets(pixelBytes_);
    IMGColumnOffsets* const columns = sampling_.upright() || sampling_.turned() ? &offsets : nullptr;
    // Passing source_ as the pixels held makes run positions count from its corner, which is where
    // pixels_ begins.
    IMGForEachRun(sampling_, device_, source_, {}, [&](const IMGRun& run) {
      IMGSampleOrRepeat(run, rows, IMGCopyWriter<Size>(colors.row(run.row), run.begin, pixelBytes_), columns, colors);
    });
  }

  const IMGSampling sampling_;
  const PixelBox device_;
  const PixelBox source_;
  const size_t pixelBytes_;
  PoolBuffer<uint8_t> pixels_;
};

// Positions are linear in x and y, so the outermost ones are at the corners.
PixelBox SampledPixels(const PDIImage& image, const IMGCell& cell) {
  const PixelBox& box = cell.device;
  const auto column = [&](int32_t x, int32_t y) {
    // Clamping keeps a corner that lands outside the image on a real column: at width 100,
    // position 100.2 gives 99.
    return static_cast<int32_t>(std::clamp<IMGWide>(image.sampling.At(x, y).x >> kIMGFractionBits, 0, image.width - 1));
  };
  const auto [left, right] =
      std::minmax({column(box.x0, box.y0), column(box.x1, box.y0), column(box.x0, box.y1), column(box.x1, box.y1)});
  // If every row is skipped, top ends at y1 + 1 and the caller rejects the empty box.
  int32_t top = cell.source.y0;
  while (top <= cell.source.y1 && image.sampling.SkipsRow(top)) ++top;
  return {left, top, right, cell.source.y1};
}

bool IsFlat(const IMGSampling& sampling, const IMGRowRing& ring, const PixelBox& box, size_t pixelBytes) {
  const uint8_t* const* rows = ring.window(box.y0);
  const size_t offset = box.x0 * pixelBytes;
  const uint8_t* top = rows[0] + offset;
  const uint8_t* topEnd = top + box.width() * pixelBytes;
  // Comparing the row with itself one pixel on proves all its pixels equal; a single pixel leaves
  // nothing to compare and passes.
  if (!std::equal(top + pixelBytes, topEnd, top)) return false;
  for (int32_t y = 1; y < box.height(); ++y) {
    if (!sampling.SkipsRow(box.y0 + y) && !std::equal(top, topEnd, rows[y] + offset)) return false;
  }
  return true;
}

}  // namespace

IMGPatch IMGPatchOf(const PDIImage& image, const IMGCell& cell, bool foldsMask) {
  if (image.sourceKind != IMGSourceKind::kTransparent || image.flags.has(PDIImageFlag::kDirect) ||
      !image.flags.has(PDIImageFlag::kColor)) {
    return {};
  }
  const PixelBox source = SampledPixels(image, cell);
  if (source.empty()) return {};

  // The mask is folded into the alpha, which then stays flat only if it is 0.
  const bool startsClear = image.hasAlpha && *image.SMpixarray.corner(source, 1) == 0;
  const bool flatAlpha = image.hasAlpha && (startsClear || !foldsMask) &&
                         (image.uniformAlpha || IsFlat(image.sampling, image.SMpixarray, source, 1));
  // Where alpha is 0 throughout, the colours cannot show, so they count as flat without being
  // compared.
  const bool flatColor = image.flags.has(PDIImageFlag::kAlphaOnly) || (flatAlpha && startsClear) ||
                         IsFlat(image.sampling, image.pixarray, source, image.samplesPerPixel());
  // The copy must hold at most three quarters as many pixels as the cell: for 64 x 64 device
  // pixels, 60 x 50 source pixels pass (12000 <= 12288).
  const bool smaller =
      SizeProduct(4, source.width(), source.height()) <= SizeProduct(3, cell.device.width(), cell.device.height());
  // Skipped rows rule out deferring because CopyFrom copies every row of the box.
  return {source, flatAlpha, flatColor, !flatColor && smaller && !image.sampling.skipsRows()};
}

Ref<RefCounted> IMGDeferColors(const PDIImage& image, const IMGCell& cell, const IMGPatch& patch,
                               DLPixmapPlane& plane) {
  Ref<DeferredColors> kept = MakeRef<DeferredColors>(image.pool, image, cell.device, patch.source);
  if (!kept || !kept->CopyFrom(image)) return nullptr;
  plane.producer = DeferredColors::Produce;
  // This pointer holds no reference; the returned Ref does.
  plane.producerArgument = kept.get();
  return kept;
}

}  // namespace inkcount
