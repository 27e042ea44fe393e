// Reading the content-types part, and answering from it.
#include "xpsrip/xps/opc/content_types.h"

#include <algorithm>

#include "xpsrip/xps/opc/opc.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// Parses the content-types part into two rule maps, one by extension and one by part name, and
// answers type queries from them. ControlPart hands arriving parts to the reader, whose parser
// runs the two element handlers, and these call Add on the job's XPSContentTypes. Lookup reads the
// same maps and pulls the package while they cannot settle the answer, so they may grow in the
// middle of a query.
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsLetter(c) || IsDigit(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// Parameters are not looked at: a type that has any is none of those we read.
bool IsMediaType(std::string_view text) {
  // With no semicolon, find gives npos and the whole text is kept. "a/b; q=1" is tested as "a/b",
  // while "a/b/c" fails because the rest after the first slash, "b/c", is not a token.
  text = TrimSpace(text.substr(0, text.find(';')));
  const size_t slash = text.find('/');
  return slash != std::string_view::npos && IsToken(text.substr(0, slash)) && IsToken(text.substr(slash + 1));
}

bool HasExtension(std::string_view name, std::string_view extension) {
  // The strict size comparison keeps the index of the dot from wrapping below zero. For "a.png"
  // and "png" it is 5 - 3 - 1 = 1, the dot; "xpng" fails on its "x".
  return name.size() > extension.size() && name[name.size() - extension.size() - 1] == '.' &&
         EndsWithIgnoringCase(name, extension);
}

class DefaultElement : public XPSElementOf<XPSElementId::kDefault> {
  XPSErrorCode Start(XPSParser& parser) override {
    RETURN_IF_FAILED(XPSRequireAttributes(
        parser.job(), {{attributes.extension, "Required Default attribute Extension was missing"},
                       {attributes.contentType, "Required Default attribute ContentType missing"}}));
    return parser.job().opc->contentTypes.Add(XPSContentTypes::Scope::kExtension, attributes.extension,
                                              attributes.contentType);
  }
};

class OverrideElement : public XPSElementOf<XPSElementId::kOverride> {
  XPSErrorCode Start(XPSParser& parser) override {
    RETURN_IF_FAILED(XPSRequireAttributes(
        parser.job(), {{attributes.contentType, "Required Override attribute ContentType was missing"},
                       {attributes.partName, "Required Override attribute PartName missing"}}));
    return parser.job().opc->contentTypes.Add(XPSContentTypes::Scope::kPartName, attributes.partName,
                                              attributes.contentType);
  }
};

constexpr XPSMarkupBindings kBindings = XPSMarkupBindings().Bind<DefaultElement, OverrideElement>();

constexpr XPSControlPartKind kKind = {.root = XPSElementId::kTypes,
                                      .bindings = kBindings,
                                      .wholeLabel = "contentType control",
                                      .pieceLabel = "contentType control",
                                      .createFailure = "XPSParse failed to create parser",
                                      .finishFailure = "Closing content type stream returned error"};

}  // namespace

XPSErrorCode XPSContentTypeLookup(XPSJob& job, std::string_view partName, XPSContentTypeEntry& entry) {
  // Without a wanted type, the first Default that fits is accepted at once, even while an Override
  // could still arrive.
  return job.opc->contentTypes.Lookup(partName, std::nullopt, entry);
}

XPSErrorCode XPSContentTypeCheck(XPSJob& job, std::string_view partName, XPSContentType expected) {
  XPSContentTypeEntry entry;
  const XPSErrorCode status = job.opc->contentTypes.Lookup(partName, expected, entry);
  const int length = SaturateCast<int>(partName.size());
  if (Failed(status)) {
    // Other than running out of memory, each failure, kNotFound included, becomes kBadContainer:
    // here a part without a type is an error in the package.
    return XPSReportError(job, status == kOutOfMemory ? status : kBadContainer,
                          "Unspecified content type for part \"%.*s\", expecting \"%s\"", length, partName.data(),
                          XPSContentTypeName(expected));
  }
  if (entry.type == expected) return kOk;
  return XPSReportError(job, kBadContainer, "Content type mismatch for part \"%.*s\" is \"%s\" expecting  \"%s\"",
                        length, partName.data(), entry.name, XPSContentTypeName(expected));
}

// Without a started XPSOpc there is no reader to finish.
XPSErrorCode XPSContentTypeEpilog(XPSJob& job) { return job.opc ? job.opc->contentTypes.Epilog() : kOk; }

XPSContentTypeEntry XPSContentTypes::Rule::entry() const {
  // otherName is filled only for a type that is not in the table; the known ones take their name
  // from there.
  return {type, type == XPSContentType::kOther ? otherName.c_str() : XPSContentTypeName(type)};
}

XPSContentTypes::XPSContentTypes(XPSJob& job)
    : job_(job), defaults_(job.pool), overrides_(job.pool), reader_(job, kKind) {}

bool XPSContentTypes::Init() { return reader_.Init(kContentTypesPart, kContentTypesPart); }

XPSErrorCode XPSContentTypes::ControlPart(Ref<XPSInputPart>& part) {
  // Once the reader expects nothing more, a part of this name stays in `part` and goes on to the
  // caller like any other.
  return reader_.expectsMore() && EqualsIgnoringCase(XPSLogicalPartName(*part), kContentTypesPart) ? reader_.Offer(part)
                                                                                                   : kOk;
}

XPSErrorCode XPSContentTypes::Add(Scope scope, XPSText key, XPSText type) {
  XPSNameMap<Rule>& rules = scope == Scope::kExtension ? defaults_ : overrides_;
  // A repeated key is refused even when both entries give the same type. The scopes are separate,
  // so a Default never clashes with an Override.
  if (rules.find(XPSNameKey{key})) {
    return XPSReportError(job_, kInvalidValue, "Duplicate ContentType entry for \"%s\"", key.c_str());
  }
  Rule rule{PoolString(job_.pool), XPSFindContentType(type), PoolString(job_.pool)};
  const bool known = rule.type != XPSContentType::kOther;
  if (!known && !IsMediaType(type)) {
    return XPSReportError(job_, kInvalidValue, "Invalid ContentType type \"%s\" for \"%s\"", type.c_str(), key.c_str());
  }
  if (rule.key.Assign(key) && (known || rule.otherName.Assign(type))) {
    // Made in a statement of its own, so that rule.key is read before the rule is moved from.
    const XPSNameKey storedKey{rule.key};
    if (rules.Insert(storedKey, std::move(rule))) return kOk;
  }
  return XPSReportError(job_, kOutOfMemory, "Failed to allocate content type entry");
}

const XPSContentTypes::Rule* XPSContentTypes::FindDefault(std::string_view partName) const {
  // The first match in document order wins. If both "gz" and "tar.gz" have a Default, "a.tar.gz"
  // gets whichever was declared first.
  for (const auto& [extension, rule] : defaults_) {
    if (HasExtension(partName, extension.name)) return &rule;
  }
  return nullptr;
}

XPSErrorCode XPSContentTypes::Lookup(std::string_view partName, std::optional<XPSContentType> wanted,
                                     XPSContentTypeEntry& entry) {
  entry = {};
  // The first pass pulls nothing, so rules already read can answer at once. Each later pass
  // follows a pull and searches both maps afresh, since the pull may have added rules.
  for (XPSErrorCode pulled = kOk;; pulled = job_.inputDir->Pull()) {
    if (pulled == kOutOfMemory) return pulled;
    // A failed pull, or a reader that is done, means that no more rules will come, and what is
    // there now has to decide.
    const bool exhausted = Failed(pulled) || !reader_.expectsMore();
    const Rule* rule = overrides_.find(XPSNameKey{partName});
    if (!rule) {
      // An Override already found still stands, but if the reader ran out of memory one may have
      // been lost, so neither a Default nor kNotFound would be reliable.
      if (reader_.failure() == kOutOfMemory) return kOutOfMemory;
      rule = FindDefault(partName);
      // If kFixedPage is wanted and the Default for "xml" says kXml, this pulls on until an
      // Override for the part turns up or nothing more can come. In the latter case the Default is
      // the answer after all.
      if (rule && wanted && rule->type != wanted && !exhausted) continue;
    }
    if (rule) entry = rule->entry();
    if (rule || exhausted) return rule ? kOk : kNotFound;
  }
}

}  // namespace inkcount
