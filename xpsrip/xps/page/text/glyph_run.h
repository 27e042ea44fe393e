// Resolves the UnicodeString and Indices of a Glyphs element into the glyphs to draw.
#pragma once

#include <optional>

#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/font/socket.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/markup/attributes.h"

namespace inkcount {

// Lengths are in hundredths of the em size.
struct XPSGlyphRunEntry {
  FRSGlyphCode code;
  std::optional<float> advance;  // The font's own when absent.
  PDIPoint offset;               // Along the baseline, and upwards.
};

struct XPSGlyphRun {
  explicit XPSGlyphRun(PMPool& pool) : entries(pool) {}

  PoolVector<XPSGlyphRunEntry> entries;
  PDIPoint origin;
  float emSize = 0;
  bool rightToLeft = false;
  bool sideways = false;
  bool bold = false;
  bool italic = false;
};

// kFontInitError for right-to-left sideways text, for nothing to draw, and for more glyph specifications than the
// string could have characters where no cluster map explains it.
XPSErrorCode XPSGlyphsCheckStrings(const XPSGlyphsAttributes& attributes);

// Appends to `run`. Reports nothing.
XPSErrorCode XPSResolveCharacterStrings(std::string_view indices, std::string_view unicodeString,
                                        PoolVector<XPSGlyphRunEntry>& run);

}  // namespace inkcount
