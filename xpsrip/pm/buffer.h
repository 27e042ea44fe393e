// A block of plain values in a pool, of a size fixed when it is allocated. Unlike a PoolVector it needs no pool until
// then, so it suits records that may or may not own their data.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/pm/pool.h"

namespace inkcount {

template <typename T>
class PoolBuffer {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kPMAlignment);

 public:
  PoolBuffer() = default;
  PoolBuffer(PoolBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PoolBuffer& operator=(PoolBuffer other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~PoolBuffer() { PMFree(data_); }

  // Replaces the block with an uncleared one. After a failure there is none.
  [[nodiscard]] bool Allocate(PMPool& pool, size_t size, CallSite site = CallSite::Here()) {
    return Allocate(pool, size, PMFlag::kGeneral, site);
  }

  [[nodiscard]] bool Allocate(PMPool& pool, size_t size, PMFlags flags, CallSite site = CallSite::Here()) {
    reset();
    data_ = static_cast<T*>(PMAlloc(pool, SizeProduct(size, sizeof(T)), flags, site));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }

  [[nodiscard]] bool AllocateZeroed(PMPool& pool, size_t size, CallSite site = CallSite::Here()) {
    reset();
    data_ = static_cast<T*>(PMAllocZeroed(pool, SizeProduct(size, sizeof(T)), PMFlag::kGeneral, site));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }

  // For scratch space: keeps a block that is large enough, else allocates.
  [[nodiscard]] bool EnsureSize(PMPool& pool, size_t size, CallSite site = CallSite::Here()) {
    return (data_ && size <= size_) || Allocate(pool, size, site);
  }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<T> span() const { return {data_, size_}; }
  T& operator[](size_t index) const { return data_[index]; }
  explicit operator bool() const { return data_ != nullptr; }
  void reset() { *this = {}; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace inkcount
