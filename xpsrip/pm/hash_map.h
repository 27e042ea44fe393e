// A hash map in a pool. The entries lie densely in one array, in the order of their insertion until one is erased, and
// are chained by index; so a walk is a plain loop, and there is no allocation per entry. Inserting and erasing move
// entries: hold no pointer to one across either.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xpsrip/pm/vector.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {

// Hashes text of any kind alike, so that a PoolString key is found by a view, and records without padding by their
// bytes.
struct PoolHash {
  template <typename Key>
  size_t operator()(const Key& key) const {
    if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
      return std::hash<std::string_view>()(key);
    } else if constexpr (std::is_scalar_v<Key>) {
      return std::hash<Key>()(key);
    } else {
      static_assert(std::has_unique_object_representations_v<Key>, "this key needs a hash of its own");
      return std::hash<std::string_view>()({reinterpret_cast<const char*>(&key), sizeof key});
    }
  }
};

template <typename Key, typename Value, typename Hash = PoolHash>
class PoolHashMap {
 public:
  struct Entry {
    Key key;
    Value value;
  };

  explicit PoolHashMap(PMPool& pool) : entries_(pool), links_(pool), buckets_(pool) {}

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entry* begin() { return entries_.begin(); }
  const Entry* begin() const { return entries_.begin(); }
  Entry* end() { return entries_.end(); }
  const Entry* end() const { return entries_.end(); }

  template <typename Probe>
  Value* find(const Probe& key) {
    const uint32_t index = IndexOf(key);
    return index == kNone ? nullptr : &entries_[index].value;
  }

  template <typename Probe>
  const Value* find(const Probe& key) const {
    return const_cast<PoolHashMap*>(this)->find(key);
  }

  // Adds a key that is not in the map yet. Returns the stored value, or null when memory runs out.
  [[nodiscard]] Value* Insert(Key key, Value value, CallSite site = CallSite::Here()) {
    if (!entries_.ReserveMore(1, site) || !links_.ReserveMore(1, site)) return nullptr;
    if (size() >= buckets_.size() && !Rehash(std::max(2 * buckets_.size(), kFirstBuckets), site)) return nullptr;
    links_.pushReserved({HashOf(key), kNone});
    entries_.pushReserved({std::move(key), std::move(value)});
    Chain(static_cast<uint32_t>(size() - 1));
    return &entries_.back().value;
  }

  template <typename Probe>
  bool erase(const Probe& key) {
    const uint32_t index = IndexOf(key);
    if (index != kNone) EraseAt(index);
    return index != kNone;
  }

  // Erases every entry for which `doomed(entry)` holds and tells how many that were.
  template <typename Predicate>
  size_t eraseIf(Predicate doomed) {
    const size_t before = size();
    for (auto index = static_cast<uint32_t>(size()); index-- > 0;) {
      if (doomed(entries_[index])) EraseAt(index);
    }
    return before - size();
  }

  // Keeps the arrays, so that a reclaim handler may call it while an Insert is growing them.
  void clear() {
    std::fill(buckets_.begin(), buckets_.end(), kNone);
    links_.clear();
    entries_.clear();
  }

 private:
  struct Link {
    uint32_t hash;
    uint32_t next;
  };

  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr size_t kFirstBuckets = 16;

  // std::hash leaves integers and pointers as they are; the golden ratio spreads them.
  template <typename Probe>
  static uint32_t HashOf(const Probe& key) {
    return static_cast<uint32_t>(uint64_t{Hash()(key)} * 0x9E3779B97F4A7C15 >> 32);
  }

  size_t BucketOf(uint32_t hash) const { return uint64_t{hash} * buckets_.size() >> 32; }

  template <typename Probe>
  uint32_t IndexOf(const Probe& key) const {
    if (empty()) return kNone;
    const uint32_t hash = HashOf(key);
    uint32_t index = buckets_[BucketOf(hash)];
    for (; index != kNone && !(links_[index].hash == hash && entries_[index].key == key); index = links_[index].next) {
      entries_.pool().work().Charge(cost::kHashCollision);  // A document can choose names that all collide.
    }
    return index;
  }

  void Chain(uint32_t index) { links_[index].next = std::exchange(buckets_[BucketOf(links_[index].hash)], index); }

  uint32_t& LinkTo(uint32_t index) {
    uint32_t* link = &buckets_[BucketOf(links_[index].hash)];
    while (*link != index) link = &links_[*link].next;
    return *link;
  }

  void EraseAt(uint32_t index) {
    LinkTo(index) = links_[index].next;
    if (const auto last = static_cast<uint32_t>(size() - 1); index != last) {
      LinkTo(last) = index;
      links_[index] = links_[last];
      entries_[index] = std::move(entries_[last]);
    }
    links_.pop_back();
    entries_.pop_back();
  }

  bool Rehash(size_t bucketCount, CallSite site) {
    if (!buckets_.ResizeUninitialized(bucketCount, site)) return false;
    std::fill(buckets_.begin(), buckets_.end(), kNone);
    for (uint32_t index = 0; index < size(); ++index) Chain(index);
    return true;
  }

  PoolVector<Entry> entries_;
  PoolVector<Link> links_;
  PoolVector<uint32_t> buckets_;
};

}  // namespace inkcount
