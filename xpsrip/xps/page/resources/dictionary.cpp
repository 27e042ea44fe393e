/*
 * Files resources under their keys, looks them up from the innermost open scope outwards, and
 * carries parsed remote dictionaries from page to page. Opening a scope raises the stack's depth,
 * and a dictionary pushed meanwhile is tagged with that depth, which tells the closing scope
 * whether it has a level to pop.
 */
#include "xpsrip/xps/page/resources/dictionary.h"

#include <utility>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {

bool SimpleDict::SimpleDictInsert(Ref<XPSResource> resource) {
  const std::string_view name = resource->key();
  return entries_.find(name) || entries_.Insert(name, std::move(resource));
}

Ref<XPSResource> SimpleDict::SimpleDictLookup(std::string_view name) const {
  const Ref<XPSResource>* resource = entries_.find(name);
  return resource ? *resource : nullptr;
}

bool DictionaryStack::XPSDictionaryStackPush(Ref<SimpleDict> dictionary) {
  return levels_.Push({depth_, std::move(dictionary)});
}

Ref<XPSResource> DictionaryStack::XPSDictionaryStackLookup(std::string_view key) const {
  for (size_t i = levels_.size(); i-- > 0;) {
    levels_.pool().work().Charge(cost::ResourceSearch(key.size()));
    if (Ref<XPSResource> resource = levels_[i].dictionary->SimpleDictLookup(key)) return resource;
  }
  return nullptr;
}

void XPSResourceScope::XPSRMIncrementDictionaryStack(DictionaryStack& stack) {
  stack_ = &stack;
  ++stack.depth_;
}

void XPSResourceScope::XPSRMDecrementDictionaryStack() {
  DictionaryStack* stack = std::exchange(stack_, nullptr);
  if (!stack) return;
  // The depth must still be this scope's: lowered first, it would leave this scope's level behind
  // or pop the enclosing one's.
  if (stack->scopeHasDictionary()) stack->levels_.pop_back();
  --stack->depth_;
}

void XPSRemoteDictionaries::BeginPage() {
  // An entry used since the last call survives with its flag cleared, and goes at the next call
  // unless Find or Keep sets it again.
  entries_.eraseIf([](const auto& entry) { return !entry.value.usedByPage; });
  for (auto& entry : entries_) entry.value.usedByPage = false;
}

Ref<SimpleDict> XPSRemoteDictionaries::Find(std::string_view partName, XPSParseConditions conditions) {
  Entry* entry = entries_.find(partName);
  if (!entry || entry->conditions != conditions) return nullptr;
  entry->usedByPage = true;
  return entry->dictionary;
}

bool XPSRemoteDictionaries::Keep(PMPool& pool, std::string_view partName, XPSParseConditions conditions,
                                 Ref<SimpleDict> dictionary) {
  // Find also misses an entry parsed under other conditions, so that one makes way here.
  entries_.erase(partName);
  PoolString name(pool);
  return name.Assign(partName) && entries_.Insert(std::move(name), {std::move(dictionary), conditions, true});
}

}  // namespace inkcount
