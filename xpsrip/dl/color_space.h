// The display list's colour spaces: a space of the colour layer with the format in which its colours travel, and the
// conversions between two of them. The transforms themselves are the colour layer's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "xpsrip/base/color_format.h"
#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/ccm/device.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

enum class DLSpaceType : uint32_t { kSource = 1, kFixedGray = 2, kFixedHSV = 4, kBlend = 8, kOutput = 32 };

class DLColorSpace final : public RefCounted {
 public:
  DLColorSpace(DLSpaceType spaceType, ColorFormat format, RMColorSpaceId spaceId, Ref<RMColorSpace> space)
      : type(spaceType), colorFormat(format), id(spaceId), spaceRef(std::move(space)) {}

  int componentCount() const { return ComponentCount(colorFormat); }
  // Of a pixel whose components follow one another without padding, as they do in every conversion.
  int bytesPerPixel() const { return DLColorBytes(colorFormat); }

  const DLSpaceType type;
  const ColorFormat colorFormat;
  const RMColorSpaceId id;
  const Ref<RMColorSpace> spaceRef;
};

// Null without memory, for an id beyond the registered ones, and for any client but the XPS interpreter. The two
// fixed types bring their own ids.
Ref<DLColorSpace> DLColorSpaceCreate(DLContext& context, DLSpaceType type, ColorFormat format, RMColorSpaceId id,
                                     Ref<RMColorSpace> space);

// Both are given and agree in every field.
bool DLColorSpaceEqual(const DLColorSpace* a, const DLColorSpace* b);

// Replaces the held space, unless that is an equal one.
void DLColorSpaceStore(Ref<DLColorSpace>& holder, const Ref<DLColorSpace>& space);

// Gives the colour the space's id, role and component count; its values stay.
void DLColorSpaceToColorSpec(RMColorSpec& spec, const DLColorSpace& space);

struct DLSpaceRelation {
  bool same = false;         // Colours of one are colours of the other.
  bool notNarrower = false;  // A pixel of the first takes at least as many bytes as one of the second.
};
DLSpaceRelation DLColorSpacesCompatible(const DLColorSpace& a, const DLColorSpace& b);

// A pair of spaces, with the device record whose blend and output spaces stand in for those of these two types.
struct DLConversion {
  const DLColorSpace& source;
  const DLColorSpace& destination;
  const RMData* device = nullptr;

  // The conversion would only copy bytes, so a caller may as well read the source in place.
  bool IsCopy() const;
};

// Converts `count` unpadded pixels into a buffer that does not overlap them.
DLStatus DLColorConvertPixels(const DLConversion& conversion, const uint8_t* source, uint8_t* destination,
                              size_t count);

// Changes the depth alone, between 8 bits (or fewer, held in a byte) and 16.
DLStatus DLColorConvertDepth(ColorFormat from, ColorFormat to, const uint8_t* source, uint8_t* destination,
                             size_t count);

// Ramps and shadings are in 16.16 fixed point.
inline constexpr int kDLRampFractionBits = 16;

// The sample nearest to a value of a ramp.
template <class Sample = uint8_t, class Fixed>
constexpr Sample DLRampSample(Fixed value) {
  constexpr Fixed kOne = Fixed{1} << kDLRampFractionBits;
  constexpr Fixed kFullScale = std::numeric_limits<Sample>::max() * kOne;
  return static_cast<Sample>((std::clamp<Fixed>(value, 0, kFullScale) + kOne / 2) >> kDLRampFractionBits);
}

// Writes `count` pixels of the destination space for a ramp in the source space, given as one 16.16 start value and
// increment for each source component.
DLStatus DLColorConvertRamp(PMPool& pool, const DLConversion& conversion, std::span<const int64_t> start,
                            std::span<const int32_t> increment, size_t count, uint8_t* destination);

}  // namespace inkcount
