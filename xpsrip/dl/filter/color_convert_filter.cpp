// The filter through which a band without transparency is painted on a page that has a blend space. It spares such a
// band the group renderer: a colour is converted once, when it is set, and marks pass through untouched.
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "xpsrip/dl/filter/filter.h"
#include "xpsrip/dl/pixmap_convert.h"
#include "xpsrip/dl/recorder.h"

namespace inkcount {
namespace {

bool HoldsColor(const DLPixmapPlane& plane) { return plane.id != DLPlaneId::kMask && !DLIsCoveragePlane(plane.id); }

// The columns and rows of samples that show in `visible`, a part of the image's rectangle.
PixelBox SamplesIn(const DLImage& image, const DLPixmapPlane& plane, const PixelBox& visible) {
  const DLPixmapPlane numbered{plane.width, plane.height, plane.width, DLPlaneId::kAlpha};
  const auto sampleAt = [&](int32_t x, int32_t y) {
    const ptrdiff_t number = DLImageStepSetup(image, numbered, x - image.pixmap.x, y - image.pixmap.y).offset;
    return PixelBox::FromSize(static_cast<int32_t>(number % plane.width), static_cast<int32_t>(number / plane.width), 1,
                              1);
  };
  PixelBox samples = sampleAt(visible.x0, visible.y0).Union(sampleAt(visible.x1, visible.y1));
  // A run of one pixel is converted more exactly than a longer one; where a band ends must not show in the colours.
  samples.x0 = std::max(samples.x0 - 1, 0);
  samples.x1 = std::min(samples.x1 + 1, plane.width - 1);
  return samples;
}

// Entry n keeps the first n bytes of a colour.
constexpr auto kLeadingBytes = [] {
  std::array<DLColor, std::tuple_size_v<DLColor> + 1> masks{};
  for (size_t n = 0; n < masks.size(); ++n) std::fill_n(masks[n].begin(), n, uint8_t{0xFF});
  return masks;
}();

// The planes of an image, as a map whose pixels are the samples.
DLPixmap SampleWindow(DLPixmap planes, const PixelBox& samples) {
  planes.x = planes.y = 0;
  return DLPixmapWindow(planes, samples);
}

class DLColorConvertFilter final : public DLFilter {
 public:
  DLColorConvertFilter(Ref<DLRenderer> wrapped, Ref<DLColorSpace> destination, Ref<DLColorSpace> intermediate,
                       const PixelBox& window)
      : DLFilter(DLRendererKind::kColorConvertFilter, destination->colorFormat, std::move(wrapped)),
        destination_(std::move(destination)),
        intermediate_(std::move(intermediate)),
        window_(window) {}

  DLStatus DLSetColorSpace(Ref<DLColorSpace> space) override {
    setColorSpace(std::move(space));
    return DLStatus::kOk;
  }

  DLStatus DLSetColorTransform(Ref<RMData> transform) override {
    transform_ = transform;
    return DLFilter::DLSetColorTransform(std::move(transform));
  }

  DLStatus DLSetColor(const DLColor& color) override {
    DLColor converted = color;
    if (const DLColorSpace* from = colorSpace().get(); from && CopiesThrough(*from)) {
      const DLColor& samples = kLeadingBytes[from->bytesPerPixel()];
      for (size_t i = 0; i < converted.size(); ++i) converted[i] &= samples[i];
    } else if (from) {
      if (intermediate_) RETURN_IF_FAILED(Convert(*from, *intermediate_, converted));
      RETURN_IF_FAILED(Convert(intermediate_ ? *intermediate_ : *from, *destination_, converted));
    }
    return DLFilter::DLSetColor(converted);
  }

  DLStatus DLSetColorKeep(const DLColor& color) override {
    DLColor converted = color;
    if (colorSpace()) RETURN_IF_FAILED(Convert(*colorSpace(), *destination_, converted));
    return DLFilter::DLSetColorKeep(converted);
  }

  // A shading does not stay linear in another space; the page sends bands that have one to a group renderer.
  DLStatus DLSetShading(const DLShading& shading) override {
    return colorSpace() ? DLStatus::kOk : DLFilter::DLSetShading(shading);
  }

  // The target gets a cell of its own to cache its tiles in, which shares the recorded drawing.
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override {
    if (!cell) return DLStatus::kOk;
    Ref<DLPatternCell> copy = MakeRef<DLPatternCell>(pool(), cell->width, cell->height, cell->phase);
    std::printf("newPattern %p\n", static_cast<void*>(copy.get()));
    if (!copy) return DLStatus::kOutOfMemory;
    copy->list = cell->list;
    return DLFilter::DLSetPattern(std::move(copy));
  }

  DLStatus DLDrawImage(Ref<DLImage> image) override;

  DLStatus DLSetAlpha(uint8_t) override { return DLStatus::kOk; }
  DLStatus DLSetSoftMask(DLSoftMaskList, uint8_t) override { return DLStatus::kOk; }
  DLStatus DLSetAlphaMode(DLAlphaMode) override { return DLStatus::kOk; }
  DLStatus DLSetBlendMode(DLBlendMode) override { return DLStatus::kOk; }
  DLRenderer* DLBeginGroup(const DLGroupParams&) override { return this; }
  DLRenderer* DLEndGroup() override { return this; }
  uint64_t DLGetInfo(DLInfoKind) override { return 0; }

 private:
  DLStatus Convert(const DLColorSpace& from, const DLColorSpace& to, DLColor& color) const {
    if (std::cmp_greater(std::max(from.bytesPerPixel(), to.bytesPerPixel()), color.size())) {
      return DLStatus::kBadPixelRun;
    }
    if (IsCopy(from, to)) {
      std::fill(color.begin() + from.bytesPerPixel(), color.end(), uint8_t{0});
      return DLStatus::kOk;
    }
    const DLColor source = std::exchange(color, {});
    return DLColorConvertPixels({from, to, transform_.get()}, source.data(), color.data(), 1);
  }

  // Between two spaces of one id and format, converting a colour copies its samples and clears the bytes after them,
  // for the formats that the converter copies; every set of a colour on a page with a blend space but no transparency
  // takes this step once or twice, so it is done in place.
  static bool IsCopy(const DLColorSpace& from, const DLColorSpace& to) {
    const int components = from.componentCount();
    return from.id == to.id && from.colorFormat == to.colorFormat && BytesPerComponent(from.colorFormat) <= 2 &&
           (components == 1 || components == 3 || components == 4);
  }

  // Whether each step of DLSetColor from `space` would copy, so that a colour only loses the bytes after its samples.
  // Every step shares the id and format, so each copies if the last does.
  bool CopiesThrough(const DLColorSpace& space) const {
    return (!intermediate_ || IsCopy(space, *intermediate_)) && IsCopy(space, *destination_) &&
           std::cmp_less(space.bytesPerPixel(), kLeadingBytes.size());
  }

  DLStatus ConvertSamples(const DLImage& image, const PixelBox& visible, DLOwnedPixmap& converted);

  // Samples of three bytes that the conversion would only copy, one for each pixel of a row: a band of 32-bit pixels
  // reverses such a row into its own at once, which spares the image a converted copy of itself. Samples that are
  // turned or enlarged would be made into pixels one by one, which the copy's words make cheaper.
  bool PassesAsItIs(const DLImage& image) const {
    const DLPixmapPlane& first = image.pixmap.plane[0];
    const DLColorSpace& middle = intermediate_ ? *intermediate_ : *colorSpace();
    return target().colorFormat() == ColorFormat::kRGB8i32 && image.pixmap.colorFormat == ColorFormat::kRGB8i24 &&
           image.quarterTurns == 0 && first.width == image.pixmap.width && first.id == DLPlaneId::kRgb && first.data &&
           !first.producer && colorSpace()->componentCount() == 3 && colorSpace()->bytesPerPixel() == 3 &&
           DLConversion{*colorSpace(), middle, transform_.get()}.IsCopy() &&
           DLConversion{middle, *destination_, transform_.get()}.IsCopy();
  }

  const Ref<DLColorSpace> destination_;
  const Ref<DLColorSpace> intermediate_;
  const PixelBox window_;
  Ref<RMData> transform_;
};

DLStatus DLColorConvertFilter::DLDrawImage(Ref<DLImage> image) {
  const std::span<const DLPixmapPlane> planes = image->pixmap.planes();
  if (!colorSpace() || planes.empty() || !HoldsColor(planes.front())) return DLFilter::DLDrawImage(std::move(image));
  const PixelBox visible = image->pixmap.box().Intersect(window_);
  if (visible.empty() || planes.front().width < 1 || planes.front().height < 1) return DLStatus::kOk;

  Ref<DLImage> converted = DLImageView(image, pool());
  if (!converted) return DLStatus::kOutOfMemory;
  if (PassesAsItIs(*image)) {
    converted->pixmap.planeCount = PlaneCount(image->pixmap.colorFormat);
  } else {
    RETURN_IF_FAILED(ConvertSamples(*image, visible, converted->pixmap));
  }
  if (const DLPixmapPlane* mask = image->pixmap.FindPlane(DLPlaneId::kMask)) {
    // A band renderer would take a mask that is still to be produced, and has no data yet, for none.
    PoolBuffer<uint8_t> produced;
    RETURN_IF_FAILED(DLProduceImagePlane(context(), converted->pixmap.AddPlane(*mask), produced));
    if (produced) converted->pixmap.Adopt(converted->pixmap.planeCount - 1, std::move(produced));
  }
  return DLFilter::DLDrawImage(std::move(converted));
}

// The new planes have the full size, so that the target steps through them exactly as it would in any other band, but
// only the samples that it will read are written.
DLStatus DLColorConvertFilter::ConvertSamples(const DLImage& image, const PixelBox& visible, DLOwnedPixmap& converted) {
  const DLPixmapPlane& first = image.pixmap.plane[0];
  const ColorFormat format = image.pixmap.colorFormat;
  if (ComponentCount(format) != colorSpace()->componentCount() || BitsPerComponent(format) < 8) {
    return DLStatus::kComponentMismatch;
  }
  DLPixmap source = image.pixmap;
  source.planeCount = std::min(source.planeCount, PlaneCount(format));
  std::array<PoolBuffer<uint8_t>, DLPixmap::kMaxPlanes> produced;
  for (int i = 0; i < source.planeCount; ++i) {
    RETURN_IF_FAILED(DLProducePlane(context(), source.plane[i], produced[i]));
    if (!source.plane[i].data) return DLStatus::kBadArgument;
  }

  // Band renderers screen image samples themselves.
  const ColorFormat painted = target().colorFormat();
  converted.colorFormat = BitsPerComponent(painted) < 8 ? DLContoneFormat(painted) : painted;
  RETURN_IF_FAILED(
      DLPixmapInitPlanes(converted, first.width, first.height, DLRowBytes(converted.colorFormat, first.width)));
  RETURN_IF_FAILED(converted.Allocate(pool()));

  const PixelBox samples = SamplesIn(image, first, visible);
  return DLPixmapConvert(context(), {*colorSpace(), *destination_, transform_.get()}, intermediate_.get(),
                         SampleWindow(source, samples), SampleWindow(converted, samples));
}

}  // namespace

Ref<DLRenderer> DLColorConvertFilterCreate(Ref<DLRenderer> target, Ref<DLColorSpace> destination,
                                           Ref<DLColorSpace> intermediate, const PixelBox& window) {
  if (!target || !destination) return nullptr;
  return MakeRef<DLColorConvertFilter>(target->pool(), target, std::move(destination), std::move(intermediate), window);
}

}  // namespace inkcount
