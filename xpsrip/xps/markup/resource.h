// The base of every object that an element creates and hands to its parent.
#pragma once

#include <cstdint>
#include <string_view>

#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/string.h"

namespace inkcount {

enum class XPSResourceType : uint8_t { kBrush, kDrawable, kTransform, kGeometry, kDictionary };

// Exactly one class derives from this for each type, and names it in `static constexpr XPSResourceType kType`.
class XPSResource : public RefCounted {
 public:
  XPSResourceType type() const { return type_; }

  // The x:Key under which a resource dictionary holds the object; empty for none.
  const PoolString& key() const { return key_; }
  [[nodiscard]] bool SetKey(std::string_view key) { return key_.Assign(key); }

 protected:
  XPSResource(PMPool& pool, XPSResourceType type) : type_(type), key_(pool) {}

 private:
  XPSResourceType type_;
  PoolString key_;
};

// `resource` as a T, or null when it is null or of another type.
template <typename T>
Ref<T> XPSResourceCast(const Ref<XPSResource>& resource) {
  return resource && resource->type() == T::kType ? StaticRefCast<T>(resource) : nullptr;
}

}  // namespace inkcount
