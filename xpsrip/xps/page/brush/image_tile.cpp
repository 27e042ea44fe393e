// Placement of an image in its tile, the row loop, and the hand-over of finished cells to the current target.
#include "xpsrip/xps/page/brush/image_tile.h"

#include <algorithm>
#include <optional>

#include "xpsrip/dl/image.h"
#include "xpsrip/pdi/clip/clip_region.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {
namespace {

static_assert(XPSImageInfo::kMaxSide <= PDIImage::kMaxSide);

constexpr double kUnitsPerInch = 96;

// One axis of the image in brush space: edge i of its pixels lies at offset + i * scale, and it shows from `first` to
// `last`, which is where the viewport and the image overlap.
struct AxisPlacement {
  double scale;
  double offset;
  double first;
  double last;
};

struct Interval {
  double start;
  double length;
};

std::optional<AxisPlacement> PlaceAxis(Interval viewbox, Interval viewport, uint32_t pixels, uint16_t dpi) {
  const double pixelSize = dpi != 0 ? kUnitsPerInch / dpi : 1;
  const double zoom = viewport.length / (viewbox.length != 0 ? viewbox.length : pixelSize / 2);
  AxisPlacement axis{zoom * pixelSize, viewport.start - zoom * viewbox.start};
  axis.first = std::max(viewport.start, axis.offset);
  axis.last = std::min(viewport.start + viewport.length, axis.offset + axis.scale * pixels);
  return axis.first < axis.last ? std::optional(axis) : std::nullopt;
}

}  // namespace

XPSImageTile::XPSImageTile(XPSJob& job, const XPSImageDecoder& decoder, const char* imageURI, const char* profileURI)
    : job_(job),
      engine_(*job.pdiState),
      info_(decoder.info()),
      uniformAlpha_(decoder.hasUniformAlpha()),
      imageURI_(imageURI),
      profileURI_(profileURI),
      color_(job, decoder),
      image_(job.pool, *this) {}

XPSErrorCode XPSImageTile::SetUp(const XPSImageView& view) {
  if (info_.hasAlpha && !engine_.transparency) return XPSReportNeedsTransparency(job_);
  RETURN_IF_FAILED(Place(view));
  RETURN_IF_FAILED(color_.SetUp(profileURI_));

  image_.width = static_cast<int32_t>(info_.width);
  image_.height = static_cast<int32_t>(info_.height);
  image_.hasAlpha = info_.hasAlpha;
  image_.uniformAlpha = uniformAlpha_;
  image_.sourceKind = engine_.transparency ? IMGSourceKind::kTransparent : IMGSourceKind::kEightBit;
  // Without transparency the cells are painted as they are, so they must be in the target's own pixels.
  image_.colorFormat = engine_.transparency ? PDIcurrentcolorformat(engine_) : engine_.device.target->colorFormat();
  image_.components = ComponentCount(image_.colorFormat);
  image_.origin = engine_.device.origin;
  image_.cellWidth = image_.cellHeight = image_.gridHeight = engine_.bandHeight;
  image_.flags.set(PDIImageFlag::kAlphaOnly, engine_.device.keepsAlphaOnly);

  PDIImageClassify(*engine_.device.target, image_);
  if (image_.components != color_.targetComponents() || Failed(PDIImageRender(engine_.imageState, image_))) {
    return XPSReportError(job_, XPSErrorCode::kPdiError, "PDIImageRender returned error");
  }
  if (!image_.pendingCell()) return XPSErrorCode::kClippedOut;
  RETURN_IF_FAILED(AllocateRows(image_.pixarray, SizeProduct(image_.width, image_.components), "info->pixarray_base",
                                "info->pixarray"));
  if (!image_.hasAlpha) return XPSErrorCode::kOk;
  return AllocateRows(image_.SMpixarray, image_.width, "imageBrush->SMpixarray_base", "info->SMpixarray");
}

XPSErrorCode XPSImageTile::Place(const XPSImageView& view) {
  const XPSBox& from = view.viewbox;
  const XPSBox& to = view.viewport;
  const auto x = PlaceAxis({from.x, from.width}, {to.x, to.width}, info_.width, info_.dpiX);
  const auto y = PlaceAxis({from.y, from.height}, {to.y, to.height}, info_.height, info_.dpiY);
  if (!x || !y) return XPSErrorCode::kClippedOut;

  const PDIMatrixD brushToDevice = PDIRcurrentmatrixd(engine_);
  image_.matrix = PDIMatrixD{x->scale, 0, 0, y->scale, x->offset, y->offset}.Then(brushToDevice);
  const std::optional<PDIMatrixD> inverse = image_.matrix.Inverse();
  if (!inverse) {
    return XPSReportError(job_, XPSErrorCode::kPdiError, "net matrix for image \"%s\" cannot be inverted", imageURI_);
  }
  image_.inverse = *inverse;
  // Rounded as a path's rectangle and the clip to the tile are, so that an image over its own path covers just what a
  // solid fill of the path would. Its left and top take every pixel they touch, as a rectangle's do, so two tiles that
  // meet at or beyond a pixel's centre both paint that pixel, the later one last.
  const PDIBoxD shown = brushToDevice.MapBox({x->first, y->first, x->last, y->last});
  const PDIPixelRule rule = engine_.graphics.pixelRule;
  image_.device = PDIRectanglePixels(shown.As<float>(), rule).Intersect(engine_.clip.SpanWindow(rule));
  const bool hidden = image_.device.empty() || ClipTest(image_.device) == IMGVisibility::kOutside;
  return hidden ? XPSErrorCode::kClippedOut : XPSErrorCode::kOk;
}

XPSErrorCode XPSImageTile::AllocateRows(IMGRowRing& ring, size_t rowBytes, const char* tableName,
                                        const char* rowsName) {
  const char* missing = !ring.AllocateTable(image_.rowsPerBatch) ? tableName
                        : !ring.AllocateRows(rowBytes)           ? rowsName
                                                                 : nullptr;
  if (!missing) return XPSErrorCode::kOk;
  XPSReportWarning(job_, "Could not allocate memory for data cache for image_setup - %s \"%s\"", missing, imageURI_);
  return XPSErrorCode::kOutOfMemory;
}

XPSErrorCode XPSImageTile::Draw(XPSImageDecoder& rows) {
  const RowUse use = UseOfRows(rows);
  for (int32_t y = 0; image_.pendingCell(); ++y) {
    RETURN_IF_FAILED(TakeRow(rows, y, use));
    if (image_.pendingCell()->source.y1 <= y) RETURN_IF_FAILED(ConvertCells(y));
  }
  return XPSErrorCode::kOk;
}

// Decoders and colour conversions charge for their own work.
XPSErrorCode XPSImageTile::TakeRow(XPSImageDecoder& rows, int32_t y, RowUse use) {
  const bool needed = image_.NeedsRow(y);
  if (!job_.pool.work().Spend(cost::ImageRows(1, needed ? 1 : 0, info_.rowBytes()))) {
    return XPSErrorCode::kLimitExceeded;
  }
  if (!needed) return rows.SkipRow();
  XPSImageRow row;
  RETURN_IF_FAILED(rows.ReadRow(row));
  return KeepRow(row, y, use);
}

XPSErrorCode XPSImageTile::DrawKept(XPSImageCache& kept) {
  if (UseOfRows(kept) == RowUse::kConverted) return Draw(kept);
  // As Draw would, without a call for each row: each cell is shown the rows that it samples, and charged for all.
  int32_t charged = 0;
  for (const IMGCell* cell; (cell = image_.pendingCell());) {
    const int32_t end = cell->source.y1 + 1;
    uint64_t read = 0;
    for (IMGSampledRows needed = image_.NeededRowsFrom(std::max(charged, cell->source.y0)); needed.row() < end;
         needed.Next(), ++read) {
      RETURN_IF_FAILED(KeepRow(kept.RowAt(needed.row()), needed.row(), RowUse::kLent));
    }
    if (!job_.pool.work().Spend(cost::ImageRows(end - charged, read, info_.rowBytes()))) {
      return XPSErrorCode::kLimitExceeded;
    }
    charged = end;
    RETURN_IF_FAILED(ConvertCells(end - 1));
  }
  return XPSErrorCode::kOk;
}

// Rows that the decoder keeps, and that need no conversion, are read where they are.
XPSImageTile::RowUse XPSImageTile::UseOfRows(const XPSImageDecoder& rows) const {
  const bool lent =
      rows.keepsRows() && color_.copiesRows() && info_.rowBytes() == SizeProduct(image_.width, image_.components);
  return lent ? RowUse::kLent : RowUse::kConverted;
}

XPSErrorCode XPSImageTile::ConvertCells(int32_t lastRow) {
  if (!Failed(IMGConvertBand(engine_.imageState, image_, lastRow))) return XPSErrorCode::kOk;
  return XPSReportError(job_, XPSErrorCode::kImgError, "IMGConvertBand returned error");
}

XPSErrorCode XPSImageTile::KeepRow(const XPSImageRow& row, int32_t y, RowUse use) {
  if (use == RowUse::kLent) {
    image_.pixarray.Lend(y, row.colors);
    if (image_.hasAlpha) image_.SMpixarray.Lend(y, row.alphas);
    return XPSErrorCode::kOk;
  }
  RETURN_IF_FAILED(color_.ConvertRow(row.colors, image_.pixarray.row(y)));
  if (image_.hasAlpha) std::copy_n(row.alphas, image_.width, image_.SMpixarray.row(y));
  return XPSErrorCode::kOk;
}

// By whole pixels, not by geometry: under a rectangular clip with fractional edges an image then needs no mask, and one
// with alpha can stay at its own size in the display list.
IMGVisibility XPSImageTile::ClipTest(const PixelBox& box) {
  const PDIClipRelation relation = engine_.clip.TestPixels(box, engine_.graphics.pixelRule);
  if (relation == PDIClipRelation::kOutside) return IMGVisibility::kOutside;
  return relation == PDIClipRelation::kInside ? IMGVisibility::kInside : IMGVisibility::kPartly;
}

bool XPSImageTile::ClipCell(const PixelBox& cell, const PixelBox& covered, IMGPlane mask) {
  const std::span<uint32_t> words(mask.words(0), mask.words(cell.height()));
  return !Failed(PDIRclipmask(engine_, covered.x0, covered.x1, cell, words));
}

bool XPSImageTile::CellDone(Ref<DLImage> cell) {
  DLRenderer& target = *engine_.device.target;
  const bool stencil = cell->pixmap.plane[0].id == DLPlaneId::kMask;
  const bool maskMode = engine_.device.mode == PDIDeviceMode::kMask;
  const uint8_t rop = !stencil ? kRopCopySource : maskMode ? target.rop() : kRopStencil;
  PDIError status = PDIMapTargetStatus(target.DLSetROP(rop));
  if (!Failed(status)) status = PDIMapTargetStatus(target.DLDrawImage(std::move(cell)));
  if (!maskMode) status = FirstFailure(status, PDIMapTargetStatus(target.DLSetROP(kRopPaint)));
  return !Failed(status);
}

}  // namespace inkcount
