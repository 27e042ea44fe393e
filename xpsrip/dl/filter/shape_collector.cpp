// The target that turns a glyph run into a clip, through which a brush is then painted once for the whole run. The
// marks are recorded first because the size of the clip's mask is known only after the last of them.
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/replay.h"

namespace inkcount {
namespace {

class DLShapeCollector final : public DLRenderer {
 public:
  DLShapeCollector(DLContext& context, ColorFormat format, Ref<DLRecorder> list)
      : DLRenderer(context, DLRendererKind::kShape, format), list_(std::move(list)) {}

  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) override {
    return TakeIn(mask->BoxAt(x, y)) ? Remember(list_->DLFillMask(std::move(mask), x, y)) : DLStatus::kOk;
  }

  DLStatus DLFillRect(const PixelBox& box) override {
    return TakeIn(box) ? Remember(list_->DLFillRect(box)) : DLStatus::kOk;
  }

  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override {
    return TakeIn(trapezoid.Bounds()) ? Remember(list_->DLFillTrapezoid(trapezoid)) : DLStatus::kOk;
  }

  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override {
    return TakeIn({x0, y, x1, y}) ? Remember(list_->DLFillSpan(y, x0, x1)) : DLStatus::kOk;
  }

  DLStatus DLErase() override { return list_ ? Remember(list_->DLErase()) : DLStatus::kOk; }

  DLStatus DLQuery(DLQueryRef query) override {
    if (auto* clip = query.As<DLShapeClipQuery>()) return BuildClip(clip->value);
    auto* box = query.As<DLShapeBoxQuery>();
    if (!box) return DLStatus::kBadArgument;
    box->value = box_;
    return DLStatus::kOk;
  }

 private:
  // Tells whether the mark is to be recorded.
  bool TakeIn(const PixelBox& mark) {
    box_ = box_.Union(mark);
    return list_ && !mark.empty();
  }

  // A shape that lacks one of its marks must not pass for the whole.
  DLStatus Remember(DLStatus status) {
    firstFailure_ = FirstFailure(firstFailure_, status);
    return status;
  }

  DLStatus BuildClip(Ref<DLClip>& result) {
    RETURN_IF_FAILED(firstFailure_);
    if (box_.empty()) {
      result.reset();
      return DLStatus::kOk;
    }
    if (!list_) return DLStatus::kBadArgument;

    // The brush is filled over the clip's box as a path, so the box leaves room for the rounding of its far edges.
    const PixelBox roomy{box_.x0, box_.y0, SaturateCast<int32_t>(int64_t{box_.x1} + 2),
                         SaturateCast<int32_t>(int64_t{box_.y1} + 1)};
    Ref<DLClip> clip = DLClipCreateMasked(pool(), DLWholeWords(roomy));
    if (!clip) return DLStatus::kOutOfMemory;
    const DLPixmap bits = clip->maskPixmap();
    const Ref<DLRenderer> renderer =
        DLRenderMaskCreate(context(), bits.x, bits.y, bits.width, bits.height, bits.plane[0].wordRow(0));
    if (!renderer) return DLStatus::kOutOfMemory;
    RETURN_IF_FAILED(renderer->DLSetColor({0xFF}));
    RETURN_IF_FAILED(DLReplay(*list_, *renderer));
    result = std::move(clip);
    return DLStatus::kOk;
  }

  const Ref<DLRecorder> list_;  // Null when only the box is wanted.
  PixelBox box_;
  DLStatus firstFailure_ = DLStatus::kOk;
};

}  // namespace

Ref<DLRenderer> DLShapeCreate(DLContext& context, ColorFormat format, DLShapeMode mode) {
  Ref<DLRecorder> list;
  if (mode == DLShapeMode::kBoxAndClip && !(list = DLBuildCreate(context, format))) return nullptr;
  return MakeRef<DLShapeCollector>(context.pool, context, format, std::move(list));
}

}  // namespace inkcount
