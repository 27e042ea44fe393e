// The device layer: the page's frame, its drawing target, and the primitives and colours that go straight to it.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// A page's frame is set up by these three, in this order.
void PDIresolution(PDIContext& context, float x, float y);
void PDIframedevice(PDIContext& context, const PDIDeviceProcs& procs = {});
// Drops the target and resets matrix and clip. kBadDimensions for a size that is negative or beyond kPDIMaxDeviceSize.
// In the mask mode the target is made at once, over `maskBits`.
PDIError PDIdimensions(PDIContext& context, int32_t width, int32_t height, ColorFormat pageFormat,
                       const PDIMatrix& defaultMatrix, uint32_t* maskBits = nullptr);

// No device mode and no target.
void PDIresetdevice(PDIContext& context);

inline void PDIcolorformat(PDIContext& context, ColorFormat format) { context.device.pageFormat = format; }
inline ColorFormat PDIcurrentcolorformat(const PDIContext& context) { return context.device.targetFormat; }

// Makes the target unless there is one; context.device.target is valid after a success. A page with transparency gets
// its colour spaces from the colour-space callback. Every primitive and setter below starts with this call.
PDIError PDIBeginPage(PDIContext& context);

// Makes the renderer the target. kDeviceRefused, and no target, when the page callback refuses it.
PDIError PDIsetdevice(PDIContext& context, Ref<DLRenderer> renderer);

// Finishes the page, a blank one if nothing was drawn, and hands it over; afterwards there is no target. Any failure is
// kDeviceRefused.
PDIError PDIFinishPage(PDIContext& context, Ref<DLRenderer>& page, ColorFormat& format);

// Fills the target, if there is one, with the current colour.
PDIError PDIRerasepage(PDIContext& context);

// Primitives in device pixels. They ignore the engine's clip.
PDIError PDIfillspan(PDIContext& context, int32_t x0, int32_t y, int32_t x1);
PDIError PDIfillrect(PDIContext& context, const PixelBox& box);
// The mask must not change afterwards.
PDIError PDIfillmask(PDIContext& context, Ref<DLMask> mask, int32_t x, int32_t y);

// The colour is given in the target's format, one byte for each component. kBadArgument without a target or a format.
enum class PDIPatternFate { kKeep, kReplace };
PDIError PDIRsetColor(PDIContext& context, std::span<const uint8_t> components,
                      PDIPatternFate pattern = PDIPatternFate::kReplace);

// Asks which space the target wants, and lets it correct `imageFormat` when that is given.
PDIError PDIRqueryColorSpace(PDIContext& context, DLColorSpacesQuery& query, ColorFormat* imageFormat = nullptr);
PDIError PDIRsetColorSpace(PDIContext& context, Ref<DLColorSpace> space);
// On an opaque 1-bit page the transform of images also brings their screens; kNoScreens when it has none.
PDIError PDIRsetColorTransform(PDIContext& context, Ref<RMData> transform);

// Puts the device state back when it goes, target included.
class PDIDeviceGuard {
 public:
  explicit PDIDeviceGuard(PDIContext& context) : context_(context), saved_(context.device) {}
  PDIDeviceGuard(const PDIDeviceGuard&) = delete;
  PDIDeviceGuard& operator=(const PDIDeviceGuard&) = delete;
  ~PDIDeviceGuard() { context_.device = std::move(saved_); }

 private:
  PDIContext& context_;
  PDIDevice saved_;
};

}  // namespace inkcount
