// Operators on the current clip.
#include "xpsrip/pdi/ops/clip_ops.h"

#include <algorithm>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/band/word_row.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/pdi/state/workspace.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Keeps the context's current clip: it starts as the device's area, PDIRclip narrows it to the
// current path, and PDIClipGuard saves it and puts it back. The queries read it as a box, in
// device or user space, or draw it as a 1-bit mask. An empty clip is an ordinary state, which
// narrowing leaves alone and the box queries answer with a status or with the path's box.
constexpr int kMaxSavedClips = 50;
// In pixels; to XPS a thinner clip shows nothing.
constexpr float kThinnestClip = 0.001f;

using MaskRow = DLWordRow<1>;

// Control points count, a final move does not.
std::optional<PDIBox> PathBox(const PDIPath& path) {
  std::span<const PDIPoint> points = path.points;
  // After a line from 0, 0 to 10, 10, a closing move to 500, 500 would stretch the box. A path of
  // one move alone has no box.
  if (!path.empty() && path.ops.back().verb == PDIPathVerb::kMove) points = points.first(points.size() - 1);
  if (points.empty()) return std::nullopt;
  PDIBox box = PDIBox::Around(points.front());
  for (PDIPoint p : points) box.Include(p);
  return box;
}

}  // namespace

void PDIRinitclip(PDIContext& context) {
  const PDIDevice& device = context.device;
  const PixelBox box = PixelBox::FromSize(device.origin.x, device.origin.y, device.width, device.height);
  // Pixel boxes include their last column and row, hence the minus one at the upper limits.
  context.clip = PDIClipRegion(
      box.Intersect({-kPDIMaxDeviceSize, -kPDIMaxDeviceSize, kPDIMaxDeviceSize - 1, kPDIMaxDeviceSize - 1}));
}

PDIError PDIRclip(PDIContext& context, PDIFillRule rule) {
  if (rule == PDIFillRule::kOutline) return PDIError::kBadFillRule;
  if (context.clip.empty()) return PDIError::kOk;
  return PDIWithWorkspace(context, [&](PDIWorkspace& work) {
    RETURN_IF_FAILED(PDIGlueCurrentPath(context, work.polygon));
    return work.clipCache.Intersect(context.clip, work.polygon, rule, context.graphics.pixelRule, work.scan);
  });
}

void PDIClipCacheClear(PDIContext& context) { context.workspace.reset(); }

PDIError PDIClipGuard::PDIRclipsave(PDIContext& context) {
  // A guard holds one clip at most, and giving up the old one first also frees its place in the
  // count.
  PDIRcliprestore();
  if (context.savedClipCount >= kMaxSavedClips) return PDIError::kOutOfMemory;
  context_ = &context;
  saved_ = context.clip;
  // The guard keeps the count from before the increment: with 3 clips saved it keeps 3 and the
  // context goes to 4. Restoring writes the 3 back rather than subtracting, so nested guards must
  // restore in reverse order.
  savedClipCount_ = context.savedClipCount++;
  return PDIError::kOk;
}

void PDIClipGuard::PDIRcliprestore() {
  PDIContext* const context = std::exchange(context_, nullptr);
  if (!context) return;
  context->clip = std::move(saved_);
  context->savedClipCount = savedClipCount_;
}

PDIError PDIRclipbboxds(const PDIContext& context, PDIBox& box) {
  if (context.clip.empty()) return PDIError::kNothingToPaint;
  box = context.clip.Box();
  const bool thin = std::min(box.x1 - box.x0, box.y1 - box.y0) < kThinnestClip;
  return thin && context.clientKind == PDIClientKind::kXPS ? PDIError::kNothingToPaint : PDIError::kOk;
}

PDIError PDIRclipbbox(const PDIContext& context, PDIBox& box) {
  if (context.clip.empty()) return PDIError::kNoCurrentPoint;
  // Under a singular CTM the stored inverse belongs to an earlier matrix, so it must not map the
  // box.
  RETURN_IF_FAILED(PDIRmatrixstatus(context));
  box = PDIRcurrentimatrix(context).MapBox(context.clip.Box());
  return PDIError::kOk;
}

PDIError PDIRpathclipbboxds(const PDIContext& context, PDIBox& box, PDIBoxWhenApart apart) {
  const PDIError clipStatus = PDIRclipbboxds(context, box);
  const std::optional<PDIBox> pathBox = PathBox(context.path.current());
  if (!pathBox) return clipStatus;
  const PDIBox common = box.Intersection(*pathBox);
  // Boxes that merely touch count as apart: a clip from 10 to 20 and a path from 0 to 10 share no
  // width. An upright or level line has no area either, so `apart` decides for it too. After kClip
  // the box still holds the clip's.
  if (!Failed(clipStatus) && common.x0 < common.x1 && common.y0 < common.y1) {
    box = common;
  } else if (Failed(clipStatus) || apart == PDIBoxWhenApart::kPath) {
    box = *pathBox;
  }
  return PDIError::kOk;
}

PDIError PDIRclipmask(const PDIContext& context, int32_t left, int32_t right, const PixelBox& maskBox,
                      std::span<uint32_t> words) {
  const size_t rowWords = CeilDiv(maskBox.width(), MaskRow::kPixelsPerWord);
  const size_t size = SizeProduct(rowWords, maskBox.height());
  if (words.size() < size) return PDIError::kBadArgument;
  std::fill_n(words.begin(), size, 0);

  const PixelBox area = maskBox.Intersect({left, maskBox.y0, right, maskBox.y1});
  context.clip.ForEachSpan(area, context.graphics.pixelRule, [&](int32_t y, PDISpan span) {
    context.pool.work().Charge(cost::ClippedSpans(1));
    // Columns count from the mask's left edge: with maskBox.x0 at 100, a span from 130 to 135
    // becomes 30 to 35, two bits in one word and four in the next.
    MaskRow::Fill(&words[ToSize(y - maskBox.y0) * rowWords], {span.x0 - maskBox.x0, span.x1 - maskBox.x0}, ~0u);
  });
  return PDIError::kOk;
}

}  // namespace inkcount
