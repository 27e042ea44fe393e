// Ownership of objects in a pool: PoolPtr<T> for one owner, Ref<T> for several.
//
// The count lives in the object, so a Ref is one pointer and can be made again from a plain one. It is not atomic: a
// job and all its objects belong to one thread at a time.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "xpsrip/pm/pool.h"

namespace inkcount {

struct PoolDelete {
  template <typename T>
  void operator()(T* object) const {
    const void* block = object;
    // A base need not lie at the start of its block. This one cast needs no RTTI.
    if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<const void*>(object);
    std::destroy_at(object);
    PMFree(const_cast<void*>(block));
  }
};

template <typename T>
using PoolPtr = std::unique_ptr<T, PoolDelete>;

// Base of everything that a Ref can hold. Such objects are made by MakeRef. One that lives on the stack or inside
// another may be lent to a Ref all the same: nobody gives up its first reference, so no Ref ever destroys it.
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  // 1 tells a cache that nobody else is using the object.
  int32_t refCount() const { return refCount_; }

 protected:
  RefCounted() = default;

 private:
  template <typename T>
  friend class Ref;

  void Retain() const { ++refCount_; }
  void Release() const {
    if (--refCount_ == 0) Destroy();
  }
  void Destroy() const;

  mutable int32_t refCount_ = 1;
};

// One counted reference, or null. Passing it by value hands the reference over.
template <typename T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}
  // A further reference to an object that already has an owner.
  explicit Ref(T* object) : object_(object) {
    if (object_) object_->RefCounted::Retain();
  }

  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

  template <typename U>
  requires std::convertible_to<U*, T*> Ref(Ref<U> other) : object_(std::exchange(other.object_, nullptr)) {}

  // By value, so that `node = node->parent` reads the parent before the node can go.
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  ~Ref() {
    if (object_) object_->RefCounted::Release();
  }

  // Takes over the first reference of a new object.
  static Ref Adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { *this = nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.object_ == b.object_; }
  friend bool operator==(const Ref& a, const T* b) { return a.object_ == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a.object_; }

 private:
  template <typename U>
  friend class Ref;

  T* object_ = nullptr;
};

// For a caller that has checked the object's kind.
template <typename Derived, typename Base>
Ref<Derived> StaticRefCast(const Ref<Base>& ref) {
  return Ref<Derived>(static_cast<Derived*>(ref.get()));
}

// A pool together with the call site, which cannot be a defaulted argument behind a parameter pack.
struct PMPlace {
  PMPlace(PMPool& inPool, PMFlags inFlags = {}, CallSite inSite = CallSite::Here())
      : pool(inPool), flags(inFlags), site(inSite) {}

  PMPool& pool;
  PMFlags flags;
  CallSite site;
};

// Null when memory runs out; the arguments are then left untouched.
template <typename T, typename... Args>
[[nodiscard]] PoolPtr<T> MakePooled(PMPlace place, Args&&... args) {
  static_assert(alignof(T) <= kPMAlignment);
  void* block = PMAlloc(place.pool, sizeof(T), place.flags, place.site);
  return PoolPtr<T>(block ? ::new (block) T(std::forward<Args>(args)...) : nullptr);
}

template <typename T, typename... Args>
[[nodiscard]] Ref<T> MakeRef(PMPlace place, Args&&... args) {
  return Ref<T>::Adopt(MakePooled<T>(place, std::forward<Args>(args)...).release());
}

}  // namespace inkcount
