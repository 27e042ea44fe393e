// The device record: everything that turns the colours of one object class into the page's colorants. The display
// list knows it as the "colour transform".
#pragma once

#include <array>
#include <span>

#include "xpsrip/base/color_format.h"
#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/environment.h"
#include "xpsrip/ccm/icc/md5.h"
#include "xpsrip/ccm/ring.h"
#include "xpsrip/ccm/selection_key.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

inline constexpr int kMaxColorants = 4;

// The objects of one table or screen kind, in the device's colorant order.
struct RMColorantObjects {
  std::array<Ref<RMColorantObject>, kMaxColorants> objects;
  MD5Digest contentId{};  // by which equal screens are shared

  bool operator==(const RMColorantObjects&) const = default;
};

// A record never changes, because recorded display lists refer to it: a context that changes binds another one.
// Contexts with equal resources share one record.
class RMData : public RefCounted {
 public:
  struct Resources {
    ColorSelectionKey key;
    RMObjectClass objectClass = RMObjectClass::kNone;
    Ref<RMColorSpace> blendSpace;
    Ref<RMColorSpace> outputSpace;
    std::array<RMColorantObjects, 4> colorants;

    RMColorantObjects& of(RMKind kind) { return colorants[RMColorantKindIndex(kind)]; }
    const RMColorantObjects& of(RMKind kind) const { return colorants[RMColorantKindIndex(kind)]; }
    bool operator==(const Resources&) const = default;
  };

  RMData(Ref<RMRegistry> registry, const Resources& resources);
  ~RMData();

  PMPool& pool() const;
  ColorFormat colorFormat() const { return colorFormat_; }
  RMObjectClass objectClass() const { return resources_.objectClass; }
  // Null when the context named none.
  const Ref<RMColorSpace>& blendSpace() const { return resources_.blendSpace; }
  const Ref<RMColorSpace>& outputSpace() const { return resources_.outputSpace; }
  const Resources& resources() const { return resources_; }
  uint64_t serial() const { return serial_; }

 private:
  Ref<RMRegistry> registry_;
  ColorFormat colorFormat_;
  Resources resources_;
  const uint64_t serial_;
  RMRing<RMData>::Link link_;
};

// How many objects of a table or screen kind a device of `format` has.
int RMColorantObjectCount(RMKind kind, ColorFormat format);

// The device's screens (none from 8 bits up) or tables; kInconsistent when a colorant lacks its object. The screens
// are the objects that the environment's factory made.
RMStatus RMGetColorantObjects(const RMData& device, RMKind kind, std::span<const Ref<RMColorantObject>>& objects);

}  // namespace inkcount
