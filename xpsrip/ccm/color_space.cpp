/*
 * Ties a definition and an intent to one id, enters the space in its registry's ring, and compares
 * profile headers with an expected family or format.
 */
#include "xpsrip/ccm/color_space.h"

#include <utility>

#include "xpsrip/ccm/definition.h"
#include "xpsrip/ccm/registry.h"

namespace inkcount {

// The initialisers of componentCount_, serial_ and link_ read definition_ and registry_, so those
// two must stay declared before them.
RMColorSpace::RMColorSpace(Ref<RMRegistry> registry, Ref<RMDefinition> definition, RMColorSpaceId id, RMIntent intent)
    : registry_(std::move(registry)),
      definition_(std::move(definition)),
      id_(id),
      intent_(intent),
      componentCount_(ICCChannelCount(dataSpace())),
      serial_(registry_->pool().NewSerial()),
      link_(registry_->spaces, this) {}

RMColorSpace::~RMColorSpace() = default;

ICCSpace RMColorSpace::dataSpace() const { return definition_->contentId().dataSpace; }

RMStatus RMICCHeaderCheck(const RMProfileSource& source, bool& matches, RMColorSpaceId expectedId,
                          std::optional<ColorFormat> expectedFormat) {
  matches = false;
  ICCHeader header;
  RETURN_IF_FAILED(RMReadValidHeader(source, header));
  // An expectation that is not given passes; kSRGB against a CMYK header gives kOk with `matches`
  // false.
  matches = (expectedId == RMColorSpaceId::kNone || RMSpaceSignature(expectedId) == header.dataSpace) &&
            (!expectedFormat || RMFormatSignature(*expectedFormat) == header.dataSpace);
  return RMStatus::kOk;
}

}  // namespace inkcount
