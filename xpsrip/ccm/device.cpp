/*
 * Builds the device record, which takes its page format, serial and place in the ring of devices
 * from the registry, and hands out the record's screens or tables as a view into its own storage.
 */
#include "xpsrip/ccm/device.h"

#include <algorithm>
#include <utility>

#include "xpsrip/ccm/registry.h"

namespace inkcount {

// The argument is moved away first, so the later initializers read `registry_`, which must stay
// declared ahead of them.
RMData::RMData(Ref<RMRegistry> registry, const Resources& resources)
    : registry_(std::move(registry)),
      colorFormat_(registry_->environment().pageFormat),
      resources_(resources),
      serial_(registry_->pool().NewSerial()),
      link_(registry_->devices, this) {}

RMData::~RMData() = default;

PMPool& RMData::pool() const { return registry_->pool(); }

int RMColorantObjectCount(RMKind kind, ColorFormat format) {
  if (kind == RMKind::kScreens) return BitsPerComponent(format) < 8 ? ComponentCount(format) : 0;
  return kind == RMKind::kColorantTable ? ComponentCount(format) : 1;
}

RMStatus RMGetColorantObjects(const RMData& device, RMKind kind, std::span<const Ref<RMColorantObject>>& objects) {
  objects = {};
  if (!RMIsColorantKind(kind)) return RMStatus::kBadArgument;
  const int count = RMColorantObjectCount(kind, device.colorFormat());
  // Must precede first(), which may not ask for more than the array holds.
  if (count > kMaxColorants) return RMStatus::kInconsistent;
  const auto held = std::span(device.resources().of(kind).objects).first(count);
  if (std::find(held.begin(), held.end(), nullptr) != held.end()) return RMStatus::kInconsistent;
  objects = held;
  return RMStatus::kOk;
}

}  // namespace inkcount
