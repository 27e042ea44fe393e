// Font parts: loading them, undoing their obfuscation, and the little that is read from them without the font engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/job.h"

namespace inkcount {

// The platform and encoding ids of a cmap subtable.
struct XPSCmapEncoding {
  uint16_t platform;
  uint16_t encoding;

  friend bool operator==(XPSCmapEncoding, XPSCmapEncoding) = default;
};

inline constexpr XPSCmapEncoding kXPSSymbolCmap = {3, 0};
inline constexpr XPSCmapEncoding kXPSWansungCmap = {3, 5};

struct XPSFontData {
  explicit XPSFontData(PMPool& pool) : bytes(pool) {}

  PoolVector<uint8_t> bytes;
  uint32_t faceIndex = 0;
  bool isSymbol = false;
  std::optional<XPSCmapEncoding> onlyCmap;
};

// A FontUri is a part name, and for a face of a collection "#" and its index.
inline std::string_view XPSFontPartName(std::string_view uri) { return uri.substr(0, uri.find('#')); }

XPSErrorCode XPSLoadFontPart(XPSJob& job, std::string_view uri, XPSFontData& data);

// Undoes the obfuscation of the XPS standard, whose key is the GUID that the part is named by. Under any other name the
// bytes stay as they are.
void XPSDeobfuscateFont(std::string_view partName, MutableBytes font);

// Both know single fonts with TrueType outlines only. The first gives nothing unless there is exactly one subtable.
std::optional<XPSCmapEncoding> XPSFontCmapEncoding(Bytes font);
bool XPSFontHasCmap(Bytes font, XPSCmapEncoding encoding);

// The code under which the font's character map files a Unicode character; 0 when it has no place there.
char32_t XPSMapCharForFont(const XPSFontData& font, char32_t character);

}  // namespace inkcount
