/*
 * Converts single colours through a route of two endpoints, and pixel runs by one of three ways.
 * RMConvPixels checks the component counts first, copies samples between equal spaces, sends
 * samples of up to 16 bits through a link cached on the output's definition, and evaluates the
 * rest pixel by pixel. RMColorRoute must be resolved before it converts. Either way, a colour that
 * needs real work ends in RMEvalTransform, in a table sampled beforehand or in that table's exact
 * counterpart.
 */
#include "xpsrip/ccm/convert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/definition.h"
#include "xpsrip/ccm/endpoint.h"
#include "xpsrip/ccm/icc/clut.h"
#include "xpsrip/ccm/link.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

RMStatus GetEndpoints(const RMColorSpace& inputSpace, const RMColorSpace& outputSpace, RMEndpoint& from,
                      RMEndpoint& to) {
  RETURN_IF_FAILED(inputSpace.definition()->GetEndpoint(ICCDirection::kToPCS, inputSpace.intent(), from));
  const RMStatus status = outputSpace.definition()->GetEndpoint(ICCDirection::kFromPCS, outputSpace.intent(), to);
  // An output profile that is one-way counts as a bad argument here, while an input without a
  // route still reports kNoRoute.
  return status == RMStatus::kNoRoute ? RMStatus::kBadArgument : status;
}

// Writes one byte for each sample, whatever the output's depth below 8 bits, and so takes no
// output deeper than that. Float input is refused even though the spaces are equal.
RMStatus PassThrough(const RMInputRun& input, const RMPixelRun& output) {
  const int inputBits = BitsPerComponent(input.format);
  if (BitsPerComponent(output.format) > 8 || (inputBits != 8 && inputBits != 16)) return RMStatus::kBadArgument;
  const size_t samples = input.count * ComponentCount(input.format);
  const auto* source = static_cast<const uint8_t*>(input.data);
  auto* target = static_cast<uint8_t*>(output.data);
  if (inputBits == 8) {
    std::copy_n(source, samples, target);
  } else {
    // Keeps the high byte and drops the low one without rounding: 0x12FF becomes 0x12. The 16-bit
    // samples need not be aligned.
    for (size_t i = 0; i < samples; ++i) target[i] = static_cast<uint8_t>(LoadUnaligned<uint16_t>(source + 2 * i) >> 8);
  }
  return RMStatus::kOk;
}

// Maps full scale to 1, so a byte of 128 gives about 0.502. Floats are taken as they are, with no
// clamp.
float LoadSample(const uint8_t* at, int bits) {
  if (bits == 8) return *at / 255.0f;
  return bits == 16 ? LoadUnaligned<uint16_t>(at) / 65535.0f : LoadUnaligned<float>(at);
}

// Depths below 8 bits still store a whole byte on the 0 to 255 scale, so the caller's buffer holds
// bytes and not packed bits.
void StoreSample(uint8_t* at, int bits, float value) {
  if (bits <= 8) {
    *at = QuantizeUnit<uint8_t>(value);
  } else if (bits == 16) {
    StoreUnaligned(at, QuantizeUnit<uint16_t>(value));
  } else {
    StoreUnaligned(at, ClampUnit(value));
  }
}

RMStatus ConvertEachPixel(const RMEndpoint& from, const RMEndpoint& to, const RMInputRun& input,
                          const RMPixelRun& output) {
  const int inputBits = BitsPerComponent(input.format), outputBits = BitsPerComponent(output.format);
  const size_t inputStep = BytesPerComponent(input.format), outputStep = BytesPerComponent(output.format);
  const size_t sourceSize = from.channels() * inputStep, targetSize = to.channels() * outputStep;
  const auto* source = static_cast<const uint8_t*>(input.data);
  auto* target = static_cast<uint8_t*>(output.data);

  ICCValues values{};
  for (size_t i = 0; i < input.count; ++i, source += sourceSize, target += targetSize) {
    // A pixel with the same bytes as its predecessor reuses `values`, which still holds the
    // previous result because the evaluation works in place. The test for the first pixel has to
    // come first, since nothing precedes it in the buffer.
    if (i == 0 || std::memcmp(source, source - sourceSize, sourceSize) != 0) {
      for (int c = 0; c < from.channels(); ++c) values[c] = LoadSample(source + c * inputStep, inputBits);
      RETURN_IF_FAILED(RMEvalTransform(from, to, values));
    }
    for (int c = 0; c < to.channels(); ++c) StoreSample(target + c * outputStep, outputBits, values[c]);
  }
  return RMStatus::kOk;
}

RMStatus ConvertByLink(PMPool& pool, const RMColorSpace& inputSpace, const RMColorSpace& outputSpace,
                       const RMInputRun& input, const RMPixelRun& output) {
  // The output's definition is not in the key because the cache belongs to it. The output depth is
  // missing too, so 8-bit and 16-bit outputs share one link; whatever else comes to influence the
  // sampling must join the key.
  const RMColorLink::Key key{inputSpace.definition()->contentId(), inputSpace.intent(), outputSpace.intent(),
                             BitsPerComponent(input.format)};
  RMLinkCache& cache = outputSpace.definition()->links();
  const RMColorLink* link = cache.Find(key);
  if (!link) {
    RMEndpoint from, to;
    RETURN_IF_FAILED(GetEndpoints(inputSpace, outputSpace, from, to));
    PoolPtr<RMColorLink> sampled;
    RETURN_IF_FAILED(RMSampleLink(pool, from, to, key, sampled));
    // Only a link that was sampled successfully gets here, so after a failure the next call
    // samples anew. The cache takes over ownership, and the pointer refers to its entry.
    link = &cache.Insert(std::move(sampled));
  }
  // Charged for every run, whether the link was found or has just been sampled.
  pool.work().Charge(cost::LinkedPixels(input.count, link->clut.inputs));
  if (!link->exact) return ClutInterpolate(input, output, link->clut);
  // The exact converter writes bytes only, so deeper outputs evaluate the endpoints directly.
  if (BitsPerComponent(output.format) > 8) {
    RMEndpoint from, to;
    RETURN_IF_FAILED(GetEndpoints(inputSpace, outputSpace, from, to));
    return ConvertEachPixel(from, to, input, output);  // as exact, if slower
  }
  link->exact->Convert(static_cast<const uint8_t*>(input.data), static_cast<uint8_t*>(output.data), input.count);
  return RMStatus::kOk;
}

}  // namespace

RMStatus RMConvColor(const RMColorSpec& input, RMColorSpec& output, RMInfo& context) {
  // Set ahead of resolving, so that the alpha is carried over even when no route is found.
  output.alpha = input.alpha;
  RMColorRoute route;
  RETURN_IF_FAILED(route.Resolve(input, output, context));
  return route.Convert(input, output);
}

RMStatus RMColorRoute::Side::Resolve(const RMColorSpec& color, RMInfo& context) {
  if (!RMIsRole(color.spaceType)) return RMStatus::kBadArgument;
  id = color.id;
  role = color.spaceType;
  if (id != RMColorSpaceId::kLab && id != RMColorSpaceId::kLinearGray) {
    RETURN_IF_FAILED(RMColorSpaceRetrieve(context, color.spaceType, space));
  }
  intent = context.intent(color.spaceType);
  return RMStatus::kOk;
}

// Compares the ICC intents, so two intents that map to the same one count as equal. Spaces are
// compared by definition, which the spaces of all intents share; if either side has no space, the
// ids decide.
bool RMColorRoute::Side::SameAs(const Side& other) const {
  if (RMIntentToICC(intent) != RMIntentToICC(other.intent)) return false;
  return space && other.space ? space->definition() == other.space->definition() : id == other.id;
}

RMStatus RMColorRoute::Side::GetEndpoint(ICCDirection direction, RMEndpoint& endpoint) const {
  // Without a space the id must name a formula, or the result is kNoRoute.
  return space ? space->definition()->GetEndpoint(direction, intent, endpoint) : RMEndpointFromId(id, endpoint);
}

// Resolving again would find the same space (or none, for Lab and linear gray) and the same intent.
bool RMColorRoute::Side::BindsAlike(const RMInfo& context) const {
  return context.intent(role) == intent && (!space || context.space(role) == space);
}

RMStatus RMColorRoute::Resolve(const RMColorSpec& input, const RMColorSpec& output, RMInfo& context) {
  RETURN_IF_FAILED(source_.Resolve(input, context));
  RETURN_IF_FAILED(target_.Resolve(output, context));
  copies_ = source_.SameAs(target_);
  // Equal sides have to leave here: RMEvalTransform refuses a formula to itself, so sRGB to sRGB
  // would otherwise fail with kBadArgument. The endpoints stay unset, and Convert must test
  // `copies_` before using them.
  if (copies_) return RMStatus::kOk;
  RETURN_IF_FAILED(source_.GetEndpoint(ICCDirection::kToPCS, from_));
  return target_.GetEndpoint(ICCDirection::kFromPCS, to_);
}

RMStatus RMColorRoute::Convert(const RMColorSpec& input, RMColorSpec& output) const {
  output.alpha = input.alpha;
  if (copies_) {
    if (input.count != output.count) return RMStatus::kComponentMismatch;
    output.components = input.components;
    return RMStatus::kOk;
  }
  // The evaluation overwrites its argument, so it works on a copy of the input's components.
  ICCValues values = input.components;
  RETURN_IF_FAILED(RMEvalTransform(from_, to_, values));
  // Components past the output's channel count keep what they held.
  std::copy_n(values.begin(), to_.channels(), output.components.begin());
  return RMStatus::kOk;
}

RMStatus RMConvPixels(const RMData& device, const RMColorSpace& inputSpace, const RMColorSpace& outputSpace,
                      const RMInputRun& input, const RMPixelRun& output) {
  if (ComponentCount(input.format) != inputSpace.componentCount() ||
      ComponentCount(output.format) != outputSpace.componentCount()) {
    return RMStatus::kComponentMismatch;
  }
  // Content ids are compared rather than definitions, so two definitions of the same content also
  // copy.
  if (inputSpace.definition()->contentId() == outputSpace.definition()->contentId() &&
      inputSpace.intent() == outputSpace.intent()) {
    return PassThrough(input, output);
  }

  // Unsigned because std::has_single_bit accepts no signed type. Inputs of 8, 16 and 32 bits pass,
  // and outputs of any power of two up to 32; 12 bits, for example, is refused.
  const unsigned inputBits = BitsPerComponent(input.format), outputBits = BitsPerComponent(output.format);
  if (!std::has_single_bit(inputBits) || inputBits < 8 || inputBits > 32 || !std::has_single_bit(outputBits) ||
      outputBits > 32) {
    return RMStatus::kUnsupportedPixels;
  }
  // A single pixel takes the link as a run does, so that a colour has one answer however many pixels it comes with.
  // Without the memory for a link the call fails for the same reason.
  if (input.count > 0 && inputBits <= 16 && outputBits <= 16) {
    return ConvertByLink(device.pool(), inputSpace, outputSpace, input, output);
  }
  // Runs with 32-bit samples on either side come here, and so do empty ones, which need no link.
  // An empty run still reports a missing route, but charges and writes nothing.
  RMEndpoint from, to;
  RETURN_IF_FAILED(GetEndpoints(inputSpace, outputSpace, from, to));
  device.pool().work().Charge(input.count * cost::kColor);
  return ConvertEachPixel(from, to, input, output);
}

}  // namespace inkcount
