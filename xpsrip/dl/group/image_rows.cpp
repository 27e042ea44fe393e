// A stepper passes at most one sample a pixel, so no row of samples is longer than the device row.
#include "xpsrip/dl/group/image_rows.h"

#include <algorithm>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/pixel_row.h"

namespace inkcount {
namespace {

// Takes the stepper by value, so the plane's own stepper keeps its step and only the returned copy
// walks by `step` bytes.
DLAxisStepper WithStep(DLAxisStepper stepper, ptrdiff_t step) {
  stepper.step = step;
  return stepper;
}

}  // namespace

// Looks for alpha and shape among all planes before opening the first, so what becomes of a mask
// does not depend on the order of the planes.
DLStatus DLXImageRows::Open() {
  const DLPixmap& pixmap = image_.pixmap;
  const bool hasCoverage = pixmap.FindPlane(DLPlaneId::kAlpha) || pixmap.FindPlane(DLPlaneId::kShape);
  for (const DLPixmapPlane& plane : pixmap.planes()) {
    if (plane.width < 1 || plane.height < 1) return DLStatus::kNothingDone;
    RETURN_IF_FAILED(OpenRowsOf(plane, hasCoverage));
  }
  return DLStatus::kOk;
}

// Each plane feeds the rows of its kind, but a mask has no use beside alpha or shape, and only the first plane of
// colour is read, where the group has a blend space.
DLStatus DLXImageRows::OpenRowsOf(const DLPixmapPlane& source, bool hasCoverage) {
  switch (source.id) {
    case DLPlaneId::kAlpha: return OpenPlane(alpha_, source, 1);
    case DLPlaneId::kShape: return OpenPlane(shape_, source, 1);
    case DLPlaneId::kSoftMask: return DLStatus::kOk;
    case DLPlaneId::kMask: return hasCoverage ? DLStatus::kOk : OpenPlane(mask_, source, 1);
    // OpenPlane sets `present`, which is what turns later colour planes away here.
    default: return conversion_.blendSpace && !color_.present ? OpenColor(source) : DLStatus::kOk;
  }
}

DLStatus DLXImageRows::OpenPlane(Plane& plane, const DLPixmapPlane& source, int pixelBytes) {
  plane.present = true;
  plane.source = source;
  RETURN_IF_FAILED(DLProduceImagePlane(context_, plane.source, plane.produced));
  if (!plane.source.data) return DLStatus::kBadArgument;
  plane.steps = DLImageStepSetup(image_, plane.source, visible_.x0 - image_.pixmap.x, visible_.y0 - image_.pixmap.y);
  // A mask is opened with one byte a pixel but written in 32-bit words, hence the rounding: a mask
  // 1 pixel wide needs a whole word and gets 4 bytes.
  const size_t size = SizeProduct(AlignUp(int64_t{visible_.width()}, 4), pixelBytes);
  return plane.buffer.Allocate(context_.pool, size) ? DLStatus::kOk : DLStatus::kOutOfMemory;
}

DLStatus DLXImageRows::OpenColor(const DLPixmapPlane& source) {
  const int sourceBytes = conversion_.sourceSpace()->bytesPerPixel();
  const int pixelBytes = conversion_.blendSpace->bytesPerPixel();
  // A source pixel may be wider than what the conversion reads, since ConvertColor packs the
  // samples first; a narrower one cannot hold a sample.
  if (BitsPerPixel(image_.pixmap.colorFormat) / 8 < sourceBytes) return DLStatus::kBadArgument;
  RETURN_IF_FAILED(OpenPlane(color_, source, pixelBytes));
  // sampleCount_ stays 0 here, which tells NextRow to stretch the colours without converting them.
  if (!conversion_.needed()) return DLStatus::kOk;

  // Walks a copy of the stepper along one row and counts the first sample and each move to
  // another. Six pixels with the moves 0, 1, 0, 0, 1 show 3 samples.
  DLAxisStepper stepper = color_.steps.x;
  sampleCount_ = 1;
  for (int i = 1; i < visible_.width(); ++i) sampleCount_ += stepper.Advance();
  const bool allocated = packed_.Allocate(context_.pool, SizeProduct(sampleCount_, sourceBytes)) &&
                         converted_.Allocate(context_.pool, SizeProduct(sampleCount_, pixelBytes));
  return allocated ? DLStatus::kOk : DLStatus::kOutOfMemory;
}

// Each plane steps by itself; one with nothing new leaves its `row` pointer and buffer as they
// were.
DLStatus DLXImageRows::NextRow() {
  if (alpha_.NextRow()) Stretch(alpha_, 1);
  if (shape_.NextRow()) Stretch(shape_, 1);
  if (mask_.NextRow()) StretchMask();
  if (!color_.NextRow()) return DLStatus::kOk;
  if (sampleCount_ > 0) return ConvertColor();
  Stretch(color_, conversion_.blendSpace->bytesPerPixel());
  return DLStatus::kOk;
}

void DLXImageRows::Stretch(Plane& plane, int pixelBytes) const {
  plane.row = plane.source.data + plane.steps.offset;
  // Samples that lie apart or run backwards have another step, and are copied even when nothing is
  // enlarged.
  if (plane.steps.x.oneToOne() && plane.steps.x.step == pixelBytes) return;
  DLResample(plane.buffer.data(), plane.row, plane.steps.x, visible_.width(), pixelBytes);
  plane.row = plane.buffer.data();
}

DLStatus DLXImageRows::ConvertColor() {
  const int sourceBytes = conversion_.sourceSpace()->bytesPerPixel();
  const int pixelBytes = conversion_.blendSpace->bytesPerPixel();
  const DLAxisStepper& stepper = color_.steps.x;
  const uint8_t* samples = color_.source.data + color_.steps.offset;
  // Convert takes no step, so the samples must lie side by side. Only the step is carried over to
  // the packing, not the enlargement.
  if (stepper.step != sourceBytes) {
    DLResample(packed_.data(), samples, WithStep({}, stepper.step), sampleCount_, sourceBytes);
    samples = packed_.data();
  }
  RETURN_IF_FAILED(conversion_.Convert(samples, converted_.data(), sampleCount_));
  color_.row = converted_.data();
  // With at most one sample a pixel, as many samples as pixels means that none repeats, so the
  // converted row is the device row.
  if (sampleCount_ == visible_.width()) return DLStatus::kOk;
  DLResample(color_.buffer.data(), color_.row, WithStep(stepper, pixelBytes), visible_.width(), pixelBytes);
  color_.row = color_.buffer.data();
  return DLStatus::kOk;
}

void DLXImageRows::StretchMask() {
  auto* words = reinterpret_cast<uint32_t*>(mask_.buffer.data());
  // The bits start out set because the next call keeps bits rather than sets them; the words still
  // hold the previous row.
  std::fill_n(words, CeilDiv(visible_.width(), kDLWordBits), ~0u);
  DLRenderKeepSampledBits(mask_.source, mask_.steps, {0, visible_.width() - 1}, words);
  mask_.row = mask_.buffer.data();
}

}  // namespace inkcount
