// A growable array in a pool. What can allocate has a capital letter and answers false when memory runs out, leaving
// the array as it was; the rest is spelt as in std::vector. It cannot be copied, since a copy could fail: use Assign.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/pm/pool.h"

namespace inkcount {

// The first size_ elements are constructed and the room from there to capacity_ is raw memory.
// data_ is null exactly while capacity_ is 0.
template <typename T>
class PoolVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  explicit PoolVector(PMPool& pool, PMFlags flags = {}) : pool_(&pool), flags_(flags) {}

  // The new array starts empty with the other's pool and flags, then swaps. The other is left
  // empty but usable, still tied to its pool.
  PoolVector(PoolVector&& other) noexcept : pool_(other.pool_), flags_(other.flags_) { swap(other); }
  PoolVector& operator=(PoolVector&& other) noexcept {
    // The temporary leaves with this array's old elements and destroys them. Pool and flags come
    // over with the elements, and moving an array to itself keeps its contents.
    PoolVector(std::move(other)).swap(*this);
    return *this;
  }

  ~PoolVector() {
    clear();
    PMFree(data_);
  }

  PMPool& pool() const { return *pool_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  const T* begin() const { return data_; }
  T* end() { return data_ + size_; }
  const T* end() const { return data_ + size_; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

  T& operator[](size_t index) {
    assert(index < size_);
    return data_[index];
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return data_[index];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  // Room for exactly this many elements, unless there is more already.
  [[nodiscard]] bool Reserve(size_t capacity, CallSite site = CallSite::Here()) {
    return capacity <= capacity_ || Reallocate(capacity, site);
  }

  // Room for this many further elements, growing geometrically.
  [[nodiscard]] bool ReserveMore(size_t count, CallSite site = CallSite::Here()) {
    // Compared by subtraction, which cannot wrap because size_ never exceeds capacity_; size_ +
    // count could.
    return count <= capacity_ - size_ || Grow(count, site);
  }

  // Gives back the room beyond the last element.
  [[nodiscard]] bool ShrinkToFit(CallSite site = CallSite::Here()) {
    // An empty array must not reach Reallocate: for size 0 PMReallocRetry frees the block and
    // returns null, which would be taken for a failure and leave data_ dangling.
    if (empty()) reset();
    return size_ == capacity_ || Reallocate(size_, site);
  }

  // New elements are value-initialised: numbers are 0.
  [[nodiscard]] bool Resize(size_t size, CallSite site = CallSite::Here()) {
    // Shrinking happens in here and cannot fail, as no room is then needed.
    if (!MakeRoomFor(size, site)) return false;
    if (size > size_) std::uninitialized_value_construct(end(), data_ + size);
    size_ = size;
    return true;
  }

  // For buffers that are about to be overwritten.
  [[nodiscard]] bool ResizeUninitialized(size_t size, CallSite site = CallSite::Here()) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!MakeRoomFor(size, site)) return false;
    size_ = size;
    return true;
  }

  // The value is a copy of its own, so an element of this same array may be pushed even if the
  // block moves.
  [[nodiscard]] bool Push(T value, CallSite site = CallSite::Here()) {
    if (!ReserveMore(1, site)) return false;
    pushReserved(std::move(value));
    return true;
  }

  [[nodiscard]] bool Insert(size_t index, T value, CallSite site = CallSite::Here()) {
    if (!Push(std::move(value), site)) return false;
    // The new element is rotated from the end into place: x inserted at 1 into a b c gives a b c
    // x, then a x b c. An index equal to the old size leaves it last.
    std::rotate(begin() + index, end() - 1, end());
    return true;
  }

  // In Append and Assign the values must not lie in this array.
  [[nodiscard]] bool Append(std::span<const T> values, CallSite site = CallSite::Here()) {
    if (!ReserveMore(values.size(), site)) return false;
    std::uninitialized_copy(values.begin(), values.end(), end());
    size_ += values.size();
    return true;
  }

  [[nodiscard]] bool Assign(std::span<const T> values, CallSite site = CallSite::Here()) {
    // Room is made before the old values are cleared, so a failure loses nothing and the Append
    // below has no need to allocate.
    if (!Reserve(values.size(), site)) return false;
    clear();
    return Append(values, site);
  }

  void pushReserved(T value) {
    assert(size_ < capacity_);
    std::construct_at(data_ + size_++, std::move(value));
  }

  void pop_back() { truncate(size_ - 1); }
  void clear() { truncate(0); }
  // The tail moves down over the gap and the leftovers are destroyed. Erasing elements 1 and 2 of
  // five moves 3 and 4 down and truncates to 3.
  void erase(T* first, T* last) { truncate(std::move(last, end(), first) - data_); }
  void erase(T* element) { erase(element, element + 1); }

  void truncate(size_t size) {
    assert(size <= size_);
    // The size drops first, so a destructor that looks at this array no longer finds the elements
    // being destroyed.
    const size_t oldSize = std::exchange(size_, size);
    std::destroy(data_ + size, data_ + oldSize);
  }

  // Unlike clear, gives the memory back.
  void reset() { *this = PoolVector(*pool_, flags_); }

  // The pool must go along with the block allocated from it. Elements stay where they are, so
  // pointers to them remain valid.
  void swap(PoolVector& other) noexcept {
    std::swap(pool_, other.pool_);
    std::swap(flags_, other.flags_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  static constexpr size_t kFirstBytes = 64;

  bool MakeRoomFor(size_t size, CallSite site) {
    if (size < size_) truncate(size);
    // The first sizing is exact, later ones grow geometrically: an empty array resized to 100 gets
    // room for 100, and going on to 101 makes room for 150.
    return empty() ? Reserve(size, site) : ReserveMore(size - size_, site);
  }

  [[gnu::noinline]] bool Grow(size_t count, CallSite site) {
    // For 4-byte elements pushed one by one the capacities run 16, 24, 36, 54. Elements over 64
    // bytes make the last term 0, and the first still guarantees enough room.
    return Reallocate(std::max({SizeSum(size_, count), capacity_ + capacity_ / 2, kFirstBytes / sizeof(T)}), site);
  }

  bool Reallocate(size_t capacity, CallSite site) {
    static_assert(alignof(T) <= kPMAlignment);
    const size_t bytes = SizeProduct(capacity, sizeof(T));
    if constexpr (std::is_trivially_copyable_v<T>) {
      // Plain bytes may be moved by the heap or grow in place. data_ is replaced only on success,
      // since the old block survives a failure.
      void* block = PMReallocRetry(*pool_, data_, bytes, flags_, site);
      if (!block) return false;
      data_ = static_cast<T*>(block);
    } else {
      // Other types need their move constructors run, so both blocks exist for a while and the
      // pool's limit must have room for the two together.
      T* block = static_cast<T*>(PMAlloc(*pool_, bytes, flags_, site));
      if (!block) return false;
      std::uninitialized_move(begin(), end(), block);
      std::destroy(begin(), end());
      PMFree(std::exchange(data_, block));
    }
    capacity_ = capacity;
    return true;
  }

  PMPool* pool_;
  PMFlags flags_;
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace inkcount
