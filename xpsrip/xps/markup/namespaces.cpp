// The table of known namespaces.
#include "xpsrip/xps/markup/namespaces.h"

#include "xpsrip/base/ascii.h"

namespace inkcount {
namespace {

struct KnownNamespace {
  XPSNamespace ns;
  std::string_view uri;  // A bare path matches on any host and in any letter case.
};

// Page markup comes first: it is asked for with every element of every page.
constexpr KnownNamespace XPSKnownNamespaces[] = {
    {XPSNamespace::kXps, "http://schemas.microsoft.com/xps/2005/06"},
    {XPSNamespace::kResourceKey, "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"},
    {XPSNamespace::kXml, "http://www.w3.org/XML/1998/namespace"},
    {XPSNamespace::kCompatibility, "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {XPSNamespace::kRelationships, "http://schemas.openxmlformats.org/package/2006/relationships"},
    {XPSNamespace::kContentTypes, "http://schemas.openxmlformats.org/package/2006/content-types"},
    {XPSNamespace::kCoreProperties, "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {XPSNamespace::kDiscardControl, "http://schemas.microsoft.com/xps/2005/06/discard-control"},
    {XPSNamespace::kDocumentStructure, "http://schemas.microsoft.com/xps/2005/06/documentstructure"},
    {XPSNamespace::kPrintSchemaFramework, "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"},
    {XPSNamespace::kPrintSchemaKeywords, "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"},
    {XPSNamespace::kXmlSchema, "http://www.w3.org/2001/XMLSchema"},
    {XPSNamespace::kXmlSchemaInstance, "http://www.w3.org/2001/XMLSchema-instance"},
    {XPSNamespace::kExtension, "/imaging/rvx/8.0"},
    {XPSNamespace::kIgnorableExtension, "/imaging/rvx/8.0ignorable"},
    {XPSNamespace::kPrinterVendor, "/windows/2003/08/printing/KORVALDPRINTER"},
};

// What follows "scheme://host"; empty when `uri` does not have that form.
std::string_view PathOf(std::string_view uri) {
  constexpr std::string_view kBeforeHost = "://";
  const size_t scheme = uri.find(kBeforeHost);
  if (scheme == std::string_view::npos) return {};
  const size_t path = uri.find('/', scheme + kBeforeHost.size());
  return path == std::string_view::npos ? std::string_view() : uri.substr(path);
}

}  // namespace

XPSNamespace XPSFindKnownNamespace(std::string_view uri) {
  for (const KnownNamespace& known : XPSKnownNamespaces) {
    if (known.uri.front() == '/' ? EqualsIgnoringCase(PathOf(uri), known.uri) : uri == known.uri) return known.ns;
  }
  return XPSNamespace::kNone;
}

const char* XPSNamespaceUri(XPSNamespace ns) {
  for (const KnownNamespace& known : XPSKnownNamespaces) {
    if (known.ns == ns) return known.uri.data();
  }
  return "";
}

}  // namespace inkcount
