// Frames, targets and primitives.
#include "xpsrip/pdi/state/device.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/filter/probe_targets.h"
#include "xpsrip/pdi/ops/clip_ops.h"
#include "xpsrip/pdi/ops/matrix_ops.h"

namespace inkcount {
namespace {

// Sets the raw pointer and the owning reference together, so `target` is null exactly when `root`
// is. The pointer is read first, since the move empties `renderer`.
void SetTarget(PDIDevice& device, Ref<DLRenderer> renderer) {
  device.target = renderer.get();
  device.root = std::move(renderer);
  device.keepsAlphaOnly = false;
}

// Whether the engine made a target as a page began, which the page callback is told.
enum class MadeForPage : uint8_t { kNo, kYes };

// The target and its format are in place before the callback runs, so the callback sees the
// context as drawing will find it. A null renderer counts as a failed creation and leaves no
// target.
PDIError InstallTarget(PDIContext& context, Ref<DLRenderer> renderer, ColorFormat format, MadeForPage made) {
  SetTarget(context.device, renderer);
  if (!renderer) return PDIError::kOutOfMemory;
  context.device.targetFormat = format;
  if (!context.pageCallback || context.pageCallback(context, *renderer, made == MadeForPage::kYes)) {
    return PDIError::kOk;
  }
  // A refused target must not stay, or PDIBeginPage would take it for a ready one and let drawing
  // through.
  SetTarget(context.device, nullptr);
  return PDIError::kDeviceRefused;
}

// The larger of what the resolution asks for and what a float can tell apart at the far end of the device.
float Tolerance(int32_t size, float resolution) {
  constexpr float kPerDotPerInch = 0.00013f / 300;
  constexpr float kAssumedResolution = 600;
  constexpr float kFloatSteps = 2.1f;
  const auto end = static_cast<float>(size);
  // At 600 dpi the resolution asks for 0.00026. For a size of 1024 the float step just below is
  // about 0.000061, which gives 0.00013, so the resolution decides; for 4096 the step is about
  // 0.00024, which gives 0.0005, and the float term decides. A size of 0 has no step and leaves
  // the resolution term.
  return std::max(kFloatSteps * (end - std::nextafter(end, 0.0f)),
                  kPerDotPerInch * (resolution > 0 ? resolution : kAssumedResolution));
}

// The targets of the modes that have no pages exist as soon as their size is known.
PDIError MakeFixedTarget(PDIContext& context, uint32_t* maskBits) {
  const PDIDevice& device = context.device;
  Ref<DLRenderer> target;
  switch (device.mode) {
    case PDIDeviceMode::kMask:
      // Without bits the target stays null, and the installation below turns that into a refusal.
      if (maskBits) target = DLRenderMaskCreate(context, 0, 0, device.width, device.height, maskBits);
      break;
    case PDIDeviceMode::kInsideness: target = DLInsidenessCreate(context, device.pageFormat); break;
    case PDIDeviceMode::kHatch: target = DLHatchCreate(context, device.pageFormat, device.width, device.height); break;
    // Page mode and no mode succeed without a target; PDIBeginPage makes theirs at the first
    // drawing.
    default: return PDIError::kOk;
  }
  const PDIError installed = InstallTarget(context, target, device.pageFormat, MadeForPage::kNo);
  return Failed(installed) ? PDIError::kDeviceRefused : PDIError::kOk;
}

PDIError MakePage(PDIContext& context) {
  const PDIDevice& device = context.device;
  // The previous page is let go before anything can fail, so a failing colour-space callback
  // leaves no stale page behind.
  context.pageDL.reset();
  context.bandHeight = device.bandHeightAsked > 0 ? device.bandHeightAsked : kDLDefaultBandHeight;
  PDIColorSpaces spaces;
  // For an opaque page, or without a callback, the three spaces stay null.
  if (context.transparency && context.colorSpaceCallback) {
    RETURN_IF_FAILED(PDIMapTargetStatus(context.colorSpaceCallback(context, nullptr, spaces)));
  }
  context.pageDL = DLPageCreate(context, {.colorFormat = device.pageFormat,
                                          .width = device.width,
                                          .height = device.height,
                                          .bandHeight = context.bandHeight,
                                          .deviceSpace = spaces.output,
                                          .initialSpace = spaces.source,
                                          .blendSpace = spaces.blend});
  // Passes a copy of the reference: `pageDL` goes on holding the page when the device's target is
  // later replaced.
  return InstallTarget(context, context.pageDL, device.pageFormat, MadeForPage::kYes);
}

PDIError SetImageScreens(PDIContext& context, const RMData& transform) {
  DLScreenSet set;
  if (Failed(DLScreensOfTransform(transform, set))) return PDIError::kNoScreens;
  std::array<IMGScreen, DLScreenSet::kMaxScreens> screens;
  for (int i = 0; i < set.count; ++i) {
    const DLScreen::Matrix matrix = set.screen[i]->matrix();
    screens[i] = {matrix.thresholds.data(), matrix.width, matrix.height};
  }
  // Only the first `set.count` entries were filled, so only those are handed on.
  PDIImageSetScreens(context.imageState, context.device.targetFormat, std::span(screens).first(set.count));
  return PDIError::kOk;
}

// The difference is taken in 64 bits, since INT32_MIN minus 1, for example, would overflow in 32,
// and is then brought back into range.
int32_t Minus(int32_t coordinate, int32_t origin) { return SaturateCast<int32_t>(int64_t{coordinate} - origin); }

}  // namespace

// Has to come before PDIdimensions, which works out the tolerance from these values once and
// stores it.
void PDIresolution(PDIContext& context, float x, float y) { context.device.resolution = {x, y}; }

void PDIframedevice(PDIContext& context, const PDIDeviceProcs& procs) {
  context.device.mode = PDIDeviceMode::kPage;
  context.device.procs = procs;
}

PDIError PDIdimensions(PDIContext& context, int32_t width, int32_t height, ColorFormat pageFormat,
                       const PDIMatrix& defaultMatrix, uint32_t* maskBits) {
  // Checked before any field changes, so a bad size leaves the device as it was. Zero passes, and
  // so does exactly 4194304.
  if (std::min(width, height) < 0 || std::max(width, height) > kPDIMaxDeviceSize) return PDIError::kBadDimensions;
  PDIDevice& device = context.device;
  device.width = width;
  device.height = height;
  device.pageFormat = pageFormat;
  device.defaultMatrix = defaultMatrix;
  device.tolerance = {Tolerance(width, device.resolution.x), Tolerance(height, device.resolution.y)};
  device.origin = {};
  // The old target has to go here: in page mode nothing replaces it at once, and PDIBeginPage
  // makes a page of the new size only when it finds none.
  SetTarget(device, nullptr);

  RETURN_IF_FAILED(MakeFixedTarget(context, maskBits));
  // The client is asked once the size, the format and any fixed target are set, but before matrix
  // and clip are reset. Its refusal therefore leaves those two as they were.
  if (device.procs.setUp && !device.procs.setUp(context)) return PDIError::kDeviceRefused;
  PDIRinitmatrix(context);
  PDIRinitclip(context);
  context.savedClipCount = 0;
  return PDIError::kOk;
}

// Size, format and client procs stay; only the mode and the target are cleared. `pageDL` keeps its
// own reference, which PDIRprolog drops for itself.
void PDIresetdevice(PDIContext& context) {
  context.device.mode = PDIDeviceMode::kNone;
  SetTarget(context.device, nullptr);
}

PDIError PDIBeginPage(PDIContext& context) {
  const PDIDevice& device = context.device;
  // Makes the call cheap to repeat, so each primitive can begin with it and the first one creates
  // the page.
  if (device.target) return PDIError::kOk;
  // A mask is drawn over bits that only PDIdimensions receives, so it cannot be made on demand
  // here.
  if (device.mode == PDIDeviceMode::kMask) return PDIError::kNoCurrentPoint;
  if (device.mode == PDIDeviceMode::kPage) return MakePage(context);
  // The modes left over, including no mode at all, get a null renderer, so that drawing has
  // somewhere to go.
  return InstallTarget(context, DLNullCreate(context, device.pageFormat), device.pageFormat, MadeForPage::kYes);
}

PDIError PDIsetdevice(PDIContext& context, Ref<DLRenderer> renderer) {
  // Read before the move below empties the reference. A null renderer clears the target and is
  // reported as kOutOfMemory.
  const ColorFormat format = renderer ? renderer->colorFormat() : ColorFormat::kNone;
  return InstallTarget(context, std::move(renderer), format, MadeForPage::kNo);
}

PDIError PDIFinishPage(PDIContext& context, Ref<DLRenderer>& page, ColorFormat& format) {
  const PDIError begun = PDIBeginPage(context);
  // This copy keeps the renderer alive while the context lets go of its own references, which
  // happens on failure too.
  Ref<DLRenderer> finished = context.device.root;
  SetTarget(context.device, nullptr);
  context.pageDL.reset();
  // The order of the test matters: `finished` can be null when the page could not be begun. `page`
  // and `format` are written only after both steps succeed.
  if (Failed(begun) || Failed(finished->DLFinish())) return PDIError::kDeviceRefused;
  format = finished->colorFormat();
  page = std::move(finished);
  return PDIError::kOk;
}

PDIError PDIRerasepage(PDIContext& context) {
  return context.device.target ? PDIMapTargetStatus(context.device.target->DLErase()) : PDIError::kOk;
}

PDIError PDIfillspan(PDIContext& context, int32_t x0, int32_t y, int32_t x1) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  const auto [dx, dy] = context.device.origin;
  // The ends may come in either order: x0 = 9 and x1 = 4 with an origin of 2 fill columns 2 to 7.
  // The renderer takes the row first.
  return PDIMapTargetStatus(
      context.device.target->DLFillSpan(Minus(y, dy), Minus(std::min(x0, x1), dx), Minus(std::max(x0, x1), dx)));
}

PDIError PDIfillrect(PDIContext& context, const PixelBox& box) {
  // Tested before the page is begun, so an empty box does not bring a page into being.
  if (box.empty()) return PDIError::kOk;
  RETURN_IF_FAILED(PDIBeginPage(context));
  const auto [dx, dy] = context.device.origin;
  return PDIMapTargetStatus(
      context.device.target->DLFillRect({Minus(box.x0, dx), Minus(box.y0, dy), Minus(box.x1, dx), Minus(box.y1, dy)}));
}

PDIError PDIfillmask(PDIContext& context, Ref<DLMask> mask, int32_t x, int32_t y) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  const auto [dx, dy] = context.device.origin;
  return PDIMapTargetStatus(context.device.target->DLFillMask(std::move(mask), Minus(x, dx), Minus(y, dy)));
}

// Unlike the primitives, it does not begin a page: the number of components depends on a target
// that is already there.
PDIError PDIRsetColor(PDIContext& context, std::span<const uint8_t> components, PDIPatternFate pattern) {
  const PDIDevice& device = context.device;
  if (components.empty() || !device.target || device.targetFormat == ColorFormat::kNone) return PDIError::kBadArgument;
  const auto count = static_cast<size_t>(ComponentCount(device.targetFormat));
  DLColor color{};
  // A single component is spread over the whole colour. Otherwise missing components stay 0 and
  // surplus ones are ignored: two bytes for a four-component format set the first two.
  if (count == 1) color.fill(components[0]);
  std::copy_n(components.begin(), std::min(count, components.size()), color.begin());
  const DLStatus status =
      pattern == PDIPatternFate::kReplace ? device.target->DLSetColor(color) : device.target->DLSetColorKeep(color);
  return Failed(PDIMapTargetStatus(status)) ? PDIError::kBadArgument : PDIError::kOk;
}

PDIError PDIRqueryColorSpace(PDIContext& context, DLColorSpacesQuery& query, ColorFormat* imageFormat) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  RETURN_IF_FAILED(PDIMapTargetStatus(context.device.target->DLQuery(query)));
  if (!imageFormat) return PDIError::kOk;
  // Starts from the caller's format, which is overwritten only when the target has answered.
  DLImageFormatQuery formatQuery{*imageFormat};
  RETURN_IF_FAILED(PDIMapTargetStatus(context.device.target->DLQuery(formatQuery)));
  *imageFormat = formatQuery.value;
  return PDIError::kOk;
}

PDIError PDIRsetColorSpace(PDIContext& context, Ref<DLColorSpace> space) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  if (!space) return PDIError::kNothingToPaint;
  // Later colours are counted in the new space's components, as PDIRsetColor goes by this format.
  // It is read before the move gives the space away.
  context.device.targetFormat = space->colorFormat;
  return PDIMapTargetStatus(context.device.target->DLSetColorSpace(std::move(space)));
}

PDIError PDIRsetColorTransform(PDIContext& context, Ref<RMData> transform) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  if (!transform) return PDIError::kNothingToPaint;
  // Passes a copy, because the transform is still needed for its class and its screens below.
  RETURN_IF_FAILED(PDIMapTargetStatus(context.device.target->DLSetColorTransform(transform)));
  const bool screensImages = !context.transparency && BitsPerComponent(context.device.pageFormat) == 1 &&
                             transform->objectClass() == RMObjectClass::kImage;
  // The target already has the transform at this point, so kNoScreens does not mean that it was
  // rejected.
  return screensImages ? SetImageScreens(context, *transform) : PDIError::kOk;
}

}  // namespace inkcount
