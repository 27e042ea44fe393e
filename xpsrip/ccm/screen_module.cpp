// The module that serves the halftone screens of a device below 8 bits per colorant.
#include <algorithm>
#include <span>
#include <variant>

#include "xpsrip/base/checked.h"
#include "xpsrip/ccm/config.h"
#include "xpsrip/ccm/icc/md5.h"
#include "xpsrip/ccm/module.h"
#include "xpsrip/ccm/registry.h"

namespace inkcount {
namespace {

using Screen = RMScreenSet::Screen;

// Whether the entry holds all the thresholds that a device of that depth reads.
bool Suits(const Screen& entry, int bits) {
  if (bits != 1 && bits != 2 && bits != 4) return false;
  // One threshold per position serves any accepted depth, as ColorScreenCreate adds a level map
  // where needed; several thresholds must match the depth exactly.
  if (entry.thresholdBits != 1 && entry.thresholdBits != bits) return false;
  // A 16 by 16 screen with thresholdBits 2 has 3 thresholds per position, so it needs exactly 768.
  // A width or height of zero gives 0 and is refused.
  const size_t size = SizeProduct(entry.width, entry.height, (1 << entry.thresholdBits) - 1);
  return size != 0 && entry.thresholds.size() == size;
}

MD5Digest ContentId(std::span<const Screen> entries) {
  MD5 md5;
  for (const Screen& entry : entries) md5.Update(entry.thresholds);
  return md5.Finish();
}

Ref<RMColorantObject> ColorScreenCreate(const RMEnvironment& environment, const Screen& entry) {
  RMScreenSpec spec{.width = entry.width,
                    .height = entry.height,
                    .bits = BitsPerComponent(environment.pageFormat),
                    .thresholds = entry.thresholds};
  if (entry.thresholdBits > 1) {
    spec.kind = RMScreenSpec::Kind::kLevels;
  } else if (spec.bits > 1) {
    spec.kind = RMScreenSpec::Kind::kMapped;
    // Suits has let through only 1, 2 and 4 bits, so what is not 2 here is 4.
    spec.levelMap = spec.bits == 2 ? kColorRenderingConfig.levelMap2 : kColorRenderingConfig.levelMap4;
  }
  return environment.makeScreen(*environment.pool, spec);
}

class ScreenModule final : public RMModule {
 public:
  bool CanSupply(const RMInfo& context, RMKind kind) const override {
    // The first object stands for the whole set, which holds because Install binds a set only once
    // each colorant has its screen.
    return RMColorantObjectCount(kind, context.registry().environment().pageFormat) > 0 &&
           !context.colorantObjects(kind).objects[0];
  }

  bool Check(const RMRequest& request) const override {
    const auto* set = std::get_if<RMScreenSet>(&request.answer);
    const int colorants = ComponentCount(request.colorFormat);
    // The bound on colorants comes first, as it keeps the range below inside the array of screens.
    // An answer of another type leaves set null and is refused.
    return set && colorants <= kMaxColorants &&
           std::all_of(set->screens.begin(), set->screens.begin() + colorants,
                       [&](const Screen& entry) { return Suits(entry, BitsPerComponent(request.colorFormat)); });
  }

  RMStatus Install(RMInfo& context, const RMRequest& request) const override {
    const RMEnvironment& environment = context.registry().environment();
    if (!environment.makeScreen) return RMStatus::kModuleRefused;
    // Relies on Check having passed: the pointer is not tested again, nor is the number of
    // colorants.
    const auto& set = *std::get_if<RMScreenSet>(&request.answer);
    const auto entries = std::span(set.screens).first(ComponentCount(request.colorFormat));

    // Shared screens share their tiles too.
    RMColorantObjects screens{.contentId = ContentId(entries)};
    const RMData* sibling = context.registry().devices.Find(
        [&](const RMData& device) { return device.resources().of(request.kind).contentId == screens.contentId; });
    if (sibling) screens = sibling->resources().of(request.kind);
    for (size_t i = 0; i < entries.size(); ++i) {
      // Only places that a sibling left empty get a new screen. A failure returns before Bind, so
      // the context never receives a partial set.
      if (!screens.objects[i]) screens.objects[i] = ColorScreenCreate(environment, entries[i]);
      if (!screens.objects[i]) return RMStatus::kOutOfMemory;
    }
    context.Bind(request.kind, screens);
    return RMStatus::kOk;
  }
};

constexpr ScreenModule kScreenModule;

}  // namespace

const RMModule& RMScreenModule() { return kScreenModule; }

}  // namespace inkcount
