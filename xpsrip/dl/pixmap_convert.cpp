// On a colour page nearly every conversion is from sRGB to sRGB. Those are recognised once, before the first row, and
// the rows then go from the source straight into the output planes.
#include "xpsrip/dl/pixmap_convert.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/drawing_state.h"
#include "xpsrip/dl/pixel_row.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {
namespace {

constexpr int kMaxOutputPlanes = 4;

// Pixels whose components follow one another, `stride` bytes from one pixel to the next.
struct PixelRow {
  const uint8_t* data = nullptr;
  int stride = 0;
};

// Hands out the rows of a source.
class SourceRows {
 public:
  SourceRows(const DLPixmap& source, const DLColorSpace& space)
      : source_(source),
        pixelBytes_(space.bytesPerPixel()),
        planar_(PlaneCount(source.colorFormat) > 1),
        stride_(std::max(DLSampleBits(source.colorFormat) / 8, pixelBytes_)) {}

  // With `packed`, rows come without padding between their pixels, as a conversion needs them.
  DLStatus Prepare(PMPool& pool, int32_t width, int32_t height, bool packed) {
    const int planes = planar_ ? PlaneCount(source_.colorFormat) : 1;
    if (source_.planeCount < planes || pixelBytes_ % planes != 0) return DLStatus::kComponentMismatch;
    for (const DLPixmapPlane& plane : source_.planes().first(planes)) {
      const int64_t needed = int64_t{width} * (planar_ ? pixelBytes_ / planes : stride_);
      if (!plane.data || plane.height < height || plane.rowBytes < needed) return DLStatus::kComponentMismatch;
    }
    width_ = width;
    if (!planar_ && (!packed || stride_ == pixelBytes_)) return DLStatus::kOk;
    return packed_.Allocate(pool, SizeProduct(width, pixelBytes_)) ? DLStatus::kOk : DLStatus::kOutOfMemory;
  }

  PixelRow Row(int32_t y) const {
    if (!packed_) return {source_.plane[0].row(y), stride_};
    const int planes = planar_ ? PlaneCount(source_.colorFormat) : 1;
    const int bytes = pixelBytes_ / planes;
    for (int p = 0; p < planes; ++p) {
      DLCopyStrided(source_.plane[p].row(y), planar_ ? bytes : stride_, packed_.data() + p * bytes, pixelBytes_, bytes,
                    width_);
    }
    return {packed_.data(), pixelBytes_};
  }

 private:
  const DLPixmap& source_;
  const int pixelBytes_;
  const bool planar_;
  const int stride_;
  int32_t width_ = 0;
  PoolBuffer<uint8_t> packed_;
};

// The level cache of each component's screen.
struct Screening {
  DLScreenSet screens;
  std::array<const DLScreenLevelCache*, DLScreenSet::kMaxScreens> caches{};

  DLStatus Prepare(const RMData* device, const DLScreenSet& fallback, ColorFormat format) {
    if (BitsPerComponent(format) >= 8) return DLStatus::kOk;
    if (device) RETURN_IF_FAILED(DLScreensOfTransform(*device, screens));
    if (screens.count == 0) screens = fallback;
    for (int i = 0; i < screens.count; ++i) {
      if (!screens.screen[i]) return DLStatus::kNoScreens;
      if (!(caches[i] = screens.screen[i]->GetCache(format))) return DLStatus::kOutOfMemory;
    }
    return DLStatus::kOk;
  }
};

// Spreads converted pixels over the output planes.
class OutputPlanes {
 public:
  OutputPlanes(const DLPixmap& output, const DLColorSpace& space) : output_(output), space_(space) {}

  int32_t width() const { return planes_[0]->width; }
  int32_t height() const { return planes_[0]->height; }
  bool screened() const { return BitsPerComponent(output_.colorFormat) < 8; }

  // `onInvalidId` is the answer for a plane that no component feeds.
  DLStatus Prepare(DLStatus onInvalidId) {
    for (const DLPixmapPlane& plane : output_.planes()) {
      if (plane.id == DLPlaneId::kMask) continue;
      if (count_ == kMaxOutputPlanes || plane.width < 1 || plane.height < 1 || plane.rowBytes < 1) {
        return DLStatus::kFatal;
      }
      const std::optional<int> component = FirstComponent(plane.id);
      if (!component) {
        std::printf("invalid plane ID: %d\n", ToNumber(plane.id));
        return onInvalidId;
      }
      planes_[count_] = &plane;
      components_[count_++] = *component;
    }
    return count_ > 0 && BytesPerComponent(space_.colorFormat) == 1 ? DLStatus::kOk : DLStatus::kFatal;
  }

  // Writes pixels x to x + count - 1 of row y; `pixels` begins at the first of them.
  void Write(PixelRow pixels, int32_t x, int32_t y, int32_t count, const Screening& screening) const {
    const int bits = DLSampleBits(output_.colorFormat);
    for (int p = 0; p < count_; ++p) {
      const DLPixmapPlane& plane = *planes_[p];
      const uint8_t* samples = pixels.data + components_[p];
      if (screened()) {
        if (screening.screens.count == 0) return;
        screening.caches[components_[p] % screening.screens.count]->Span(
            samples, plane.wordRow(y) + int64_t{x} * bits / 32, output_.x + x, output_.y + y, count, {pixels.stride});
        continue;
      }
      uint8_t* destination = plane.row(y) + ptrdiff_t{x} * (bits / 8);
      if (plane.id == DLPlaneId::kRgb) {
        DLReverseRgb(samples, pixels.stride, destination, bits / 8, count);
      } else {
        DLCopyStrided(samples, pixels.stride, destination, bits / 8, bits / 8, count);
      }
    }
  }

 private:
  std::optional<int> FirstComponent(DLPlaneId id) const {
    const int count = space_.componentCount();
    const int bytes = DLSampleBits(output_.colorFormat) / 8;
    const auto single = [&](int index) { return index < count && bytes <= 1 ? std::optional(index) : std::nullopt; };
    switch (id) {
      case DLPlaneId::kGray:
      case DLPlaneId::kBlack: return single(count - 1);
      case DLPlaneId::kRed:
      case DLPlaneId::kCyan:
      case DLPlaneId::kAlpha: return single(0);
      case DLPlaneId::kGreen:
      case DLPlaneId::kMagenta: return single(1);
      case DLPlaneId::kBlue:
      case DLPlaneId::kYellow: return single(2);
      case DLPlaneId::kRgb: return count >= 3 && (bytes == 3 || bytes == 4) ? std::optional(0) : std::nullopt;
      case DLPlaneId::kCmyk: return count == 4 && bytes == 4 ? std::optional(0) : std::nullopt;
      default: return std::nullopt;
    }
  }

  const DLPixmap& output_;
  const DLColorSpace& space_;
  int count_ = 0;
  std::array<const DLPixmapPlane*, kMaxOutputPlanes> planes_{};
  std::array<int, kMaxOutputPlanes> components_{};
};

// One conversion, with room for a row of its results.
class RowConverter {
 public:
  explicit RowConverter(const DLConversion& conversion) : conversion_(conversion), isCopy_(conversion.IsCopy()) {}

  bool isCopy() const { return isCopy_; }

  DLStatus Convert(PMPool& pool, PixelRow& pixels, int32_t count) {
    if (isCopy_) return DLStatus::kOk;
    const int stride = conversion_.destination.bytesPerPixel();
    if (!row_.EnsureSize(pool, SizeProduct(count, stride))) return DLStatus::kOutOfMemory;
    RETURN_IF_FAILED(DLColorConvertPixels(conversion_, pixels.data, row_.data(), count));
    pixels = {row_.data(), stride};
    return DLStatus::kOk;
  }

  // For the untagged pixels, which are all paper: a run of the pixel converted last is not converted again.
  DLStatus ConvertPaper(PMPool& pool, PixelRow& pixels, int32_t count) {
    if (isCopy_) return DLStatus::kOk;
    const size_t stride = pixels.stride;
    if (stride > paper_.size() || std::memcmp(pixels.data, pixels.data + stride, (count - 1) * stride) != 0) {
      hasPaper_ = false;
      return Convert(pool, pixels, count);
    }
    if (!hasPaper_ || std::memcmp(pixels.data, paper_.data(), stride) != 0) {
      std::memcpy(paper_.data(), pixels.data, stride);
      hasPaper_ = false;
      RETURN_IF_FAILED(Convert(pool, pixels, 1));
      hasPaper_ = true;
    }
    pixels = {row_.data(), 0};
    return DLStatus::kOk;
  }

 private:
  const DLConversion conversion_;
  const bool isCopy_;
  PoolBuffer<uint8_t> row_;
  bool hasPaper_ = false;  // row_ begins with the conversion of paper_.
  DLColor paper_{};
};

// The end of the run of equal tags that begins at x, found a word at a time.
int32_t TagRunEnd(const uint32_t* row, int32_t x, int32_t width) {
  const uint32_t same = DLTagWord(DLTagPixelGet(row, x));
  int32_t word = x >> 4;
  uint32_t different = (row[word] ^ same) & (~0u >> 2 * (x & 15));
  while (different == 0 && ++word <= (width - 1) >> 4) different = row[word] ^ same;
  return different == 0 ? width : std::min(width, word * 16 + std::countl_zero(different) / 2);
}

// The first record of the tag's own kinds, or failing that one for graphics, text or images.
const RMData* DeviceForTag(const DLClassTransforms& devices, DLObjectTag tag) {
  for (const DLObjectTag candidate : {tag, DLObjectTag::kGraphics, DLObjectTag::kText, DLObjectTag::kImage}) {
    for (const Ref<RMData>& device : devices) {
      if (device && DLTagForKind(device->objectClass()) == candidate) return device.get();
    }
  }
  return nullptr;
}

// The conversion and the screens of each tag.
class TagConversions {
 public:
  bool allCopies() const { return allCopies_; }

  DLStatus Prepare(const DLColorSpace& sourceSpace, const DLColorSpace& outputSpace, const DLClassTransforms& devices,
                   ColorFormat outputFormat) {
    for (int tag = 0; tag < kTagCount; ++tag) {
      const RMData* device = DeviceForTag(devices, static_cast<DLObjectTag>(tag));
      RETURN_IF_FAILED(screenings_[tag].Prepare(device, {}, outputFormat));
      allCopies_ &= converters_[tag].emplace(DLConversion{sourceSpace, outputSpace, device}).isCopy();
    }
    return DLStatus::kOk;
  }

  // Converts row y into the planes a run of equal tags at a time, or all at once where the tags make no difference.
  DLStatus WriteRow(PMPool& pool, PixelRow row, const uint32_t* tagRow, int32_t y, const OutputPlanes& planes) {
    const bool tagsMatter = !allCopies_ || planes.screened();
    for (int32_t x = 0, end = 0; x < planes.width(); x = end) {
      end = tagsMatter ? TagRunEnd(tagRow, x, planes.width()) : planes.width();
      RETURN_IF_FAILED(WriteRun(pool, DLTagPixelGet(tagRow, x), {row.data + ptrdiff_t{x} * row.stride, row.stride}, x,
                                y, end - x, planes));
    }
    return DLStatus::kOk;
  }

 private:
  static constexpr int kTagCount = 4;

  // Converts `count` pixels of one tag, from pixel x of row y on, into the planes.
  DLStatus WriteRun(PMPool& pool, DLObjectTag tag, PixelRow pixels, int32_t x, int32_t y, int32_t count,
                    const OutputPlanes& planes) {
    RowConverter& converter = *converters_[ToNumber(tag)];
    RETURN_IF_FAILED(tag == DLObjectTag::kNone ? converter.ConvertPaper(pool, pixels, count)
                                               : converter.Convert(pool, pixels, count));
    planes.Write(pixels, x, y, count, screenings_[ToNumber(tag)]);
    return DLStatus::kOk;
  }

  std::array<std::optional<RowConverter>, kTagCount> converters_;
  std::array<Screening, kTagCount> screenings_;
  bool allCopies_ = true;
};

}  // namespace

DLStatus DLPixmapConvert(DLContext& context, const DLConversion& conversion, const DLColorSpace* intermediate,
                         const DLPixmap& source, const DLPixmap& output, const DLScreenSet& screens) {
  Screening screening;
  RETURN_IF_FAILED(screening.Prepare(conversion.device, screens, output.colorFormat));
  OutputPlanes planes(output, conversion.destination);
  RETURN_IF_FAILED(planes.Prepare(DLStatus::kNotImplemented));

  const DLColorSpace& middle = intermediate ? *intermediate : conversion.source;
  RowConverter first({conversion.source, middle, conversion.device});
  RowConverter second({middle, conversion.destination, conversion.device});
  SourceRows rows(source, conversion.source);
  RETURN_IF_FAILED(rows.Prepare(context.pool, planes.width(), planes.height(), !first.isCopy() || !second.isCopy()));

  for (int32_t y = 0; y < planes.height(); ++y) {
    PixelRow pixels = rows.Row(y);
    RETURN_IF_FAILED(first.Convert(context.pool, pixels, planes.width()));
    RETURN_IF_FAILED(second.Convert(context.pool, pixels, planes.width()));
    planes.Write(pixels, 0, y, planes.width(), screening);
  }
  return DLStatus::kOk;
}

DLStatus DLPixmapConvertTagged(DLContext& context, const DLColorSpace& sourceSpace, const DLColorSpace& outputSpace,
                               const DLClassTransforms& devices, const DLPixmap& source, const DLPixmap& output,
                               const DLPixmap& tags) {
  OutputPlanes planes(output, outputSpace);
  RETURN_IF_FAILED(planes.Prepare(DLStatus::kFatal));
  if (tags.planeCount != 1 || tags.width < planes.width() || tags.height < planes.height()) {
    return DLStatus::kBadArgument;
  }

  TagConversions conversions;
  RETURN_IF_FAILED(conversions.Prepare(sourceSpace, outputSpace, devices, output.colorFormat));
  SourceRows rows(source, sourceSpace);
  RETURN_IF_FAILED(rows.Prepare(context.pool, planes.width(), planes.height(), !conversions.allCopies()));

  for (int32_t y = 0; y < planes.height(); ++y) {
    RETURN_IF_FAILED(conversions.WriteRow(context.pool, rows.Row(y), tags.plane[0].wordRow(y), y, planes));
  }
  return DLStatus::kOk;
}

}  // namespace inkcount
