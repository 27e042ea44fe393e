// The names of the known content types.
#include "xpsrip/xps/opc/content_type.h"

#include <array>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/status.h"

namespace inkcount {
namespace {

// Turns content type names into enumerators and back by position alone: a name's index here is the
// numeric value of its enumerator. The table must therefore keep the order of XPSContentType, so
// that "image/tiff" at index 2 is kTiff.
constexpr std::array<std::string_view, ToNumber(XPSContentType::kOther)> kNames = {
    "image/png",
    "image/jpeg",
    "image/tiff",
    "application/xml",
    "image/vnd.ms-photo",
    "application/vnd.ms-opentype",
    "application/vnd.ms-color.iccprofile",
    "application/vnd.ms-printing.printticket+xml",
    "application/vnd.ms-package.xps-fixedpage+xml",
    "application/vnd.ms-package.obfuscated-opentype",
    "application/vnd.ms-package.xps-fixeddocument+xml",
    "application/vnd.ms-package.xps-storyfragments+xml",
    "application/vnd.ms-package.xps-discard-control+xml",
    "application/vnd.ms-package.xps-documentstructure+xml",
    "application/vnd.ms-package.xps-resourcedictionary+xml",
    "application/vnd.ms-package.xps-fixeddocumentsequence+xml",
    "application/vnd.openxmlformats-package.relationships+xml",
    "application/vnd.openxmlformats-package.core-properties+xml",
};

}  // namespace

XPSContentType XPSFindContentType(std::string_view name) {
  const auto isName = [name](std::string_view known) { return EqualsIgnoringCase(known, name); };
  // A name that is not in the table gives the end iterator, whose distance from the start is 18,
  // the value of kOther.
  return static_cast<XPSContentType>(std::find_if(kNames.begin(), kNames.end(), isName) - kNames.begin());
}

const char* XPSContentTypeName(XPSContentType type) {
  // kOther has no slot in the table, so indexing with it would run past the end.
  return type == XPSContentType::kOther ? "" : kNames[ToNumber(type)].data();
}

}  // namespace inkcount
