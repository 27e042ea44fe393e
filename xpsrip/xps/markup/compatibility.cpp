// Markup compatibility: the declarations in force, and the handlers of its four elements.
#include "xpsrip/xps/markup/compatibility.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/markup/parser.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// The lists are searched for every foreign name, so a file must not make them as long as it likes.
constexpr size_t kMaxDeclarations = 4096;

// Takes the next blank-separated token off the text; empty at its end.
std::string_view NextToken(std::string_view& text) {
  constexpr std::string_view kBlanks = " \t";
  // On blanks alone find_first_not_of gives npos, which min turns into the whole size, so the
  // token comes out empty and ends the callers' loops. From " a b" it takes "a" and leaves " b".
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  const std::string_view token = text.substr(0, text.find_first_of(kBlanks));
  text.remove_prefix(token.size());
  return token;
}

int Length(std::string_view text) { return SaturateCast<int>(text.size()); }

// Saves the enclosing state in outer_ and puts it back at its end, so that an inner
// AlternateContent does not disturb the choice made in the outer one.
class AlternateContentElement : public XPSElementOf<XPSElementId::kAlternateContent> {
  XPSErrorCode Start(XPSParser& parser) override {
    outer_ = std::exchange(parser.compatibility().alternatives, XPSCompatibility::Alternatives());
    // One may stand inside a branch of another, but not among its branches.
    if (!outer_ || outer_->inBranch) return kOk;
    return XPSReportError(parser.job(), kXmlStructure, "Nested AlternateContent element is illegal.");
  }

  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    const auto alternatives = std::exchange(parser.compatibility().alternatives, outer_);
    if (Failed(status) || alternatives->hasChoice) return status;
    return XPSReportError(parser.job(), kInvalidTag, "Alternate Content Element without any Choice Elements");
  }

  std::optional<XPSCompatibility::Alternatives> outer_;
};

class ProcessContentElement : public XPSElementOf<XPSElementId::kProcessContent> {
  XPSErrorCode End(XPSParser&, XPSErrorCode status) override { return status; }
};

// The common part of Choice and Fallback. inBranch is true while the branch is open, which is what
// lets another AlternateContent start inside it.
template <XPSElementId Id>
class BranchElement : public XPSElementOf<Id> {
 protected:
  // Whether the reader understands what a branch requires. The first branch that is usable counts.
  enum class Branch : uint8_t { kUnusable, kUsable };
  static XPSErrorCode Enter(XPSParser& parser, Branch branch) {
    XPSCompatibility::Alternatives& alternatives = *parser.compatibility().alternatives;
    alternatives.inBranch = true;
    // The exchange runs only for a usable branch, so an unusable one leaves the decision open.
    // With an unusable Choice, a usable Choice and a Fallback, the first is skipped, the second
    // sets decided and is read, and the Fallback finds it true and is skipped.
    if (branch == Branch::kUnusable || std::exchange(alternatives.decided, true)) parser.SkipContent();
    return kOk;
  }

 private:
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    if (!Failed(status)) parser.compatibility().alternatives->inBranch = false;
    return status;
  }
};

class ChoiceElement : public BranchElement<XPSElementId::kChoice> {
  XPSErrorCode Start(XPSParser& parser) override {
    if (!attributes.requirementsMet) {
      return XPSReportError(parser.job(), kInvalidAttribute,
                            "Required Attribute Requires for Element Choice is missing");
    }
    // Set for an unusable Choice too, as AlternateContent only asks that there be one.
    parser.compatibility().alternatives->hasChoice = true;
    return Enter(parser, *attributes.requirementsMet ? Branch::kUsable : Branch::kUnusable);
  }
};

// Usable without conditions, but it does not set hasChoice, so a Fallback alone does not satisfy
// AlternateContent.
class FallbackElement : public BranchElement<XPSElementId::kFallback> {
  XPSErrorCode Start(XPSParser& parser) override { return Enter(parser, Branch::kUsable); }
};

// Gives each element id the plain XPSElementOf handler, and only then binds the four with
// behaviour of their own.
template <size_t... Ids>
constexpr XPSMarkupBindings MakeDefaultBindings(std::index_sequence<Ids...>) {
  return XPSMarkupBindings()
      .Bind<XPSElementOf<static_cast<XPSElementId>(Ids)>...>()
      .template Bind<AlternateContentElement, ChoiceElement, FallbackElement, ProcessContentElement>();
}

constexpr XPSMarkupBindings kDefaultBindings = MakeDefaultBindings(std::make_index_sequence<kXPSElementCount>());

}  // namespace

const XPSMarkupBindings& XPSDefaultBindings() { return kDefaultBindings; }

// A declared prefix whose namespace is unknown only makes met false. A prefix that is not declared
// is an error, and met is then left as it was.
XPSErrorCode XPSST_RequiresParse(XPSParser& parser, XPSText text, bool& met) {
  std::string_view unknown;
  RETURN_IF_FAILED(parser.compatibility().FindUnknownNamespace(text, unknown));
  met = unknown.empty();
  return kOk;
}

XPSCompatibility::XPSCompatibility(XPSJob& job)
    : job_(job), bindings_(job.pool), ignorable_(job.pool), processContent_(job.pool) {}

// The limit holds for each list by itself: with 4096 entries in force, the next is refused.
XPSErrorCode XPSCompatibility::Add(PoolVector<NameInNamespace>& list, std::string_view name, std::string_view uri) {
  if (list.size() == kMaxDeclarations) {
    return XPSReportError(job_, kLimitExceeded, "More than %zu namespace declarations are in force", kMaxDeclarations);
  }
  NameInNamespace entry{PoolString(job_.pool), PoolString(job_.pool)};
  if (entry.name.Assign(name) && entry.uri.Assign(uri) && list.Push(std::move(entry))) return kOk;
  return XPSReportError(job_, kOutOfMemory, "Out of memory allocating namespace list");
}

XPSErrorCode XPSCompatibility::PushBinding(std::string_view prefix, std::string_view uri) {
  // Stays set for later elements. Until it is set, FindIgnorableAttribute can return without
  // splitting a single name.
  if (XPSFindKnownNamespace(uri) == XPSNamespace::kCompatibility) mayHaveCompatibilityAttributes_ = true;
  return Add(bindings_, prefix, uri);
}

std::string_view XPSCompatibility::UriOf(std::string_view prefix) const {
  // Searched from the newest, so an inner declaration hides an outer one: with p bound first to A
  // and then to B, p gives B.
  for (size_t i = bindings_.size(); i-- > 0;) {
    if (bindings_[i].name == prefix) return bindings_[i].uri;
  }
  return prefix == "xml" ? XPSNamespaceUri(XPSNamespace::kXml) : "";
}

XPSErrorCode XPSCompatibility::ResolvePrefix(std::string_view prefix, std::string_view& uri) const {
  // The work is paid for before the search. When the budget refuses, the error is returned without
  // a report from here.
  if (!job_.pool.work().Spend(cost::NameSearch(bindings_.size(), prefix.size()))) return kLimitExceeded;
  uri = UriOf(prefix);
  if (!uri.empty()) return kOk;
  return XPSReportError(job_, kInvalidAttribute, "Unrecognized namespace \"%.*s\"", Length(prefix), prefix.data());
}

// Entries before `from` are passed over. Classify gives 0 to ask about all in force, ParseNameList
// the element's mark to ask about its own.
bool XPSCompatibility::IsIgnorable(std::string_view uri, size_t from) const {
  job_.pool.work().Charge(cost::NameSearch(ignorable_.size(), uri.size()));
  return std::any_of(ignorable_.begin() + from, ignorable_.end(), [&](const auto& entry) { return entry.uri == uri; });
}

XPSNamespace XPSCompatibility::Classify(std::string_view uri) const {
  const XPSNamespace known = XPSFindKnownNamespace(uri);
  // A namespace the reader knows stays known even if it is declared ignorable.
  return known == XPSNamespace::kNone && IsIgnorable(uri, 0) ? XPSNamespace::kIgnorable : known;
}

// The URI may hold separators of its own, so the name's is its last.
XPSExpandedName XPSCompatibility::Split(const char* name) const {
  // "urn:x:Path" has 10 characters and its last colon at index 5, so the URI is "urn:x" and the
  // local name has 10 - 5 - 1 = 4 characters.
  const size_t size = std::strlen(name);
  const auto* separator = static_cast<const char*>(memrchr(name, ':', size));
  if (!separator) return {XPSNamespace::kNone, {}, {name, size}};
  const std::string_view uri(name, separator - name);
  return {Classify(uri), uri, {separator + 1, size - uri.size() - 1}};
}

void XPSCompatibility::Release(Mark mark) {
  // Entries are added at the end, so cutting the lists back to the mark drops just those declared
  // since.
  ignorable_.truncate(mark.ignorable);
  processContent_.truncate(mark.processContent);
}

const char* XPSCompatibility::FindIgnorableAttribute(const char** attributes) const {
  if (!mayHaveCompatibilityAttributes_) return nullptr;
  // Names and values alternate up to a null. Ignorable is looked up apart from the others because
  // the name lists are checked against it, wherever it stands among the attributes.
  for (; *attributes; attributes += 2) {
    const XPSExpandedName name = Split(attributes[0]);
    if (name.ns == XPSNamespace::kCompatibility && name.local.view() == "Ignorable") return attributes[1];
  }
  return nullptr;
}

XPSErrorCode XPSCompatibility::DeclareIgnorable(std::string_view prefixes) {
  for (std::string_view prefix; !(prefix = NextToken(prefixes)).empty();) {
    std::string_view uri;
    RETURN_IF_FAILED(ResolvePrefix(prefix, uri));
    RETURN_IF_FAILED(Add(ignorable_, prefix, uri));
  }
  return kOk;
}

XPSErrorCode XPSCompatibility::FindUnknownNamespace(std::string_view prefixes, std::string_view& unknown) const {
  unknown = {};
  for (std::string_view prefix; !(prefix = NextToken(prefixes)).empty();) {
    std::string_view uri;
    RETURN_IF_FAILED(ResolvePrefix(prefix, uri));
    // The first unknown one is kept for the caller, but the loop goes on, so an undeclared prefix
    // further along is still an error.
    if (unknown.empty() && XPSFindKnownNamespace(uri) == XPSNamespace::kNone) unknown = uri;
  }
  return kOk;
}

std::optional<XPSErrorCode> XPSCompatibility::ParseAttribute(std::string_view name, std::string_view value,
                                                             Mark element, const char* elementName) {
  // Accepted without work, as FindIgnorableAttribute fetches its value. A name that is none of the
  // five gives nullopt, which a caller can tell from both success and an error.
  if (name == "Ignorable") return kOk;
  if (name == "ProcessContent") return ParseNameList(NameList::kProcessContent, value, element);
  if (name == "PreserveElements") return ParseNameList(NameList::kPreserveElements, value, element);
  if (name == "PreserveAttributes") return ParseNameList(NameList::kPreserveAttributes, value, element);
  if (name != "MustUnderstand") return std::nullopt;

  std::string_view unknown;
  RETURN_IF_FAILED(FindUnknownNamespace(value, unknown));
  if (unknown.empty()) return kOk;
  return XPSReportError(job_, kXmlStructure, "Element \"%s\" requires unsupported namespace \"%.*s\"", elementName,
                        Length(unknown), unknown.data());
}

// What is to be preserved concerns only editors, so those two lists are checked and forgotten.
XPSErrorCode XPSCompatibility::ParseNameList(NameList list, std::string_view names, Mark element) {
  const bool ofAttributes = list == NameList::kPreserveAttributes;
  const char* listName = ofAttributes ? "PreserveAttributes" : "ProcessContent or PreserveElements";
  for (std::string_view name; !(name = NextToken(names)).empty();) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
      return XPSReportError(job_, kInvalidAttribute, "%s of %s \"%.*s\" has no namespace", listName,
                            ofAttributes ? "attribute" : "element", Length(name), name.data());
    }
    const std::string_view prefix = name.substr(0, colon);
    const std::string_view uri = UriOf(prefix);
    // With two entries in force before this element, element.ignorable is 2 and only those from
    // index 2 on count, so an outer Ignorable is not enough.
    if (!IsIgnorable(uri, element.ignorable)) {
      return XPSReportError(job_, kInvalidAttribute,
                            "%s namespace \"%.*s\" must be declared ignorable in the same element", listName,
                            Length(prefix), prefix.data());
    }
    // "p:Foo" is stored as "Foo" with the URI of p, since the prefix may be bound anew further in.
    if (list == NameList::kProcessContent) RETURN_IF_FAILED(Add(processContent_, name.substr(colon + 1), uri));
  }
  return kOk;
}

bool XPSCompatibility::ProcessesContentOf(const XPSExpandedName& name) const {
  job_.pool.work().Charge(cost::NameSearch(processContent_.size(), name.uri.size()));
  // A stored "*" stands for all names, but only within its own URI.
  return std::any_of(processContent_.begin(), processContent_.end(), [&](const auto& entry) {
    return (entry.name == name.local.view() || entry.name == "*") && entry.uri == name.uri;
  });
}

}  // namespace inkcount
