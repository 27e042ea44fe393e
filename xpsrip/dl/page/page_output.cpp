// What a page gives back: pixels, tags, a hash and the answers to questions.
#include <algorithm>
#include <cstdint>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/page/page.h"

namespace inkcount {
namespace {

constexpr uint32_t kNoHash = 0xFFFFFFFF;

// The answer that holds for all of a range, or kOk.
template <class Range, class Answer>
DLStatus CommonAnswer(const Range& range, Answer answer) {
  const DLStatus first = answer(range.front());
  const bool common = std::all_of(range.begin(), range.end(), [&](const auto& item) { return answer(item) == first; });
  return common ? first : DLStatus::kOk;
}

}  // namespace

bool DLPage::CanDeliver(const DLPixmap& request) const {
  static constexpr DLPlaneId kTagIds[] = {DLPlaneId::kTags};
  const ColorFormat format = request.colorFormat;
  const bool isBlackPage = colorFormat() == ColorFormat::kK8 || colorFormat() == ColorFormat::kK1;
  if (format != colorFormat() && format != ColorFormat::kTags && !(format == ColorFormat::kRGB8i32 && isBlackPage)) {
    return false;
  }

  const PixelBox box = request.box();
  if (box.empty() || !DLWholeWords(box_).Contains(box) || box.x0 % kDLWordBits != 0) return false;

  const auto fits = [&](const DLPixmapPlane& plane, ColorFormat planeFormat) {
    return plane.data && !plane.producer && plane.height >= request.height &&
           plane.rowBytes >= DLRowBytes(planeFormat, request.width) &&
           (reinterpret_cast<uintptr_t>(plane.data) | plane.rowBytes) % sizeof(uint32_t) == 0;
  };
  std::span<const DLPixmapPlane> planes = request.planes();
  // The tags may come with the pixels, as the last plane.
  if (format != ColorFormat::kTags && !planes.empty() && planes.back().id == DLPlaneId::kTags) {
    if (!fits(planes.back(), ColorFormat::kTags)) return false;
    planes = planes.first(planes.size() - 1);
  }
  const std::span<const DLPlaneId> ids = format == ColorFormat::kTags ? kTagIds : DLPlaneIdsForFormat(format);
  if (planes.empty() || planes.size() > ids.size()) return false;
  return std::all_of(planes.begin(), planes.end(), [&](const DLPixmapPlane& plane) {
    return std::find(ids.begin(), ids.end(), plane.id) != ids.end() && fits(plane, format);
  });
}

DLStatus DLPage::DLPageBandsUniform(std::span<const DLBand> bands, DLPlaneId plane) const {
  return CommonAnswer(bands, [&](const DLBand& band) { return band.colors().Uniform(colorFormat(), plane); });
}

// Judged on the bytes that would be delivered.
DLStatus DLPage::UniformAnswer(const DLPixmap& request) {
  if (request.colorFormat == ColorFormat::kTags) {
    return MarksIn(request.box()).empty() ? DLStatus::kAllZero : DLStatus::kOk;
  }
  if (request.plane[request.planeCount - 1].id == DLPlaneId::kTags) return DLStatus::kOk;  // No answer fits both.
  const std::span<const DLBand> bands = BandsOf(request.box());
  if (request.colorFormat != colorFormat()) {
    // Expanded, full ink is all zeros; paper is not all ones, because of its fourth bytes.
    return DLPageBandsUniform(bands, DLPlaneId::kBlack) == DLStatus::kAllOnes ? DLStatus::kAllZero : DLStatus::kOk;
  }
  return CommonAnswer(request.planes(),
                      [&](const DLPixmapPlane& plane) { return DLPageBandsUniform(bands, plane.id); });
}

PixelBox DLPage::MarksIn(const PixelBox& area) {
  PixelBox marks;
  for (const DLBand& band : BandsOf(area.Intersect(box_))) marks = marks.Union(band.marks().Intersect(area));
  return marks;
}

DLStatus DLPage::DLCopyOut(DLPixmap& pixmap) {
  RETURN_IF_FAILED(firstFailure_);
  if (!CanDeliver(pixmap)) return DLStatus::kBadArgument;
  RETURN_IF_FAILED(UniformAnswer(pixmap));
  const PixelBox box = pixmap.box();
  for (const DLBand& band : BandsOf(box)) {
    const PixelBox rows{box.x0, band.box().y0, box.x1, band.box().y1};
    RETURN_IF_FAILED(output_.Deliver(band, DLPixmapWindow(pixmap, box.Intersect(rows))));
  }
  return DLStatus::kOk;
}

DLStatus DLPage::DLCopyOutCells(DLPixmap& pixmap, DLReach& cells) {
  const std::span<const DLBand> bands = BandsOf(pixmap.box());
  const bool withTags = pixmap.colorFormat != ColorFormat::kTags && pixmap.planeCount > 0 &&
                        pixmap.plane[pixmap.planeCount - 1].id == DLPlaneId::kTags;
  if (bands.size() != 1 || !withTags || Failed(firstFailure_) || !CanDeliver(pixmap)) {
    return DLRenderer::DLCopyOutCells(pixmap, cells);
  }
  return output_.DeliverCells(bands.front(), pixmap, cells);
}

uint32_t DLPage::DLHash() {
  if (Failed(state_.composites ? DLFinish() : firstFailure_)) return kNoHash;
  if (IsAdditive(colorFormat()) && ComponentCount(colorFormat()) != 3) return 0;  // No band is painted in these.
  uint32_t hash = 0;
  for (const DLBand& band : bands_) {
    DLOwnedPixmap raster;
    if (Failed(DLRasterCreate(colorFormat(), band.box(), pool(), raster)) || Failed(output_.Deliver(band, raster))) {
      return kNoHash;
    }
    const Ref<DLRenderer> renderer = DLRenderCreate(context(), raster);
    if (!renderer) return kNoHash;
    hash += renderer->DLHash();
  }
  return hash;
}

DLStatus DLPage::DLQuery(DLQueryRef query) {
  if (auto* marks = query.As<DLMarksQuery>()) {
    marks->value = MarksIn(marks->value);
    return firstFailure_;
  }
  if (auto* transform = query.As<DLColorTransformQuery>()) {
    transform->value = state_.transform;
  } else if (auto* bytes = query.As<DLBandBytesQuery>()) {
    bytes->value = SizeProduct(BitsPerComponent(colorFormat()), state_.bandHeight, box_.width()) / 8;
  } else if (auto* neutral = query.As<DLNeutralQuery>()) {
    neutral->value =
        std::all_of(bands_.begin(), bands_.end(), [](const DLBand& band) { return band.colors().neutral(); });
  } else if (auto* blackOnly = query.As<DLBlackOnlyQuery>()) {
    const auto unused = [&](DLPlaneId ink) { return DLPageBandsUniform(bands_.span(), ink) == DLStatus::kAllZero; };
    blackOnly->value = unused(DLPlaneId::kCyan) && unused(DLPlaneId::kMagenta) && unused(DLPlaneId::kYellow);
  } else {
    auto* spaces = query.As<DLColorSpacesQuery>();
    if (spaces && !spaces->blend) spaces->blend = output_.blendSpace();
    if (spaces && !spaces->output && state_.composites) spaces->output = output_.deviceSpace();
    return DLQueryRenderer(colorFormat(), state_.composites ? DLColorHandling::kBlend : DLColorHandling::kDevice,
                           query);
  }
  return DLStatus::kOk;
}

uint64_t DLPage::DLGetInfo(DLInfoKind kind) {
  if (kind == DLInfoKind::kAlignedBandHeight) return AlignUp<uint64_t>(state_.bandHeight, kDLWordBits);
  if (kind == DLInfoKind::kColorFormat) return ToNumber(colorFormat());
  uint64_t sum = 0;
  for (const DLBand& band : bands_) sum += band.GetInfo(kind);
  return sum;
}

}  // namespace inkcount
