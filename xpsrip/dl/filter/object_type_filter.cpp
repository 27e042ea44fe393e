// The filter in front of the tag renderer of a band with transparency. A tag renderer knows only whether a pixel is
// covered, so this is where partial coverage is turned into that.
#include <array>
#include <utility>

#include "xpsrip/dl/filter/filter.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/soft_mask.h"

namespace inkcount {
namespace {

// The modes that go with the two object kinds around a translucent mark.
constexpr uint8_t kOverrideMode = 1;
constexpr uint8_t kRestoreMode = 3;

class DLObjectTypeFilter final : public DLFilter {
 public:
  DLObjectTypeFilter(const Ref<DLRenderer>& wrapped, const PixelBox& window)
      : DLFilter(DLRendererKind::kObjectTypeFilter, wrapped->colorFormat(), wrapped), window_(window) {}

  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) override {
    return Mark([&] { return target().DLFillMask(std::move(mask), x, y); });
  }
  DLStatus DLFillRect(const PixelBox& box) override {
    return Mark([&] { return target().DLFillRect(box); });
  }
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override {
    return Mark([&] { return target().DLFillTrapezoid(trapezoid); });
  }
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override {
    return Mark([&] { return target().DLFillSpan(y, x0, x1); });
  }

  DLStatus DLDrawImage(Ref<DLImage> image) override {
    if (level().alpha != kDLOpaque || level().Invisible()) return DLStatus::kOk;
    if (!image->pixmap.FindPlane(DLPlaneId::kAlpha)) return DLFilter::DLDrawImage(std::move(image));
    const PixelBox visible = image->pixmap.box().Intersect(window_);
    if (visible.empty()) return DLStatus::kOk;
    Ref<DLImage> coverage;
    RETURN_IF_FAILED(MakeCoverage(*image, visible, coverage));
    return DLFilter::DLDrawImage(std::move(coverage));
  }

  DLStatus DLSetAlpha(uint8_t alpha) override {
    level().alpha = alpha;
    return DLFilter::DLSetAlpha(alpha);
  }

  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) override {
    if (masks.empty() || !masks.front()) return DLFilter::DLSetSoftMask({}, outside);
    PixelBox visible = masks.front()->pixmap.box().Intersect(window_);
    if (visible.empty()) {
      // The mask before it must not stay in force.
      return FirstFailure(DLFilter::DLSetSoftMask({}, outside), DLStatus::kEmptyClip);
    }
    Ref<DLImage> mask = masks.front();
    RETURN_IF_FAILED(DLSoftMaskRealize(context(), mask, visible));
    visible.x0 = DLWholeWords(visible).x0;
    Ref<DLImage> coverage;
    RETURN_IF_FAILED(MakeCoverage(*mask, visible, coverage));
    return DLFilter::DLSetSoftMask(DLSoftMaskListOf(coverage), outside);
  }

  DLRenderer* DLBeginGroup(const DLGroupParams& params) override {
    if (depth_ == kDLMaxOpenGroups || !DLFilter::DLBeginGroup(params)) return nullptr;
    const Level inner{.hidden = level().Invisible(), .knockout = level().knockout || params.knockout};
    levels_[++depth_] = inner;
    return this;
  }

  DLRenderer* DLEndGroup() override {
    if (depth_ > 0) --depth_;
    return DLFilter::DLEndGroup();
  }

 private:
  struct Level {
    uint8_t alpha = kDLOpaque;
    bool hidden = false;    // A group around it is invisible.
    bool knockout = false;  // In here even a mark of alpha 0 removes what lies under it.

    bool Invisible() const { return hidden || (alpha == 0 && !knockout); }
  };

  Level& level() { return levels_[depth_]; }

  template <class Paint>
  DLStatus Mark(Paint paint) {
    if (level().Invisible()) return DLStatus::kOk;
    if (level().alpha == kDLOpaque) return paint();
    DLObjectKindQuery saved;
    if (Failed(target().DLQuery(saved))) saved.value = DLObjectKind::kNone;
    RETURN_IF_FAILED(target().DLSetObjectTag(DLObjectKind::kBlendedImage, kOverrideMode));
    const DLStatus status = paint();
    return FirstFailure(status, target().DLSetObjectTag(saved.value, kRestoreMode));
  }

  // An image of nothing but a 1-bit mask over `box`.
  DLStatus MakeCoverage(const DLImage& image, const PixelBox& box, Ref<DLImage>& coverage) {
    coverage = MakeRef<DLImage>(pool());
    if (!coverage) return DLStatus::kOutOfMemory;
    DLOwnedPixmap& pixmap = coverage->pixmap;
    pixmap.SetBox(box);
    PoolBuffer<uint8_t> bits;
    RETURN_IF_FAILED(DLImageCoverage(context(), image, box, bits, pixmap.AddPlane({})));
    pixmap.Adopt(0, std::move(bits));
    return DLStatus::kOk;
  }

  const PixelBox window_;
  std::array<Level, kDLMaxOpenGroups + 1> levels_;
  int depth_ = 0;
};

}  // namespace

Ref<DLRenderer> DLObjectTypeFilterCreate(Ref<DLRenderer> target, const PixelBox& window) {
  return target ? MakeRef<DLObjectTypeFilter>(target->pool(), target, window) : nullptr;
}

}  // namespace inkcount
