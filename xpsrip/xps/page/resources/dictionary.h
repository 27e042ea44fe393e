// Resource dictionaries, the scopes in which they are visible, and the job's store of remote ones.
#pragma once

#include <cstdint>
#include <string_view>

#include "xpsrip/pm/hash_map.h"
#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/markup/resource.h"

namespace inkcount {

class SimpleDict final : public XPSResource {
 public:
  static constexpr XPSResourceType kType = XPSResourceType::kDictionary;

  explicit SimpleDict(PMPool& pool) : XPSResource(pool, kType), entries_(pool) {}

  // Adds the resource under its own key; of two with one key the first stays. False when memory runs out.
  [[nodiscard]] bool SimpleDictInsert(Ref<XPSResource> resource);
  Ref<XPSResource> SimpleDictLookup(std::string_view key) const;

 private:
  PoolHashMap<std::string_view, Ref<XPSResource>> entries_;  // Each key is a view of its resource's.
};

// The open scopes of one parse. Most canvases have no dictionary, so only the scopes that have one take up a level.
class DictionaryStack {
 public:
  explicit DictionaryStack(PMPool& pool) : levels_(pool) {}

  bool hasScope() const { return depth_ > 0; }
  bool scopeHasDictionary() const { return !levels_.empty() && levels_.back().depth == depth_; }

  // Gives the innermost scope, which has none yet, its dictionary. False when memory runs out.
  [[nodiscard]] bool XPSDictionaryStackPush(Ref<SimpleDict> dictionary);
  Ref<XPSResource> XPSDictionaryStackLookup(std::string_view key) const;

 private:
  friend class XPSResourceScope;

  struct Level {
    size_t depth;
    Ref<SimpleDict> dictionary;
  };

  PoolVector<Level> levels_;
  size_t depth_ = 0;
};

// The scope of a FixedPage, a Canvas or a dictionary part. It closes when it goes.
class XPSResourceScope {
 public:
  XPSResourceScope() = default;
  XPSResourceScope(const XPSResourceScope&) = delete;
  XPSResourceScope& operator=(const XPSResourceScope&) = delete;
  ~XPSResourceScope() { XPSRMDecrementDictionaryStack(); }

  void XPSRMIncrementDictionaryStack(DictionaryStack& stack);
  // Closes early; does nothing for a scope that is not open.
  void XPSRMDecrementDictionaryStack();

 private:
  DictionaryStack* stack_ = nullptr;
};

// What of a page's settings has a say in the objects that markup turns into.
struct XPSParseConditions {
  bool transparency;
  bool allTextAsBlack;

  friend bool operator==(XPSParseConditions, XPSParseConditions) = default;
};

// The dictionaries that have been parsed from parts of their own. Their brushes may hold decoded images, so one stays
// only as long as page after page uses it.
class XPSRemoteDictionaries {
 public:
  explicit XPSRemoteDictionaries(PMPool& pool) : entries_(pool) {}

  void BeginPage();

  // Null also for one that was parsed under other conditions.
  Ref<SimpleDict> Find(std::string_view partName, XPSParseConditions conditions);
  [[nodiscard]] bool Keep(PMPool& pool, std::string_view partName, XPSParseConditions conditions,
                          Ref<SimpleDict> dictionary);

 private:
  struct Entry {
    Ref<SimpleDict> dictionary;
    XPSParseConditions conditions;
    bool usedByPage;
  };

  PoolHashMap<PoolString, Entry> entries_;
};

}  // namespace inkcount
