// The XML namespaces that the parser understands. Each URI met in markup is mapped onto one of them once, so that
// everything after that compares small numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace inkcount {

enum class XPSNamespace : uint8_t {
  kNone,       // No namespace, or one that is neither understood nor declared ignorable.
  kIgnorable,  // Not understood, but named by an mc:Ignorable attribute in force.
  kPrintSchemaFramework,
  kPrintSchemaKeywords,
  kXps,
  kDiscardControl,
  kDocumentStructure,
  kResourceKey,
  kCompatibility,
  kContentTypes,
  kCoreProperties,
  kRelationships,
  kExtension,
  kIgnorableExtension,
  kXmlSchema,
  kXmlSchemaInstance,
  kXml,
  kPrinterVendor,
};

// The known namespace that `uri` names, or kNone.
XPSNamespace XPSFindKnownNamespace(std::string_view uri);

// The URI for messages: only the path where any host is accepted, and "" for kNone and kIgnorable.
const char* XPSNamespaceUri(XPSNamespace ns);

}  // namespace inkcount
