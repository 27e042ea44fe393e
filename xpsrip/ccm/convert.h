// Conversion of single colours and of pixel runs.
#pragma once

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/ccm/device.h"
#include "xpsrip/ccm/endpoint.h"
#include "xpsrip/ccm/pixel_run.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

// Converts between the spaces that the context binds to the two colours' roles (Lab and linear gray need no binding).
// `output` brings its id, role and count, see RMColorSpecSet, and receives the alpha and the components.
RMStatus RMConvColor(const RMColorSpec& input, RMColorSpec& output, RMInfo& context);

// The way of RMConvColor from the spaces of one pair of colours, found once for many colours that share their ids,
// roles and counts: it holds the spaces that it found, and Convert gives what RMConvColor would, bit for bit, while the
// context still binds them (BindsAlike).
class RMColorRoute {
 public:
  RMStatus Resolve(const RMColorSpec& input, const RMColorSpec& output, RMInfo& context);
  bool BindsAlike(const RMInfo& context) const { return source_.BindsAlike(context) && target_.BindsAlike(context); }
  RMStatus Convert(const RMColorSpec& input, RMColorSpec& output) const;
  // Whether the two found the same spaces and intents for the same ids and roles, so that each converts a colour as
  // the other does.
  bool SameWay(const RMColorRoute& other) const {
    return source_.Matches(other.source_) && target_.Matches(other.target_);
  }

 private:
  struct Side {
    RMStatus Resolve(const RMColorSpec& color, RMInfo& context);
    bool SameAs(const Side& other) const;
    RMStatus GetEndpoint(ICCDirection direction, RMEndpoint& endpoint) const;
    bool BindsAlike(const RMInfo& context) const;
    bool Matches(const Side& other) const {
      return id == other.id && role == other.role && space == other.space && intent == other.intent;
    }

    RMColorSpaceId id = RMColorSpaceId::kNone;
    RMRole role = RMRole::kNone;
    Ref<RMColorSpace> space;
    RMIntent intent = RMIntent::kNone;
  };

  Side source_, target_;
  bool copies_ = false;
  RMEndpoint from_, to_;  // unless it copies
};

// Converts all pixels of `input` into `output`, which has room for as many and does not overlap it. Each run must
// have the component count of its space. Between equal spaces the samples are copied. Otherwise samples of up to 16
// bits go through a table that is sampled once for each pair of spaces and then cached, a single pixel as well as a
// run, so that a colour has one answer however many pixels it comes with. The table of a one-component space has a
// node for every byte, so a gray comes out exact. One of three or four components interpolates entries of 1/256 of a
// level: most colours come out exact or within a level, a few further where the conversion bends sharply, as where it
// clips to the output's gamut. Bytes of three components that reach a gray output through a curve for each and a
// matrix, as scRGB and profiles of curves and colorants do, skip the table and come out exact. Floats are converted one
// by one, exactly.
RMStatus RMConvPixels(const RMData& device, const RMColorSpace& inputSpace, const RMColorSpace& outputSpace,
                      const RMInputRun& input, const RMPixelRun& output);

}  // namespace inkcount
