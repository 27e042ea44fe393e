#include "xpsrip/dl/page/band_output.h"

#include <cstring>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/filter/filter.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/pixel_row.h"
#include "xpsrip/dl/replay.h"

namespace inkcount {
namespace {

// One plane in the format over the box, without data.
DLPixmap SinglePlane(ColorFormat format, DLPlaneId id, const PixelBox& box) {
  DLPixmap pixmap;
  pixmap.SetBox(box);
  pixmap.colorFormat = format;
  pixmap.AddPlane({pixmap.width, pixmap.height, DLRowBytes(format, pixmap.width), id});
  return pixmap;
}

// `source` covers the part, in its format and with all of its planes.
void CopyPlanes(const DLPixmap& source, const DLPixmap& part) {
  const DLPixmap window = DLPixmapWindow(source, part.box());
  const size_t bytes = DLRowBytes(part.colorFormat, part.width);
  for (const DLPixmapPlane& plane : part.planes()) {
    const DLPixmapPlane& from = *window.FindPlane(plane.id);
    for (int32_t y = 0; y < part.height; ++y) std::memcpy(plane.row(y), from.row(y), bytes);
  }
}

// A group's colour plane is interleaved and unpadded, whatever the format of its space says.
ColorFormat PackedFormat(const DLColorSpace& space) {
  ColorFormatFields fields = FieldsOf(space.colorFormat);
  fields.bitsPerPixel = 8 * space.bytesPerPixel();
  fields.interleaved = true;
  return MakeColorFormat(fields);
}

// Of two transforms, the one of the higher rank is the better guess for pixels of unknown class.
int Rank(const RMData* transform) {
  switch (transform ? transform->objectClass() : DLObjectKind::kNone) {
    case DLObjectKind::kText: return 1;
    case DLObjectKind::kGraphics: return 2;
    case DLObjectKind::kImage: return 3;
    case DLObjectKind::kBlendedImage: return 4;
    default: return 0;
  }
}

}  // namespace

DLBandOutput::DLBandOutput(DLContext& context, ColorFormat pageFormat, Ref<DLColorSpace> deviceSpace,
                           Ref<DLColorSpace> blendSpace)
    : context_(context),
      pageFormat_(pageFormat),
      deviceSpace_(std::move(deviceSpace)),
      blendSpace_(std::move(blendSpace)) {}

void DLBandOutput::NoteTransform(const Ref<RMData>& transform) {
  const DLObjectKind kind = transform->objectClass();
  if (ToNumber(kind) < kDLObjectKindCount) classTransforms_[ToNumber(kind)] = transform;
  if (Rank(transform.get()) > Rank(bestTransform_.get()) || kind == DLObjectKind::kBlendedImage) {
    bestTransform_ = transform;
  }
}

DLStatus DLBandOutput::Deliver(const DLBand& band, const DLPixmap& part) {
  if (part.colorFormat == ColorFormat::kTags) return DeliverTags(band, part);
  if (part.plane[part.planeCount - 1].id == DLPlaneId::kTags) return DeliverWithTags(band, part);
  return part.colorFormat == pageFormat_ ? DeliverPixels(band, part) : DeliverExpanded(band, part);
}

DLStatus DLBandOutput::DeliverCells(const DLBand& band, const DLPixmap& part, DLReach& cells) {
  // Where a pixel is one word, a solid fill gives every pixel of a cell that it covers whole the same.
  const bool plain =
      !band.raster() && !band.translucent() && part.colorFormat == pageFormat_ && DLSampleBits(pageFormat_) == 32;
  if (plain && !band.marks().Intersect(part.box()).empty()) {
    cells = band.reach().Spared(part.box());
    // Without such cells, the reader does best with one rectangle.
    if (cells.spares()) return DeliverWithTags(band, part, &cells);
  }
  cells = DLReach::Whole(part.box());
  return Deliver(band, part);
}

// A list is played once into both, and the pixels are erased only where its marks reach.
DLStatus DLBandOutput::DeliverWithTags(const DLBand& band, const DLPixmap& part, const DLReach* spared) {
  DLPixmap pixels = part;
  DLPixmap tags = part;
  tags.colorFormat = ColorFormat::kTags;
  tags.planeCount = 0;
  tags.AddPlane(pixels.plane[--pixels.planeCount]);
  if (band.marks().Intersect(part.box()).empty()) {
    DLClearToPaper(tags);
    return DLStatus::kOk;
  }
  if (band.raster() || band.translucent() || pixels.colorFormat != pageFormat_) {
    RETURN_IF_FAILED(DeliverTags(band, tags));
    return Deliver(band, pixels);
  }

  if (spared) {
    if (!band.erased()) {
      DLClearToPaper(tags, *spared);
      DLClearToPaper(pixels, *spared);
    }
    return Replay(band, part, DLRenderCreate(context_, pixels, spared, DLReachUse::kAll),
                  DLRenderCreate(context_, tags, spared, DLReachUse::kAll));
  }
  // Every tag is read, but those that a mark covers need no erase either.
  const DLReach tagReach = band.reach().Everywhere();
  if (!band.erased()) {
    DLClearToPaper(tags, tagReach);
    DLClearToPaper(pixels, band.reach());
  }
  return Replay(band, part, DLRenderCreate(context_, pixels, &band.reach()), DLRenderCreate(context_, tags, &tagReach));
}

DLStatus DLBandOutput::Replay(const DLBand& band, const DLPixmap& part, Ref<DLRenderer> pixels, Ref<DLRenderer> tags) {
  Ref<DLRenderer> renderer = std::move(pixels);
  if (blendSpace_) renderer = DLColorConvertFilterCreate(std::move(renderer), deviceSpace_, blendSpace_, part.box());
  renderer = DLTeeCreate(std::move(renderer), std::move(tags));
  return renderer ? DLReplay(*band.list(), *renderer, DLStatusOkClip) : DLStatus::kOutOfMemory;
}

DLStatus DLBandOutput::DeliverPixels(const DLBand& band, const DLPixmap& part) {
  if (band.raster()) {
    CopyPlanes(band.raster()->pixels, part);
    return DLStatus::kOk;
  }
  if (band.translucent()) {
    RETURN_IF_FAILED(Composite(band, part.box()));
    return ConvertComposite(part);
  }
  if (!band.erased()) DLClearToPaper(part);
  if (!band.list()) return DLStatus::kOk;
  Ref<DLRenderer> renderer = DLRenderCreate(context_, part);
  if (blendSpace_) renderer = DLColorConvertFilterCreate(std::move(renderer), deviceSpace_, blendSpace_, part.box());
  return renderer ? DLReplay(*band.list(), *renderer) : DLStatus::kOutOfMemory;
}

DLStatus DLBandOutput::DeliverTags(const DLBand& band, const DLPixmap& part) {
  if (band.marks().Intersect(part.box()).empty()) {
    DLClearToPaper(part);
  } else if (band.raster()) {
    CopyPlanes(band.raster()->tags, part);
  } else if (band.translucent()) {
    RETURN_IF_FAILED(Composite(band, part.box()));
    CopyPlanes(compositeTags_, part);
  } else {
    return ReplayTags(band, part);
  }
  return DLStatus::kOk;
}

DLStatus DLBandOutput::DeliverExpanded(const DLBand& band, const DLPixmap& part) {
  DLPixmap ink = SinglePlane(pageFormat_, DLPlaneId::kBlack, part.box());
  RETURN_IF_FAILED(Back(ink.plane[0], inkStorage_));
  RETURN_IF_FAILED(DeliverPixels(band, ink));
  for (int32_t y = 0; y < part.height; ++y) {
    if (pageFormat_ == ColorFormat::kK8) {
      DLExpandInkBytes(ink.plane[0].row(y), part.plane[0].wordRow(y), part.width);
    } else {
      DLExpandInkBits(ink.plane[0].wordRow(y), part.plane[0].wordRow(y), part.width);
    }
  }
  return DLStatus::kOk;
}

DLStatus DLBandOutput::ReplayTags(const DLBand& band, const DLPixmap& tags) {
  if (!band.erased()) DLClearToPaper(tags);
  const Ref<DLRenderer> renderer = DLRenderCreate(context_, tags);
  return renderer ? DLReplay(*band.list(), *renderer, DLStatusOkClip) : DLStatus::kOutOfMemory;
}

DLStatus DLBandOutput::Composite(const DLBand& band, const PixelBox& needed) {
  if (compositedBand_ == &band && composite_.box().Contains(needed)) return DLStatus::kOk;
  // Only the end of the list flattens the group over the paper.
  if (!band.list()->finished()) return DLStatus::kOutOfMemory;
  ForgetComposite();

  PixelBox box = needed.Union(band.marks());
  box.x0 = DLWholeWords(box).x0;
  RETURN_IF_FAILED(BackComposite(box));
  RETURN_IF_FAILED(ReplayComposite(band));
  composite_.colorFormat = PackedFormat(*blendSpace_);
  compositedBand_ = &band;
  return DLStatus::kOk;
}

// The group's colour and alpha, and their tags, over the box, in storage that one band leaves to the next.
DLStatus DLBandOutput::BackComposite(const PixelBox& box) {
  RETURN_IF_FAILED(DLGroupPixmapDescribe(blendSpace_->colorFormat, box, composite_));
  compositeTags_ = SinglePlane(ColorFormat::kTags, DLPlaneId::kTags, box);
  RETURN_IF_FAILED(Back(composite_.plane[0], colorStorage_));
  RETURN_IF_FAILED(Back(composite_.plane[1], alphaStorage_));
  return Back(compositeTags_.plane[0], tagStorage_);
}

// The list is played once into the group and the tags: the tags follow the group into its nested groups. The replay
// finishes the group before its planes are read.
DLStatus DLBandOutput::ReplayComposite(const DLBand& band) {
  const Ref<DLRenderer> group =
      DLXRenderCreate(context_, composite_, blendSpace_, DLXKnockout::kNo, DLXClearing::kWhenRead);
  if (!group) return DLStatus::kOutOfMemory;
  if (!band.erased()) {
    DLColor paper;
    paper.fill(DLPaperValue(blendSpace_->colorFormat));
    RETURN_IF_FAILED(group->DLSetColor(paper));
    RETURN_IF_FAILED(group->DLErase());
    DLClearToPaper(compositeTags_);
  }
  const Ref<DLRenderer> both =
      DLTeeCreate(group, DLObjectTypeFilterCreate(DLRenderCreate(context_, compositeTags_), compositeTags_.box()),
                  DLTeeGroups::kBoth);
  if (!both) return DLStatus::kOutOfMemory;
  RETURN_IF_FAILED(DLReplay(*band.list(), *both, DLStatusOkClip));
  return DLTagPlaneFromAlpha(context_, composite_.plane[1], compositeTags_, DLObjectKind::kBlendedImage);
}

DLStatus DLBandOutput::ConvertComposite(const DLPixmap& part) {
  const DLPixmap source = DLPixmapWindow(composite_, part.box());
  for (const DLObjectKind kind : {DLObjectKind::kText, DLObjectKind::kGraphics, DLObjectKind::kImage}) {
    if (!classTransforms_[ToNumber(kind)]) continue;
    return DLPixmapConvertTagged(context_, *blendSpace_, *deviceSpace_, classTransforms_, source, part,
                                 DLPixmapWindow(compositeTags_, part.box()));
  }
  return DLPixmapConvert(context_, {*blendSpace_, *deviceSpace_, bestTransform_.get()}, nullptr, source, part,
                         screens_);
}

DLStatus DLBandOutput::Back(DLPixmapPlane& plane, PoolBuffer<uint8_t>& storage) {
  if (!storage.EnsureSize(context_.pool, SizeProduct(plane.rowBytes, plane.height))) return DLStatus::kOutOfMemory;
  plane.data = storage.data();
  return DLStatus::kOk;
}

}  // namespace inkcount
