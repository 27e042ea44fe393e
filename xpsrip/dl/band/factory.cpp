// Picks the band renderer for a pixel map.
#include <algorithm>

#include "xpsrip/dl/band/band.h"
#include "xpsrip/dl/band/tag_renderer.h"
#include "xpsrip/dl/factories.h"

namespace inkcount {
namespace {

// The tag format is absent from kDLBandFormats, so it is caught before the search, which would
// otherwise end in null as it does for a format the table lacks.
Ref<DLRenderBandBase> MakeRenderer(DLContext& context, ColorFormat colorFormat) {
  if (colorFormat == ColorFormat::kTags) return MakeRef<DLRenderTX>(context.pool, context);
  const auto format = std::find_if(kDLBandFormats.begin(), kDLBandFormats.end(),
                                   [&](const DLBandFormat& each) { return each.colorFormat == colorFormat; });
  if (format == kDLBandFormats.end()) return nullptr;
  switch (format->bits()) {
    case 1: return MakeRef<DLRenderBand<1>>(context.pool, context, *format);
    case 2: return MakeRef<DLRenderBand<2>>(context.pool, context, *format);
    case 4: return MakeRef<DLRenderBand<4>>(context.pool, context, *format);
    case 8: return MakeRef<DLRenderBand<8>>(context.pool, context, *format);
    default: return MakeRef<DLRenderBand<32>>(context.pool, context, *format);
  }
}

}  // namespace

// Null stands for an unlisted format, a renderer that could not be made and a pixmap that Attach
// refused alike; the caller cannot tell them apart. The reach is applied last, to a renderer that
// already has its pixmap.
Ref<DLRenderer> DLRenderCreate(DLContext& context, const DLPixmap& pixmap, const DLReach* reach, DLReachUse use) {
  Ref<DLRenderBandBase> renderer = MakeRenderer(context, pixmap.colorFormat);
  if (!renderer || !renderer->Attach(pixmap)) return nullptr;
  if (reach) renderer->LimitTo(*reach, use);
  return renderer;
}

Ref<DLRenderer> DLRenderMaskCreate(DLContext& context, int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t* bits) {
  DLPixmap pixmap{.x = x, .y = y, .width = width, .height = height, .colorFormat = ColorFormat::kK1};
  // The plane is laid over the caller's words, not over memory allocated here. They are erased
  // before the operation is set, so their earlier contents may be gone even when this returns
  // null.
  pixmap.AddPlane(DLBitPlane(DLPlaneId::kBlack, width, height, reinterpret_cast<uint8_t*>(bits)));
  Ref<DLRenderer> renderer = DLRenderCreate(context, pixmap);
  if (!renderer || Failed(renderer->DLErase()) || Failed(renderer->DLSetROP(kRopBlack))) return nullptr;
  return renderer;
}

}  // namespace inkcount
