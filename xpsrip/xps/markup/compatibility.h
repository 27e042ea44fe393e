// Namespace prefixes and markup compatibility: which foreign markup may be ignored, which must be looked into, and
// which branch of an AlternateContent counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/markup/element.h"

namespace inkcount {

// The name of an element or attribute as the XML reader gives it, taken apart.
struct XPSExpandedName {
  XPSNamespace ns = XPSNamespace::kNone;
  std::string_view uri;  // Empty for a name without a namespace.
  XPSText local;
};

// What the open elements have declared.
class XPSCompatibility {
 public:
  struct Mark {
    size_t ignorable = 0;
    size_t processContent = 0;
  };

  // Of an AlternateContent.
  struct Alternatives {
    bool hasChoice = false;
    bool decided = false;
    bool inBranch = false;
  };

  explicit XPSCompatibility(XPSJob& job);

  XPSErrorCode PushBinding(std::string_view prefix, std::string_view uri);
  void PopBinding() { bindings_.pop_back(); }
  // The URI that a prefix stands for at the current element; empty when it is not bound.
  std::string_view UriOf(std::string_view prefix) const;

  XPSNamespace Classify(std::string_view uri) const;
  XPSExpandedName Split(const char* name) const;

  // What an element's attributes declare lasts until the mark taken before them is released.
  Mark mark() const { return {ignorable_.size(), processContent_.size()}; }
  void Release(Mark mark);

  // mc:Ignorable holds for the whole of its element, so it is read ahead of everything else. Null when there is none.
  const char* FindIgnorableAttribute(const char** attributes) const;
  XPSErrorCode DeclareIgnorable(std::string_view prefixes);

  // For the other attributes of the compatibility namespace; nothing when `name` is none of them. `element` is the
  // mark that was taken before the element's attributes.
  std::optional<XPSErrorCode> ParseAttribute(std::string_view name, std::string_view value, Mark element,
                                             const char* elementName);

  // Whether an ignorable element is only a wrapper, whose children count as its parent's.
  bool ProcessesContentOf(const XPSExpandedName& name) const;

  // The first namespace in a list of prefixes that is not understood, or an empty view.
  XPSErrorCode FindUnknownNamespace(std::string_view prefixes, std::string_view& unknown) const;

  std::optional<Alternatives> alternatives;  // Of the innermost one that is open.

 private:
  struct NameInNamespace {
    PoolString name;
    PoolString uri;
  };
  enum class NameList { kProcessContent, kPreserveElements, kPreserveAttributes };

  XPSErrorCode Add(PoolVector<NameInNamespace>& list, std::string_view name, std::string_view uri);
  XPSErrorCode ResolvePrefix(std::string_view prefix, std::string_view& uri) const;
  XPSErrorCode ParseNameList(NameList list, std::string_view names, Mark element);
  bool IsIgnorable(std::string_view uri, size_t from) const;

  XPSJob& job_;
  PoolVector<NameInNamespace> bindings_;        // By prefix, innermost last.
  PoolVector<NameInNamespace> ignorable_;       // By prefix.
  PoolVector<NameInNamespace> processContent_;  // By local name; "*" stands for any.
  bool mayHaveCompatibilityAttributes_ = false;
};

// The Requires attribute of a Choice.
XPSErrorCode XPSST_RequiresParse(XPSParser& parser, XPSText text, bool& met);

// The handlers that an element has unless its parse binds others: those of markup compatibility, and for every other
// element one that does nothing.
const XPSMarkupBindings& XPSDefaultBindings();

}  // namespace inkcount
