// How a page hands each mark to the bands in which it can show.
#include <algorithm>
#include <utility>

#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/page/page.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

bool HasCoveragePlane(const DLImage& image) {
  const std::span<const DLPixmapPlane> planes = image.pixmap.planes();
  return std::any_of(planes.begin(), planes.end(),
                     [](const DLPixmapPlane& plane) { return DLIsCoveragePlane(plane.id); });
}

int64_t Area(const PixelBox& box) { return int64_t{box.width()} * box.height(); }

// Replaces the alpha plane, and the image's own mask with it, by a mask of the pixels that both let through.
DLStatus TurnAlphaIntoMask(DLContext& context, DLImage& image) {
  DLOwnedPixmap& pixmap = image.pixmap;
  PoolBuffer<uint8_t> bits;
  DLPixmapPlane mask;
  RETURN_IF_FAILED(DLImageCoverage(context, image, pixmap.box(), bits, mask));
  pixmap.RemovePlane(pixmap.planeCount - 1);
  if (const DLPixmapPlane* own = pixmap.FindPlane(DLPlaneId::kMask)) {
    pixmap.RemovePlane(static_cast<int>(own - pixmap.plane.data()));
  }
  pixmap.AddPlane(mask);
  pixmap.Adopt(pixmap.planeCount - 1, std::move(bits));
  return DLStatus::kOk;
}

}  // namespace

std::span<DLBand> DLPage::BandsOf(const PixelBox& box) {
  if (box.empty()) return {};
  return {&bands_[bandHeight_.Divide(box.y0)], &bands_[bandHeight_.Divide(box.y1)] + 1};
}

// Calls draw(band, visible) for the bands that `visible`, the part of the bounds within reach, touches.
template <class DrawInBand>
DLStatus DLPage::Dispatch(Primitive primitive, const PixelBox& bounds, DrawInBand draw) {
  const bool isErase = primitive == Primitive::kErase;
  if (emptyPattern_ && !isErase && primitive != Primitive::kImage) return DLStatus::kOk;
  statistics_.Count(primitive, paintColumn_);
  const PixelBox visible = isErase ? bounds : bounds.Intersect(reach_);
  if (visible.empty() || Failed(firstFailure_)) return firstFailure_;
  if (finished_) output_.ForgetComposite();

  const std::span<DLBand> bands = BandsOf(visible);
  if (!pool().work().Spend(bands.size() * cost::kMarkInBand)) return Remember(DLStatus::kOutOfMemory);
  DLPageLevel& level = state_.level();
  level.firstBand = std::min(level.firstBand, static_cast<int32_t>(&bands.front() - bands_.data()));
  level.lastBand = std::max(level.lastBand, static_cast<int32_t>(&bands.back() - bands_.data()));
  for (DLBand& band : bands) RETURN_IF_FAILED(Remember(draw(band, visible)));
  return DLStatus::kOk;
}

DLStatus DLPage::DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) {
  return Dispatch(Primitive::kMask, mask->BoxAt(x, y), [&](DLBand& band, const PixelBox& visible) {
    return band.Draw(state_, visible, [&](DLRenderer& target) { return target.DLFillMask(mask, x, y); });
  });
}

DLStatus DLPage::DLFillRect(const PixelBox& box) {
  return Dispatch(Primitive::kRect, box,
                  [&](DLBand& band, const PixelBox& visible) { return band.FillRect(state_, visible, box); });
}

DLStatus DLPage::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  return Dispatch(Primitive::kTrapezoid, trapezoid.Bounds(), [&](DLBand& band, const PixelBox& visible) {
    return band.FillTrapezoid(state_, visible, trapezoid);
  });
}

DLStatus DLPage::DLFillSpan(int32_t y, int32_t x0, int32_t x1) {
  return Dispatch(Primitive::kSpan, {x0, y, x1, y}, [&](DLBand& band, const PixelBox& visible) {
    return band.Draw(state_, visible, [&](DLRenderer& target) { return target.DLFillSpan(y, x0, x1); });
  });
}

DLStatus DLPage::DLErase() {
  return Dispatch(Primitive::kErase, box_, [&](DLBand& band, const PixelBox&) { return band.Erase(state_); });
}

DLStatus DLPage::DLDrawImage(Ref<DLImage> image) {
  if (image->pixmap.planeCount == 0) return DLStatus::kOk;
  if (!image->pixmap.box().Intersect(reach_).empty()) RETURN_IF_FAILED(Remember(SimplifyAlpha(image)));
  const bool hasAlpha = image && state_.composites && HasCoveragePlane(*image);
  return Dispatch(
      Primitive::kImage, image ? image->pixmap.box() : PixelBox(),
      [&](DLBand& band, const PixelBox& visible) { return band.DrawImage(state_, visible, image, hasAlpha); });
}

// Most alpha planes hold only 0 and 255, and need no group renderer: such a plane is dropped or made a 1-bit mask, and
// an image that is wholly transparent becomes null.
DLStatus DLPage::SimplifyAlpha(Ref<DLImage>& image) {
  const DLPixmapPlane& alpha = image->pixmap.planes().back();
  if (!state_.composites || alpha.id != DLPlaneId::kAlpha) return DLStatus::kOk;
  // In a knockout group, and under a pattern, an alpha plane and a mask act differently.
  if (state_.level().withinKnockout || state_.paint.pattern) return DLStatus::kOk;
  const DLStatus kind = DLAlphaClassify(context(), alpha, DLAlphaTest::kFull);
  if (kind == DLStatus::kPartialAlpha) return DLStatus::kOk;
  if (kind == DLStatus::kAllZero) {
    image.reset();
    return DLStatus::kOk;
  }
  if (kind != DLStatus::kAllOnes) RETURN_IF_FAILED(kind);

  const bool needsMask = kind != DLStatus::kAllOnes || image->pixmap.planeCount == 1;
  // A mask has the size of the image's rectangle, which may reach far beyond the page.
  if (needsMask && Area(image->pixmap.box()) / 2 > Area(box_)) return DLStatus::kOk;
  if (image->refCount() > 1 && !(image = DLImageView(image, pool()))) return DLStatus::kOutOfMemory;
  if (needsMask) return TurnAlphaIntoMask(context(), *image);
  image->pixmap.RemovePlane(image->pixmap.planeCount - 1);
  return DLStatus::kOk;
}

}  // namespace inkcount
