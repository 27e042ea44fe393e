// Colours count by their alpha; otherwise the empty parts of a tile would darken it.
#include "xpsrip/pdi/brush/average_color.h"

#include <algorithm>
#include <array>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/pdi/brush/offscreen.h"

namespace inkcount {
namespace {

// The pixels along a side of `length` when the other side has `otherLength`.
int32_t RasterSide(double length, double otherLength) {
  // The shorter side gets 4 pixels and the longer one as many more as the proportions ask for. A
  // tile of 200 by 50 becomes 16 by 4, since 4 * 50 / 200 = 1 is raised to 4. At 100 to 1 the
  // longer side stops at 64 instead of 400.
  constexpr int32_t kShorterSide = 4;
  constexpr int32_t kLongestSide = 64;
  return std::clamp(SaturateCast<int32_t>(kShorterSide * (length / otherLength)), kShorterSide, kLongestSide);
}

PDIError Render(PDIContext& context, PDITileBrush& brush, RMInfo* colorContext, const Ref<DLColorSpace>& space,
                DLOwnedPixmap& raster) {
  const PDIBoxD tile = brush.tiling().tile.As<double>();
  const PDIPointD size{tile.x1 - tile.x0, tile.y1 - tile.y0};
  const PixelBox box = PixelBox::FromSize(0, 0, RasterSide(size.x, size.y), RasterSide(size.y, size.x));
  RETURN_IF_FAILED(PDIMapTargetStatus(DLGroupPixmapCreate(space->colorFormat, box, context.pool, raster)));

  // A group renderer takes colours and images as a page with transparency does.
  const ScopedValue transparency(context.transparency, true);
  // Declared after the transparency flag, so device, matrix and clip come back before the flag
  // does. Both are restored by the time the caller tests transparency.
  PDIOffscreen offscreen(context);
  RETURN_IF_FAILED(offscreen.Begin(DLXRenderCreate(context, raster, space), box.width(), box.height()));
  // Moves the tile's corner to the raster's origin before scaling. Each axis has its own factor,
  // so the tile fills the raster even where clamping changed its proportions.
  const PDIMatrixD toRaster = PDIMatrixD::Translation(-tile.x0, -tile.y0)
                                  .Then(PDIMatrixD::Scaling(box.width() / size.x, box.height() / size.y));
  PDIRsetmatrix(context, toRaster.As<float>());
  // A matrix that cannot be used ends the drawing without an error, and the raster is averaged as
  // it stands.
  if (Failed(PDIRmatrixstatus(context))) return PDIError::kOk;
  return PDIBrushCallbackStatus(brush.DrawTile(context, colorContext));
}

void Average(const DLPixmap& raster, RMColorSpec& color) {
  uint32_t alphaSum = 0;
  // One side of the raster is always 4, so it has at most 64 * 4 = 256 pixels. A sum of byte
  // products then stays below 256 * 255 * 255 = 16,646,400, well within 32 bits.
  std::array<uint32_t, kMaxColorChannels> sums{};
  for (int32_t y = 0; y < raster.height; ++y) {
    for (int32_t x = 0; x < raster.width; ++x) {
      const uint32_t alpha = raster.plane[1].row(y)[x];
      alphaSum += alpha;
      for (int c = 0; c < color.count && alpha > 0; ++c) sums[c] += alpha * raster.plane[0].row(y)[x * color.count + c];
    }
  }
  color.alpha = static_cast<float>(alphaSum) / static_cast<float>(raster.width * raster.height * kDLOpaque);
  for (int c = 0; c < color.count; ++c) {
    // Dividing by the alpha sum and not by the pixel count keeps the hue: one opaque pixel beside
    // one blank pixel gives alpha 0.5 and the opaque pixel's own colour. The floor of 1 avoids
    // dividing by zero for a blank raster.
    color.components[c] = static_cast<float>(sums[c]) / static_cast<float>(std::max(alphaSum, 1u) * kDLOpaque);
  }
}

void FlattenOverPaper(RMColorSpec& color, float paper) {
  // With alpha 0.25 over paper 1, a component of 0.2 becomes 1 + (0.2 - 1) * 0.25 = 0.8. Alpha may
  // become 1 only after the loop, which still reads it.
  for (int c = 0; c < color.count; ++c) color.components[c] = paper + (color.components[c] - paper) * color.alpha;
  color.alpha = 1;
}

}  // namespace

PDIError PDIBrushAverageColor(PDIContext& context, PDITileBrush& brush, RMInfo* colorContext, RMColorSpec& color) {
  PDIColorSpaces spaces;
  if (context.colorSpaceCallback) {
    RETURN_IF_FAILED(PDIMapTargetStatus(context.colorSpaceCallback(context, colorContext, spaces)));
  }
  // Average reads one byte per component, so a blend space with wider components gets the same
  // gray as none.
  if (!spaces.blend || BytesPerComponent(spaces.blend->colorFormat) != 1) {
    color = {1, {0.5f, 0.5f, 0.5f}, 3, RMColorSpaceId::kSRGB, nullptr, RMRole::kSource, RMColorSpec::kSRGBSyntax};
    return PDIError::kOk;
  }

  DLOwnedPixmap raster;
  RETURN_IF_FAILED(Render(context, brush, colorContext, spaces.blend, raster));
  DLColorSpaceToColorSpec(color, *spaces.blend);
  // Must be set before Average, which uses it both as its loop bound and as the step between
  // pixels.
  color.count = spaces.blend->componentCount();
  Average(raster, color);
  // A blank tile keeps alpha 0; flattening would turn it into opaque paper.
  if (!PDIRcurrentTransparency(context) && color.alpha > 0) {
    FlattenOverPaper(color, IsAdditive(spaces.blend->colorFormat) ? 1.0f : 0.0f);
  }
  return PDIError::kOk;
}

}  // namespace inkcount
