// What the image brush and the visual brush have in common.
#pragma once

#include "xpsrip/pdi/brush/brush.h"
#include "xpsrip/xps/markup/attributes.h"
#include "xpsrip/xps/page/transform.h"

namespace inkcount {

// The attributes must have a viewport.
inline PDITiling XPSTilingOf(const XPSTileBrushAttributes& attributes) {
  const XPSBox& viewport = *attributes.viewport;
  return {PDIBoxD{viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height}.As<float>(),
          XPSMatrixOf(attributes.transform).As<float>(),
          static_cast<PDITileMode>(attributes.tileMode.value_or(XPSST_TileMode::kNone))};
}

// A brush callback's answer to the engine.
constexpr PDIError XPSBrushStatus(XPSErrorCode code) {
  switch (code) {
    case XPSErrorCode::kOk: return PDIError::kOk;
    case XPSErrorCode::kClippedOut: return PDIError::kNothingToPaint;
    case XPSErrorCode::kOutOfMemory: return PDIError::kBrushOutOfMemory;
    case XPSErrorCode::kNeedsTransparency: return PDIError::kTransparencyDisabled;
    default: return PDIError::kBrushCallbackFailed;
  }
}

}  // namespace inkcount
