// Images in the band renderer: which plane of the image paints which plane of the band, and under what gate.
#include "xpsrip/dl/band/band_base.h"
#include "xpsrip/dl/band/image_rows.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

bool HasNoPixels(const DLPixmapPlane& plane) { return plane.width < 1 || plane.height < 1; }

std::optional<DLPixmapPlane> MaskOf(const DLPixmap& pixmap) {
  const DLPixmapPlane* found = pixmap.FindPlane(DLPlaneId::kMask);
  return found && found->data ? std::optional(*found) : std::nullopt;
}

}  // namespace

DLStatus DLRenderBandBase::DLDrawImage(Ref<DLImage> image) {
  const DLPixmap& pixmap = image->pixmap;
  const PixelBox area = pixmap.box().Intersect(clipBox_);
  if (!plan_.paintsFills || pixmap.planeCount == 0 || area.empty()) return DLStatus::kOk;
  std::optional<DLPixmapPlane> mask = MaskOf(pixmap);
  if (mask && HasNoPixels(*mask)) return DLStatus::kOk;  // It hides the whole image.
  PoolBuffer<uint8_t> produced;
  if (mask) RETURN_IF_FAILED(DLProduceImagePlane(context(), *mask, produced));
  if (const DLStatus status = CheckSamples(*image); Failed(status)) {
    return status == DLStatus::kNothingDone ? DLStatus::kOk : status;
  }

  pool().work().Charge(cost::PaintedRows(area.height(), area.width(), format_.bits()));
  bandState_ = DLPlaneState::kMixed;
  const DLImageWindow window{*image, area, RunOf(area.x0, area.x1)};
  DLImageMaskRows masks(window, mask ? &*mask : nullptr, scratch_.maskBits);
  for (DLRenderPlane& plane : planes_) {
    if (const DLPixmapPlane* samples = SamplesOf(pixmap, plane)) {
      RETURN_IF_FAILED(DrawSamples(plane, *samples, masks));
    } else {
      DrawWithoutSamples(plane, masks);
    }
  }
  if (coverage_) ForEachRow(area, [&](int32_t y) { Cover(y, window.run, masks.Row(y, /*inverted=*/false)); });
  return DLStatus::kOk;
}

// Planes that cannot be read are found before any is painted, so that such an image leaves no part of itself.
DLStatus DLRenderBandBase::CheckSamples(const DLImage& image) const {
  for (const DLRenderPlane& plane : planes_) {
    const DLPixmapPlane* samples = SamplesOf(image.pixmap, plane);
    if (samples && HasNoPixels(*samples)) return DLStatus::kNothingDone;
    if (samples && !DLImageSampleRows::CanRead(image, *samples, format_.bits())) return DLStatus::kBadArgument;
  }
  return DLStatus::kOk;
}

// The plane of the image that paints the band plane, where the code reads its samples.
const DLPixmapPlane* DLRenderBandBase::SamplesOf(const DLPixmap& pixmap, const DLRenderPlane& plane) const {
  return plan_.sampleRop.usesSource() ? format_.ServingPlane(pixmap, plane.plane.id) : nullptr;
}

DLStatus DLRenderBandBase::DrawSamples(DLRenderPlane& plane, DLPixmapPlane samples, DLImageMaskRows& masks) {
  const DLImageWindow& window = masks.window();
  PoolBuffer<uint8_t> produced;
  if (Failed(DLProducePlane(context(), samples, produced))) return DLStatus::kProducerFailed;

  DLImageSampleRows rows(window, samples, plane.color.halftoner(),
                         {scratch_.source, scratch_.sampleBits, scratch_.sampleValues, scratch_.sampleOffsets});
  // A set bit of a black plane is ink, even among planes of light.
  const Rop3 rop = rows.oneBit() && samples.id == DLPlaneId::kBlack ? plan_.maskRop : plan_.sampleRop;
  const DLMaskUse use = plan_.imageMaskUse;
  // Samples that are copied whole into 32-bit pixels are gathered straight into the band: a later row that shows the
  // same samples copies them from there.
  const bool inPlace = format_.bits() == 32 && !rows.oneBit() && rop == kRop3Source && !masks.present() &&
                       !plan_.clipMasked && !plan_.stencilled;
  if (inPlace) {
    // Without a mask, a clip mask or a stencil, no run has a gate.
    ForEachRow(window.area, [&](int32_t y) {
      uint32_t* place = RowOf(plane.plane, y) + window.run.x0;
      if (const uint32_t* words = rows.NextWords(y, place); words != place) {
        PaintRun(plane, y, window.run, rop, words, {});
      }
    });
    return DLStatus::kOk;
  }
  ForEachRow(window.area, [&](int32_t y) {
    const DLBitRow gate = Gate(y, window.run, masks.Row(y, use == DLMaskUse::kInverted), use);
    if (rows.oneBit()) {
      PaintBits(plane, y, window.run, rop, rows.NextBits(), gate);
    } else {
      PaintRun(plane, y, window.run, rop, rows.NextWords(y), gate);
    }
  });
  return DLStatus::kOk;
}

// An image that is only a mask marks where that is set. In any other, a missing colorant is blank inside the mask.
void DLRenderBandBase::DrawWithoutSamples(DLRenderPlane& plane, DLImageMaskRows& masks) {
  const DLImageWindow& window = masks.window();
  const bool onlyMask = masks.present() && window.image.pixmap.planeCount == 1;
  const Rop3 rop = onlyMask ? plan_.maskRop : plan_.maskRop.WithSourceInverted();
  const DLMaskUse use = plan_.imageMaskUse;
  // With no clip mask or stencil, and a mask that is absent or painted through, no row has a gate. Where the code then
  // gives one word, as a tag renderer's does, every row stores it over the whole run: the rows are stored at once.
  const bool opaqueMask = masks.present() && use == DLMaskUse::kOpaque;
  const bool ungated = !plan_.clipMasked && !plan_.stencilled && (!masks.present() || opaqueMask);
  const Rop3 rowRop = opaqueMask ? rop : rop.WithSource(true);
  if (const auto word = ungated ? ConstantResult(rowRop, plane.color.solidWord()) : std::nullopt) {
    return FillRows(plane, window.area.y0, window.area.height(), window.run, *word);
  }
  ForEachRow(window.area, [&](int32_t y) {
    const DLBitRow mask = masks.Row(y, use == DLMaskUse::kInverted);
    const DLBitRow gate = Gate(y, window.run, mask, use);
    if (mask && use == DLMaskUse::kOpaque) {
      PaintBits(plane, y, window.run, rop, mask, gate);
    } else {
      PaintRun(plane, y, window.run, rop.WithSource(true), nullptr, gate);
    }
  });
}

}  // namespace inkcount
