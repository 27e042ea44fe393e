/*
 * Compares and creates the display list's colour spaces, and converts pixels and linear ramps
 * between them. Two spaces with one id need at most a change of depth, which is done here in
 * integer arithmetic; any other pair goes to RMConvPixels, with the device record supplying blend
 * and output spaces. Ramps take one of three routes: rescaling within one id, converting just the
 * two ends between basic spaces, or sampling every pixel into a pool buffer.
 */
#include "xpsrip/dl/color_space.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "xpsrip/base/checked.h"
#include "xpsrip/ccm/convert.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {
namespace {

// Sizes the fixed arrays of the ramp code, so DLColorConvertRamp has to turn away larger spaces
// before it fills any of them.
constexpr size_t kMaxRampComponents = 4;
// The quotient is exactly 257, so 255 * 257 = 65535 and full scale maps to full scale.
constexpr int kDeepPerByte = 0xFFFF / 0xFF;  // Between the full scales of the two depths.

bool IsDeep(ColorFormat format) { return BitsPerComponent(format) == 16; }

// Samples travel in byte buffers that need not be aligned for 16-bit access, hence the memcpy; the
// bytes are in the machine's order.
uint16_t LoadDeep(const uint8_t* samples, size_t index) {
  uint16_t value;
  std::memcpy(&value, samples + 2 * index, sizeof value);
  return value;
}

void StoreDeep(uint8_t* samples, size_t index, uint16_t value) {
  std::memcpy(samples + 2 * index, &value, sizeof value);
}

// The colour layer's spaces at the two ends of a conversion that has a device.
struct Endpoints {
  const RMColorSpace* source = nullptr;
  const RMColorSpace* destination = nullptr;
};

// Only blend and output destinations can be resolved, and only with a device record. A missing
// space is reported separately from a pair that is not supported.
DLStatus ResolveEndpoints(const DLConversion& conversion, Endpoints& ends) {
  const RMData* device = conversion.device;
  if (!device) return DLStatus::kConversionFailed;
  const RMColorSpace* source = conversion.source.spaceRef.get();
  if (conversion.destination.type == DLSpaceType::kBlend) {
    ends = {source, device->blendSpace().get()};
  } else if (conversion.destination.type == DLSpaceType::kOutput) {
    // A blend source stands for the device's own blend space here, whatever its spaceRef holds.
    ends = {conversion.source.type == DLSpaceType::kBlend ? device->blendSpace().get() : source,
            device->outputSpace().get()};
  } else {
    return DLStatus::kConversionFailed;
  }
  return ends.source && ends.destination ? DLStatus::kOk : DLStatus::kMissingColorSpace;
}

DLStatus FromColorLayer(RMStatus status) {
  switch (status) {
    case RMStatus::kOk: return DLStatus::kOk;
    case RMStatus::kOutOfMemory: return DLStatus::kOutOfMemory;
    case RMStatus::kBadArgument: return DLStatus::kBadArgument;
    case RMStatus::kComponentMismatch:
    case RMStatus::kUnsupportedPixels: return DLStatus::kComponentMismatch;
    case RMStatus::kSpaceNotFound: return DLStatus::kMissingColorSpace;
    default: return DLStatus::kConversionFailed;
  }
}

DLStatus DLColorTransformRun(const DLConversion& conversion, const RMInputRun& source, uint8_t* destination) {
  Endpoints ends;
  RETURN_IF_FAILED(ResolveEndpoints(conversion, ends));
  return FromColorLayer(RMConvPixels(*conversion.device, *ends.source, *ends.destination, source,
                                     {source.count, conversion.destination.colorFormat, destination}));
}

// So far out of range that no row brings a ramp back, and still safe to widen.
constexpr int64_t kFarValue = int64_t{1} << 53;

// A linear ramp in one component, in 16.16 fixed point of its space's depth.
struct Ramp {
  // In an 8-bit space the value 100.5 is stored as 100.5 * 65536 = 6586368.
  int64_t start = 0;
  int64_t increment = 0;

  int64_t At(size_t pixel) const { return start + increment * static_cast<int64_t>(pixel); }
};

using Ramps = std::array<Ramp, kMaxRampComponents>;

// The pixels are written without padding, component after component, and DLRampSample clamps and
// rounds each one. A ramp may therefore run out of range and come back within a row.
template <class Sample>
void WriteRampSamples(Ramps ramps, size_t components, size_t count, uint8_t* destination) {
  for (size_t pixel = 0; pixel < count; ++pixel) {
    for (size_t c = 0; c < components; ++c, destination += sizeof(Sample)) {
      const auto sample = DLRampSample<Sample>(ramps[c].At(pixel));
      std::memcpy(destination, &sample, sizeof sample);
    }
  }
}

void WriteRamps(const Ramps& ramps, ColorFormat format, size_t count, uint8_t* destination) {
  const auto write = IsDeep(format) ? WriteRampSamples<uint16_t> : WriteRampSamples<uint8_t>;
  write(ramps, ComponentCount(format), count, destination);
}

// Converts every `stride`th pixel of the ramps. They are sampled at 16 bits, to keep the fraction that a byte loses.
DLStatus ConvertSamples(const DLConversion& conversion, const Ramps& ramps, size_t stride, std::span<uint16_t> samples,
                        uint8_t* destination) {
  ColorFormatFields fields = FieldsOf(conversion.source.colorFormat);
  const bool deep = fields.bitsPerComponent == 16;
  const size_t components = fields.components;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Index i runs through the components of one pixel before the next. With 3 components and a
    // stride of 4, samples 0 to 2 belong to pixel 0 and samples 3 to 5 to pixel 4.
    const int64_t value = ramps[i % components].At(i / components * stride);
    // Scaling before the shift is what saves the fraction: 100.5 in 8 bits becomes 25828, where
    // shifting first would give 100 * 257 = 25700. Values outside the range saturate.
    samples[i] = SaturateCast<uint16_t>((deep ? value : value * kDeepPerByte) >> kDLRampFractionBits);
  }
  // The format must describe the 16-bit samples just written, not the depth of the source space.
  fields.bitsPerComponent = 16;
  fields.bitsPerPixel = fields.interleaved ? 16 * fields.components : 16;
  return DLColorTransformRun(conversion, {samples.size() / components, MakeColorFormat(fields), samples.data()},
                             destination);
}

// Between two basic families a ramp stays linear, so its two ends say it all.
DLStatus ConvertRampEnds(const DLConversion& conversion, const Ramps& ramps, size_t count, uint8_t* destination) {
  std::array<uint16_t, 2 * kMaxRampComponents> samples;
  std::array<uint8_t, 2 * sizeof(uint16_t) * kMaxRampComponents> ends;
  // A stride of count - 1 picks the first and last pixels. With a count of 1 the stride is 0 and
  // both samples are pixel 0; a count of 0 would wrap, so the caller excludes it.
  RETURN_IF_FAILED(ConvertSamples(conversion, ramps, count - 1,
                                  std::span(samples).first(2 * conversion.source.componentCount()), ends.data()));

  const ColorFormat format = conversion.destination.colorFormat;
  const size_t components = ComponentCount(format);
  const auto end = [&](size_t index) -> int64_t { return IsDeep(format) ? LoadDeep(ends.data(), index) : ends[index]; };
  Ramps converted;
  for (size_t c = 0; c < components; ++c) {
    // From 10 to 20 over 5 pixels, the rise is 10 * 65536 and the increment 163840, or 2.5, so
    // pixel 2 gets 15. A single pixel has no step to divide by.
    const int64_t rise = (end(components + c) - end(c)) << kDLRampFractionBits;
    converted[c] = {end(c) << kDLRampFractionBits, count > 1 ? rise / static_cast<int64_t>(count - 1) : 0};
  }
  WriteRamps(converted, format, count, destination);
  return DLStatus::kOk;
}

}  // namespace

Ref<DLColorSpace> DLColorSpaceCreate(DLContext& context, DLSpaceType type, ColorFormat format, RMColorSpaceId id,
                                     Ref<RMColorSpace> space) {
  if (context.clientKind != RMClientKind::kXPS) return nullptr;
  // The fixed types replace the id before it is checked, so whatever id the caller passed for them
  // is ignored.
  if (type == DLSpaceType::kFixedGray) {
    id = RMColorSpaceId::kBasicGray;
  } else if (type == DLSpaceType::kFixedHSV) {
    id = RMColorSpaceId::kBasicHSV;
  } else if (type != DLSpaceType::kSource && type != DLSpaceType::kBlend && type != DLSpaceType::kOutput) {
    return nullptr;
  }
  if (id > RMColorSpaceId::kLastRegistered) return nullptr;
  return MakeRef<DLColorSpace>(context.pool, type, format, id, std::move(space));
}

// Two nulls do not count as equal, and the colour layer's spaces are compared by identity, not by
// content.
bool DLColorSpaceEqual(const DLColorSpace* a, const DLColorSpace* b) {
  return a && b && a->id == b->id && a->colorFormat == b->colorFormat && a->type == b->type &&
         a->spaceRef == b->spaceRef;
}

void DLColorSpaceStore(Ref<DLColorSpace>& holder, const Ref<DLColorSpace>& space) {
  if (!DLColorSpaceEqual(holder.get(), space.get())) holder = space;
}

void DLColorSpaceToColorSpec(RMColorSpec& spec, const DLColorSpace& space) {
  spec.id = space.id;
  spec.space = space.spaceRef;
  spec.spaceType = space.type == DLSpaceType::kBlend    ? RMRole::kBlend
                   : space.type == DLSpaceType::kOutput ? RMRole::kOutput
                                                        : RMRole::kSource;
  // A dynamic space takes its component count from the pixel format; for the others the id settles
  // it.
  spec.count = RMIsDynamicColorSpace(space.id) ? space.componentCount() : RMSpaceChannelCount(space.id);
  spec.profileRef = 0;
}

DLSpaceRelation DLColorSpacesCompatible(const DLColorSpace& a, const DLColorSpace& b) {
  const bool sameModel = DLSameColorModel(a.colorFormat, b.colorFormat);
  // The type plays no part. For basic spaces the id is enough, while others must also share the
  // same colour layer object.
  return {.same = sameModel && a.id == b.id && (RMIsBasicSpace(a.id) || a.spaceRef == b.spaceRef),
          .notNarrower = a.bytesPerPixel() >= b.bytesPerPixel()};
}

bool DLConversion::IsCopy() const {
  if (source.componentCount() != destination.componentCount() ||
      source.bytesPerPixel() != destination.bytesPerPixel()) {
    return false;
  }
  Endpoints ends;
  // Equal ids settle the matter without a device. Otherwise both ends must resolve to one object,
  // and a pair that cannot be resolved is no copy.
  return source.id == destination.id || (!Failed(ResolveEndpoints(*this, ends)) && ends.source == ends.destination);
}

DLStatus DLColorConvertPixels(const DLConversion& conversion, const uint8_t* source, uint8_t* destination,
                              size_t count) {
  if (count == 0) return DLStatus::kBadPixelRun;
  const ColorFormat from = conversion.source.colorFormat;
  // This route needs no device record; the one below fails without it.
  if (conversion.source.id == conversion.destination.id) {
    return DLColorConvertDepth(from, conversion.destination.colorFormat, source, destination, count);
  }
  return DLColorTransformRun(conversion, {count, from, source}, destination);
}

DLStatus DLColorConvertDepth(ColorFormat from, ColorFormat to, const uint8_t* source, uint8_t* destination,
                             size_t count) {
  const int components = ComponentCount(from);
  if (components != ComponentCount(to) || (components != 1 && components != 3 && components != 4)) {
    return DLStatus::kBadPixelRun;
  }
  if (BytesPerComponent(from) > 2 || BytesPerComponent(to) > 2) return DLStatus::kBadPixelRun;
  const size_t samples = count * components;
  // Equal widths are copied unscaled, even if fewer than 8 bits of a byte are in use.
  if (BytesPerComponent(from) == BytesPerComponent(to)) {
    std::memcpy(destination, source, samples * BytesPerComponent(from));
  } else if (BytesPerComponent(from) == 2) {
    for (size_t i = 0; i < samples; ++i) {
      const uint16_t value = LoadDeep(source, i);
      // Divides by 257, rounding down, without a division: 65535 gives (65535 - 255) >> 8 = 255,
      // and 513 gives 511 >> 8 = 1. A byte that was widened comes back unchanged.
      destination[i] = static_cast<uint8_t>((value - (value >> 8)) >> 8);
    }
  } else {
    for (size_t i = 0; i < samples; ++i) StoreDeep(destination, i, static_cast<uint16_t>(source[i] * kDeepPerByte));
  }
  return DLStatus::kOk;
}

DLStatus DLColorConvertRamp(PMPool& pool, const DLConversion& conversion, std::span<const int64_t> start,
                            std::span<const int32_t> increment, size_t count, uint8_t* destination) {
  const DLColorSpace& from = conversion.source;
  const DLColorSpace& to = conversion.destination;
  const size_t components = from.componentCount();
  // These limits keep the two-pixel buffers of ConvertRampEnds large enough: at most 4 components
  // of 2 bytes on either side.
  if (count == 0 || components > std::min({start.size(), increment.size(), kMaxRampComponents}) ||
      to.bytesPerPixel() > static_cast<int>(sizeof(uint16_t)) * to.componentCount() ||
      to.componentCount() > static_cast<int>(kMaxRampComponents)) {
    return DLStatus::kBadPixelRun;
  }
  Ramps ramps;
  // The clamp leaves room for the later factor of 257, since 2^53 * 257 is still below 2^62.
  // Components beyond those of the source stay zero.
  for (size_t c = 0; c < components; ++c) ramps[c] = {std::clamp(start[c], -kFarValue, kFarValue), increment[c]};

  if (from.id == to.id) {
    if (from.componentCount() != to.componentCount()) return DLStatus::kBadPixelRun;
    if (IsDeep(from.colorFormat) != IsDeep(to.colorFormat)) {
      // Start and increment are scaled alike, fraction included, so the ramp stays linear: 1.5 in
      // 8 bits becomes 385.5 in 16.
      const auto scaled = [&](int64_t value) {
        return IsDeep(to.colorFormat) ? value * kDeepPerByte : value / kDeepPerByte;
      };
      for (Ramp& ramp : ramps) ramp = {scaled(ramp.start), scaled(ramp.increment)};
    }
    WriteRamps(ramps, to.colorFormat, count, destination);
    return DLStatus::kOk;
  }
  if (RMIsBasicSpace(from.id) && RMIsBasicSpace(to.id)) return ConvertRampEnds(conversion, ramps, count, destination);

  // Other spaces may bend the ramp, so each pixel is converted by itself, from one 16-bit sample
  // per component.
  PoolBuffer<uint16_t> samples;
  if (!samples.Allocate(pool, SizeProduct(count, components))) return DLStatus::kOutOfMemory;
  return ConvertSamples(conversion, ramps, 1, samples.span(), destination);
}

}  // namespace inkcount
