#include "xpsrip/ccm/link.h"

#include <algorithm>
#include <array>
#include <utility>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

constexpr size_t kCacheBudget = 8 << 20;
constexpr size_t kLeastCharge = 16 << 10;  // for one link, which also bounds the length of the list

uint16_t GridPoints(int channels, int bits) {
  switch (channels) {
    case 1: return bits == 8 ? 256 : 4097;  // a node for every byte, so that a gray converts exactly
    case 3: return kLinkPoints3;
    case 4: return kLinkPoints4;
    default: return 5;
  }
}

// Counts through the nodes like an odometer.
void NextNode(std::array<int, kMaxColorChannels>& node, int channels, int points) {
  for (int d = channels - 1; d >= 0 && ++node[d] == points; --d) node[d] = 0;
}

uint8_t* StoreEntry(uint8_t* at, float value, int bytes) {
  if (bytes == 1) {
    *at++ = QuantizeUnit<uint8_t>(value);
  } else if (bytes == 2) {
    const uint16_t entry = QuantizeUnit<uint16_t>(value);
    *at++ = static_cast<uint8_t>(entry >> 8);
    *at++ = static_cast<uint8_t>(entry);
  } else {
    StoreUnaligned(at, static_cast<uint32_t>(ClampUnit(value) * 65280.0 + 0.5));
    at += 4;
  }
  return at;
}

}  // namespace

RMStatus RMSampleLink(PMPool& pool, const RMEndpoint& input, const RMEndpoint& output, const RMColorLink::Key& key,
                      PoolPtr<RMColorLink>& link) {
  if (key.bits != 8 && key.bits != 16) return RMStatus::kBadArgument;
  const uint16_t points = GridPoints(input.channels(), key.bits);
  // Entries of a byte would add their own rounding to the interpolation's, except where every byte has its node.
  const int entryBytes = points == 256 ? 1 : key.bits == 8 ? 4 : 2;
  Clut clut{input.channels(), output.channels(), entryBytes};
  clut.gridPoints.fill(points);

  auto sampled = MakePooled<RMColorLink>({pool, PMFlag::kEngine}, pool, key);
  if (!sampled || !sampled->table.ResizeUninitialized(clut.tableBytes())) return RMStatus::kOutOfMemory;

  pool.work().Charge(clut.tableBytes() / (clut.outputs * clut.entryBytes) * cost::kColor);
  std::array<int, kMaxColorChannels> node{};
  for (uint8_t* at = sampled->table.begin(); at != sampled->table.end(); NextNode(node, clut.inputs, points)) {
    ICCValues values{};
    for (int d = 0; d < clut.inputs; ++d) values[d] = static_cast<float>(node[d]) / static_cast<float>(points - 1);
    RETURN_IF_FAILED(RMEvalTransform(input, output, values));
    for (int c = 0; c < clut.outputs; ++c) at = StoreEntry(at, values[c], clut.entryBytes);
  }
  clut.table = sampled->table.data();
  sampled->clut = clut;
  link = std::move(sampled);
  return RMStatus::kOk;
}

const RMColorLink* RMLinkCache::Find(const RMColorLink::Key& key) {
  PoolPtr<RMColorLink>* slot = &first_;
  while (*slot && (*slot)->key != key) slot = &(*slot)->next;
  if (!*slot) return nullptr;

  PoolPtr<RMColorLink> found = std::move(*slot);
  *slot = std::move(found->next);
  found->next = std::move(first_);
  first_ = std::move(found);
  return first_.get();
}

const RMColorLink& RMLinkCache::Insert(PoolPtr<RMColorLink> link) {
  link->next = std::move(first_);
  first_ = std::move(link);

  size_t charged = 0;
  for (RMColorLink* kept = first_.get(); kept; kept = kept->next.get()) {
    charged += std::max(kept->table.size(), kLeastCharge);
    if (charged >= kCacheBudget) kept->next.reset();
  }
  return *first_;
}

bool RMLinkCache::Clear() { return std::exchange(first_, nullptr) != nullptr; }

}  // namespace inkcount
