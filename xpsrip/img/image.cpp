// Turns the cells of an image into display-list images, one after another, as their source rows arrive.
#include "xpsrip/img/image.h"

#include <cstring>
#include <optional>
#include <utility>

#include "xpsrip/base/status.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/img/converters.h"
#include "xpsrip/img/grid.h"
#include "xpsrip/img/orientation.h"
#include "xpsrip/img/patch.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Cells hold bits or bytes; a renderer of another depth makes its own pixels from the bytes.
ColorFormat CellFormatOf(const PDIImage& image) {
  ColorFormatFields format = FieldsOf(image.colorFormat);
  const bool transparent = image.sourceKind == IMGSourceKind::kTransparent;
  if (transparent) format.interleaved = format.components > 1;
  if (transparent || (format.bitsPerComponent != 1 && format.bitsPerComponent != 8)) {
    format.bitsPerComponent = 8;
    format.bitsPerPixel = format.interleaved ? 8 * format.components : 8;
  }
  if (!transparent && !image.flags.has(PDIImageFlag::kDirect) && format.bitsPerPixel == 24) format.bitsPerPixel = 32;
  return MakeColorFormat(format);
}

// Describes the planes of a cell: colours, mask, alpha.
IMGStatus DescribePlanes(const PDIImage& image, const IMGCell& cell, bool masked, const IMGPatch& patch,
                         DLPixmap& pixmap) {
  constexpr PixelBox kOneSample{0, 0, 0, 0};
  pixmap.SetBox(cell.device);
  pixmap.x -= image.origin.x;
  pixmap.y -= image.origin.y;
  pixmap.colorFormat = image.colorFormat;
  const PixelBox& samples = image.flags.has(PDIImageFlag::kDirect) ? cell.source : cell.device;
  const bool colored = image.flags.has(PDIImageFlag::kColor);
  if (colored) {
    const PixelBox& size = patch.flatColor ? kOneSample : samples;
    const int32_t rowBytes = AlignUp(DLRowBytes(image.colorFormat, size.width()), image.rowAlignment);
    if (Failed(DLPixmapInitPlanes(pixmap, size.width(), size.height(), rowBytes))) return IMGStatus::kUnsupportedFormat;
  }
  if (masked) pixmap.AddPlane(DLBitPlane(DLPlaneId::kMask, pixmap.width, pixmap.height));
  if (colored && image.hasAlpha) {
    const PixelBox& size = patch.flatAlpha ? kOneSample : samples;
    pixmap.AddPlane({size.width(), size.height(), size.width(), DLPlaneId::kAlpha});
  }
  return IMGStatus::kOk;
}

// Zeroes what the converter of an image with alpha leaves unwritten where its runs cover the whole cell: the mask,
// whose client sets bits in it, a plane of one sample, which is copied in by hand, and the bytes after each row's
// pixels.
void ZeroAroundRuns(const PDIImage& image, DLOwnedPixmap& pixmap) {
  for (const DLPixmapPlane& plane : pixmap.planes()) {
    if (!plane.data) continue;  // The deferred colours are made whole.
    const bool sampled = plane.id != DLPlaneId::kMask && (plane.width > 1 || plane.height > 1);
    if (!sampled) {
      std::memset(plane.data, 0, plane.size());
      continue;
    }
    const size_t pixels = ToSize(plane.width) * (plane.id == DLPlaneId::kAlpha ? 1 : ToSize(image.samplesPerPixel()));
    if (pixels >= ToSize(plane.rowBytes)) continue;
    for (int32_t y = 0; y < plane.height; ++y) std::memset(plane.row(y) + pixels, 0, plane.rowBytes - pixels);
  }
}

// A display-list image of the cell, and the planes of it, zeroed, that are left for the converter to fill. Where the
// runs of an image with alpha cover the cell, the converter writes every pixel, and only the rest is zeroed; and unless
// a mask that leaves pixels out is folded into it (`foldsMask`), its alpha may be flat.
IMGStatus IMGMakeCellImage(const PDIImage& image, const IMGCell& cell, bool masked, bool foldsMask, bool coveredByRuns,
                           Ref<DLImage>& made, IMGCellPlanes& view) {
  made = MakeRef<DLImage>(image.pool);
  if (!made) return IMGStatus::kOutOfMemory;
  made->direct = image.flags.has(PDIImageFlag::kDirect);
  made->quarterTurns = made->direct ? IMGOrientation(image.matrix)->quarterTurns : 0;
  made->neutral = ComponentCount(image.colorFormat) == 1 && BitsPerComponent(image.colorFormat) == 1;

  DLOwnedPixmap& pixmap = made->pixmap;
  const IMGPatch patch = IMGPatchOf(image, cell, foldsMask);
  RETURN_IF_FAILED(DescribePlanes(image, cell, masked, patch, pixmap));
  if (patch.deferred) {
    made->backing = IMGDeferColors(image, cell, patch, pixmap.plane[0]);
    if (!made->backing) return IMGStatus::kOutOfMemory;
  }
  const bool written = coveredByRuns && image.sourceKind == IMGSourceKind::kTransparent;
  if (Failed(pixmap.Allocate(image.pool, written ? DLPlaneFill::kUninitialized : DLPlaneFill::kZero))) {
    return IMGStatus::kOutOfMemory;
  }
  if (written) ZeroAroundRuns(image, pixmap);

  for (int i = 0; i < pixmap.planeCount; ++i) {
    const DLPixmapPlane& plane = pixmap.plane[i];
    const bool isAlpha = plane.id == DLPlaneId::kAlpha;
    IMGPlane& slot = isAlpha ? view.alpha : plane.id == DLPlaneId::kMask ? view.mask : view.colors[i];
    slot = {plane.data, static_cast<size_t>(plane.rowBytes)};
  }
  const auto fill = [&](IMGPlane& plane, const IMGRowRing& ring, size_t pixelBytes) {
    std::memcpy(std::exchange(plane, {}).data, ring.corner(patch.source, pixelBytes), pixelBytes);
  };
  if (patch.flatColor) fill(view.colors[0], image.pixarray, image.samplesPerPixel());
  if (patch.flatAlpha) fill(view.alpha, image.SMpixarray, 1);
  return IMGStatus::kOk;
}

// A masked cell of sampled colours paints none beyond the pixels whose centres lie in the image and, when it is
// clipped, in the image's device rectangle: its converter takes the others out of its mask. Its planes are cut to
// those, which spares making, zeroing and painting the rest of the grid's whole words. The float converter walks the
// cell by itself, and a cell without colours is not converted at all. The runs of an upright image are the rows of
// their box, so they cover the part as a whole (`coveredByRuns`).
IMGCell ShownPart(const PDIImage& image, const IMGCell& cell, bool clipped, bool& coveredByRuns) {
  coveredByRuns = false;
  if (image.flags.has(PDIImageFlag::kDirect) || !image.flags.has(PDIImageFlag::kColor) ||
      image.sourceKind == IMGSourceKind::kFloat) {
    return cell;
  }
  PixelBox shown = IMGSampledBox(image, cell);
  if (clipped) shown = shown.Intersect(image.device);
  if (shown.empty()) return cell;
  coveredByRuns = image.sampling.stepRight.y == 0 && image.sampling.stepDown.x == 0;
  IMGCell part = cell;
  part.device = shown;
  return part;
}

// Whether a cell's mask does no more than leave out the pixels that lie beyond the image.
bool OnlyEdgesNeedMasks(const PDIImage& image) {
  return image.flags.has(PDIImageFlag::kColor) && !image.flags.has(PDIImageFlag::kMaskEveryCell) &&
         image.maskKind == IMGSeparateMask::kNone;
}

// How a cell of the grid is drawn: the part of it that shows, and the mask that this part needs.
struct CellPlan {
  IMGCell cell;
  bool clipped = false;  // The mask lets through what the clip does.
  bool masked = false;
  bool foldsMask = false;  // as IMGMakeCellImage takes it
  bool coveredByRuns = false;
  bool sparesMask = false;  // The cell needed a mask before its part was known.
};

// None for a cell that the clip hides.
std::optional<CellPlan> PlanCell(const PDIImage& image, const IMGCell& gridCell) {
  const IMGVisibility visibility = image.client.ClipTest(gridCell.device);
  if (visibility == IMGVisibility::kOutside) return std::nullopt;
  CellPlan plan{gridCell};
  // A direct image with alpha lies wholly inside the clip.
  const bool targetClips =
      image.hasAlpha ? image.flags.has(PDIImageFlag::kDirect) : image.flags.has(PDIImageFlag::kTargetClips);
  plan.clipped = visibility == IMGVisibility::kPartly && !targetClips;
  const bool mayNeedMask = plan.clipped || gridCell.needsMask;
  if (mayNeedMask) plan.cell = ShownPart(image, gridCell, plan.clipped, plan.coveredByRuns);
  // The part that shows often lies inside the clip, a tile's for one, where the grid's cell does not. Its mask would
  // then be whole.
  const PixelBox& shown = plan.cell.device;
  if (plan.clipped && shown != gridCell.device && image.client.ClipTest(shown) == IMGVisibility::kInside) {
    plan.clipped = false;
  }
  // A grid's cell that reaches beyond the image needs a mask, but the part of it that the runs cover does not: such a
  // mask would be set throughout, and would only slow down every band that paints the cell.
  plan.masked = plan.clipped || (gridCell.needsMask && !(plan.coveredByRuns && OnlyEdgesNeedMasks(image)));
  plan.sparesMask = mayNeedMask && !plan.masked;
  // The patch is chosen as it was while such a cell kept its mask, so that the cell takes the memory, and the page the
  // work, that they did.
  plan.foldsMask = plan.clipped || (mayNeedMask && !plan.coveredByRuns);
  return plan;
}

// Sets the bits of a cell's mask, if it has one: those of the pixels that the clip lets through, or all.
IMGStatus SetMaskBits(const PDIImage& image, const IMGCell& cell, bool clipped, IMGPlane mask) {
  if (clipped) {
    const PixelBox covered = cell.device.Intersect(image.device);
    return image.client.ClipCell(cell.device, covered, mask) ? IMGStatus::kOk : IMGStatus::kClientFailed;
  }
  if (mask) std::memset(mask.data, 0xFF, mask.rowBytes * cell.device.height());
  return IMGStatus::kOk;
}

IMGStatus DrawCell(const IMGConvertState& state, const PDIImage& image, const IMGCell& gridCell) {
  const std::optional<CellPlan> plan = PlanCell(image, gridCell);
  if (!plan) return IMGStatus::kOk;
  const IMGCell& cell = plan->cell;
  if (plan->sparesMask) {
    // Charged as making the mask would be, so that the limits of a page stay what they were.
    const DLPixmapPlane mask = DLBitPlane(DLPlaneId::kMask, cell.device.width(), cell.device.height());
    image.pool.work().Charge(cost::Allocation(mask.size()));
  }

  Ref<DLImage> made;
  IMGCellPlanes planes;
  RETURN_IF_FAILED(IMGMakeCellImage(image, cell, plan->masked, plan->foldsMask, plan->coveredByRuns, made, planes));
  RETURN_IF_FAILED(SetMaskBits(image, cell, plan->clipped, planes.mask));

  // Charged for the whole of the grid's cell, however little of it shows.
  const bool direct = image.flags.has(PDIImageFlag::kDirect);
  const PixelBox& samples = direct ? gridCell.source : gridCell.device;
  if (!image.pool.work().Spend(cost::PlacedPixels(SizeProduct(samples.width(), samples.height())))) {
    return IMGStatus::kOutOfMemory;
  }
  const bool colored = image.flags.has(PDIImageFlag::kColor);
  const bool hasWork = planes.colors[0] || planes.alpha || planes.mask;
  if (direct || (colored && hasWork)) image.convert(state, image, cell, planes);
  if (planes.mask && colored && image.hasAlpha) made->pixmap.RemovePlane(made->pixmap.planeCount - 2);
  return image.client.CellDone(std::move(made)) ? IMGStatus::kOk : IMGStatus::kClientFailed;
}

}  // namespace

IMGStatus PDIImageRender(const IMGConvertState& state, PDIImage& image) {
  const bool direct = image.flags.has(PDIImageFlag::kDirect);
  image.colorFormat = CellFormatOf(image);
  // Every sample of a pixel needs a place in the cells, or else is skipped by the converter to 32-bit pixels.
  const bool extrasFit =
      image.extraComponents == 0 || (image.sourceKind == IMGSourceKind::kEightBit && IsInterleaved(image.colorFormat));
  if (image.components != ComponentCount(image.colorFormat) || image.samplesPerPixel() > kIMGMaxComponents ||
      !extrasFit) {
    return IMGStatus::kUnsupportedFormat;
  }
  image.convert = direct ? IMGSelectUnpacker(image) : IMGSelectConverter(state, image);
  if (!image.convert) return IMGStatus::kUnsupportedFormat;
  return direct ? IMGBuildDirectCells(image) : IMGBuildCells(image);
}

IMGStatus IMGConvertBand(const IMGConvertState& state, PDIImage& image, int32_t lastRow) {
  for (const IMGCell* cell; (cell = image.pendingCell()) && cell->source.y1 <= lastRow; ++image.nextCell) {
    RETURN_IF_FAILED(DrawCell(state, image, *cell));
  }
  return IMGStatus::kOk;
}

}  // namespace inkcount
