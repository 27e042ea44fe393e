// Which part has which content type. The answer is in "[Content_Types].xml", which may come after the parts that it
// describes, so asking may pull the package.
#pragma once

#include <optional>
#include <string_view>

#include "xpsrip/xps/opc/content_type.h"
#include "xpsrip/xps/opc/control_part.h"
#include "xpsrip/xps/package/part_name.h"

namespace inkcount {

struct XPSContentTypeEntry {
  XPSContentType type = XPSContentType::kOther;
  const char* name = "";  // Also of a type that is not known. It lasts as long as the job.
};

// kNotFound, without a report, when the package gives the part no type.
XPSErrorCode XPSContentTypeLookup(XPSJob& job, std::string_view partName, XPSContentTypeEntry& entry);

// kBadContainer, reported, unless the part has the expected type.
XPSErrorCode XPSContentTypeCheck(XPSJob& job, std::string_view partName, XPSContentType expected);

// At the end of the job: reads what is left of the content-types part.
XPSErrorCode XPSContentTypeEpilog(XPSJob& job);

// The state behind these calls; a member of XPSOpc.
class XPSContentTypes {
 public:
  enum class Scope { kExtension, kPartName };

  explicit XPSContentTypes(XPSJob& job);
  [[nodiscard]] bool Init();

  // Takes a new part if it is the content-types part or its next piece.
  XPSErrorCode ControlPart(Ref<XPSInputPart>& part);

  XPSErrorCode Add(Scope scope, XPSText key, XPSText type);

  // A Default that is not `wanted` is believed only when no Override can follow any more.
  XPSErrorCode Lookup(std::string_view partName, std::optional<XPSContentType> wanted, XPSContentTypeEntry& entry);

  XPSErrorCode Epilog() { return reader_.ReadToEnd("Error looking for final content type piece"); }

 private:
  struct Rule {
    XPSContentTypeEntry entry() const;

    PoolString key;
    XPSContentType type;
    PoolString otherName;
  };

  const Rule* FindDefault(std::string_view partName) const;

  XPSJob& job_;
  XPSNameMap<Rule> defaults_;  // In document order, since none is ever erased.
  XPSNameMap<Rule> overrides_;
  XPSControlPartReader reader_;
};

}  // namespace inkcount
