// Sampled colour links: a whole conversion evaluated once on a grid, so that pixels only cost an interpolation.
#pragma once

#include <cstdint>

#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/endpoint.h"
#include "xpsrip/ccm/icc/clut.h"
#include "xpsrip/ccm/icc/md5.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

// What makes two definitions the same. A file chooses its own profile ID, so the data space, which fixes the number of
// channels, has to agree as well.
struct RMContentId {
  MD5Digest profileId{};
  ICCSpace dataSpace = ICCSpace::kNone;
  RMColorSpaceId formula = RMColorSpaceId::kNone;  // for a space without a profile

  bool operator==(const RMContentId&) const = default;
};

struct RMColorLink {
  struct Key {
    RMContentId source;
    RMIntent inputIntent;
    RMIntent outputIntent;
    int bits;  // of the pixels: 8 or 16

    bool operator==(const Key&) const = default;
  };

  RMColorLink(PMPool& pool, const Key& linkKey) : key(linkKey), table(pool, PMFlag::kEngine) {}

  Key key;
  PoolVector<uint8_t> table;
  Clut clut;
  PoolPtr<RMColorLink> next;
};

RMStatus RMSampleLink(PMPool& pool, const RMEndpoint& input, const RMEndpoint& output, const RMColorLink::Key& key,
                      PoolPtr<RMColorLink>& link);

// The links into one definition, most recently used first. They outlive their sources, so the next image with the
// same profile finds its link even when the profile has to be opened again. Memory reclaim may empty the cache during
// any allocation: a link that was found must be used before the next one.
class RMLinkCache {
 public:
  const RMColorLink* Find(const RMColorLink::Key& key);
  // Drops the least recently used links beyond a few megabytes.
  const RMColorLink& Insert(PoolPtr<RMColorLink> link);
  // Tells whether there was anything to free.
  bool Clear();

 private:
  PoolPtr<RMColorLink> first_;
};

}  // namespace inkcount
