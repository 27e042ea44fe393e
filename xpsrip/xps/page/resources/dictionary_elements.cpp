/*
 * Turns a ResourceDictionary element into a dictionary that the markup after it can refer to.
 * Start makes an empty one, or loads the one that Source names, and pushes it on the interpreter's
 * stack; Child files each finished resource in it. A remote one is parsed by a nested run with the
 * same bindings, which brings its root back to this same element class, and is then kept in the
 * job's store for later references.
 */
#include "xpsrip/xps/page/resources/dictionary_elements.h"

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/state/transparency.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/opc/relationships.h"
#include "xpsrip/xps/package/directory.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"
#include "xpsrip/xps/page/resources/resource_key.h"
#include "xpsrip/xps/page/resources/static_resource.h"
#include "xpsrip/xps/page/text/glyphs.h"

namespace inkcount {
namespace {

using enum XPSElementId;

XPSErrorCode ReportOutOfMemory(XPSJob& job) {
  return XPSReportError(job, XPSErrorCode::kOutOfMemory, "Dictionary Allocation Failure.");
}

XPSErrorCode XPSST_KeyParse(XPSParser& parser, XPSText text, XPSText& key) {
  XPSJob& job = parser.job();
  if (!parser.element().ParentAttributes<kResourceDictionary>()) {
    return XPSReportError(job, XPSErrorCode::kWrongContext,
                          "Resource Keys are not permitted as attributes outside of elements that are not direct "
                          "descendants of a ResourceDictionary element.");
  }
  if (!XPSValidateResourceKey(text)) {
    return XPSReportError(job, XPSErrorCode::kInvalidValue, "Resource key '%s' does not meet required criteria.",
                          text.c_str());
  }
  // A null text from KeepText is taken to mean that memory ran out.
  key = parser.KeepText(text);
  return key ? XPSErrorCode::kOk : XPSReportError(job, XPSErrorCode::kOutOfMemory, "Resource Key Allocation Failure.");
}

// A dictionary part sees none of the page's resources.
XPSErrorCode ParseDictionaryPart(XPSParser& parser, XPSInputPart& part, Ref<SimpleDict>& dictionary) {
  XPSJob& job = parser.job();
  // The page's scopes are set aside for an empty stack until this function returns, on failure
  // too. The result is stored for other pages, so it must not depend on what one page happened to
  // have in scope.
  const ScopedValue scopes(job.interpreter->dictionaries, DictionaryStack(job.pool));
  Ref<XPSResource> root;
  RETURN_IF_FAILED(XPSParse(part, job, kResourceDictionary, parser.bindings(), nullptr, root));
  dictionary = XPSResourceCast<SimpleDict>(root);
  return XPSErrorCode::kOk;
}

XPSErrorCode LoadRemoteDictionary(XPSParser& parser, XPSText source, Ref<SimpleDict>& dictionary) {
  XPSJob& job = parser.job();
  const char* referrer = parser.baseName().c_str();
  // This is also what keeps a dictionary from including itself.
  if (parser.root() == kResourceDictionary) {
    return XPSReportError(job, XPSErrorCode::kBadContainer,
                          "Remote Dictionary '%s' references other Remote Dictionary '%s'", referrer, source.c_str());
  }
  Ref<XPSInputPart> part;
  if (const XPSErrorCode status = job.inputDir->Request(source, part); Failed(status)) {
    return XPSReportError(job, status, "Could not open '%s' for remote ResourceDictionary parsing.", source.c_str());
  }
  RETURN_IF_FAILED(XPSContentTypeCheck(job, source, XPSContentType::kResourceDictionary));
  // The checks come before the store is asked, so a reference to a dictionary that is already
  // parsed must pass them as well. The relationship is looked for from the referring part, and one
  // page having it says nothing of the next.
  if (const XPSErrorCode status = XPSFindRequiredResource(parser, source); Failed(status)) {
    return XPSReportError(job, status, "Remote Dictionary \"%s\" missing required resource relationship in \"%s\"",
                          source.c_str(), referrer);
  }

  XPSRemoteDictionaries& known = job.interpreter->remoteDictionaries;
  const XPSParseConditions conditions = {PDIRcurrentTransparency(*job.pdiState), XPSPrintsAllTextAsBlack(job)};
  // Objects made under one set of conditions cannot serve under another. On a mismatch Find gives
  // null, the part is parsed again, and Keep replaces the older entry.
  dictionary = known.Find(part->name(), conditions);
  if (dictionary) return XPSErrorCode::kOk;
  RETURN_IF_FAILED(ParseDictionaryPart(parser, *part, dictionary));
  return known.Keep(job.pool, part->name(), conditions, dictionary) ? XPSErrorCode::kOk : ReportOutOfMemory(job);
}

// The dictionary is in scope from its start tag on, so that each resource sees the ones before it. Inside a Resources
// element, which has nothing to do itself, it stays so until the owner ends; the root of a part has its own scope.
class XPSResourceDictionaryElement final : public XPSElementOf<kResourceDictionary> {
  XPSErrorCode Start(XPSParser& parser) override {
    XPSJob& job = parser.job();
    if (attributes.source) {
      RETURN_IF_FAILED(LoadRemoteDictionary(parser, attributes.source, dictionary_));
    } else {
      dictionary_ = MakeRef<SimpleDict>(job.pool, job.pool);
      if (!dictionary_) return ReportOutOfMemory(job);
    }

    DictionaryStack& stack = job.interpreter->dictionaries;
    // An element without a parent is the root of a part, where the stack is fresh and its depth 0.
    // Opening a scope makes it 1, so the check below passes and the push has a scope to belong to.
    if (!parent()) ownScope_.XPSRMIncrementDictionaryStack(stack);
    if (!stack.hasScope()) return XPSReportError(job, XPSErrorCode::kInternalError, "No DictionaryStack.");
    // A second dictionary in one scope is refused because its level would have the same depth as
    // the first, and closing the scope pops a single level.
    if (stack.scopeHasDictionary()) {
      return XPSReportError(job, XPSErrorCode::kLimitExceeded,
                            "A Dictionary at this stack level has already been completed.");
    }
    if (stack.XPSDictionaryStackPush(dictionary_)) return XPSErrorCode::kOk;
    return XPSReportError(job, XPSErrorCode::kOutOfMemory, "DictionaryStack Allocation Failure.");
  }

  XPSErrorCode Child(XPSParser& parser, Ref<XPSResource> child) override {
    XPSJob& job = parser.job();
    if (child->key().empty()) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute,
                            "Required \"Key\" attribute missing from element in resource dictionary.");
    }
    // A remote dictionary is shared with the store, so a resource added here would turn up
    // wherever else the dictionary is used.
    if (attributes.source) {
      return XPSReportError(job, XPSErrorCode::kLimitExceeded,
                            "Cannot alter dictionaries that have been create via remote ResourceDictionary.");
    }
    // A repeated key is no error: the insertion reports success and the earlier resource stays.
    return dictionary_->SimpleDictInsert(std::move(child)) ? XPSErrorCode::kOk : ReportOutOfMemory(job);
  }

  XPSErrorCode End(XPSParser&, XPSErrorCode status) override {
    // Only a part's root passes its dictionary on, which is how ParseDictionaryPart comes by it.
    // Inside a Resources element the stack's own reference keeps the dictionary until the owner's
    // scope closes.
    if (!parent()) created = std::move(dictionary_);
    return status;
  }

  // Opened just for the root of a part; for other elements its destructor finds nothing to close.
  XPSResourceScope ownScope_;
  Ref<SimpleDict> dictionary_;
};

}  // namespace

void XPSBindResources(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSResourceDictionaryElement>();
  bindings.parsers.key = XPSST_KeyParse;
  bindings.parsers.rscRef = XPSST_RscRefParse;
}

}  // namespace inkcount
