// The content types that the system knows.
#pragma once

#include <cstdint>
#include <string_view>

namespace inkcount {

enum class XPSContentType : uint8_t {
  kPng,
  kJpeg,
  kTiff,
  kXml,
  kJpegXr,
  kOpenType,
  kIccProfile,
  kPrintTicket,
  kFixedPage,
  kObfuscatedOpenType,
  kFixedDocument,
  kStoryFragments,
  kDiscardControl,
  kDocumentStructure,
  kResourceDictionary,
  kFixedDocumentSequence,
  kRelationships,
  kCoreProperties,
  kOther,
};

// Ignores letter case.
XPSContentType XPSFindContentType(std::string_view name);

// Such as "image/png"; empty for kOther.
const char* XPSContentTypeName(XPSContentType type);

}  // namespace inkcount
