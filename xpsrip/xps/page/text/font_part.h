// Font parts: loading them, undoing their obfuscation, and the little that is read from them without the font engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pdi/font/socket.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/package/part.h"

namespace inkcount {

// The platform and encoding ids of a cmap subtable.
struct XPSCmapEncoding {
  uint16_t platform;
  uint16_t encoding;

  friend bool operator==(XPSCmapEncoding, XPSCmapEncoding) = default;
};

inline constexpr XPSCmapEncoding kXPSSymbolCmap = {3, 0};
inline constexpr XPSCmapEncoding kXPSWansungCmap = {3, 5};

// The bytes of a font part. A large deflated part whose engine reads all lie in its first half is inflated only as far
// as it is read. Producers commonly put the layout tables, which only shaping reads, after all the others; and zlib,
// which can stop anywhere, takes about twice as long per byte as libdeflate, which can only inflate a part whole. (It
// runs more than twice the instructions, but libdeflate does fewer in each cycle.) Either way the font is kept only up
// to the end of the last table that the engine reads, and the engine reads it in place.
class XPSFontData final : public FRSFontSource {
 public:
  explicit XPSFontData(PMPool& pool) : bytes_(pool) {}

  // Reports its own failures. The name is the one that the part was asked for by.
  XPSErrorCode Load(XPSJob& job, XPSInputPart& part, std::string_view name, bool obfuscated);

  // What the font engine is to read. It holds on to this record.
  FRSFontData EngineData() {
    return gradual_ ? FRSFontData{{}, this, faceIndex} : FRSFontData{bytes_.span(), nullptr, faceIndex};
  }

  // Those inflated so far and kept: up to the end of the tables that the engine reads, unless those came only in part.
  Bytes unpacked() const { return bytes_.span(); }
  // The bytes up to `end`, or all that there are if there are fewer.
  Bytes UnpackTo(uint64_t end);

  uint64_t size() const override { return gradual_ ? claimed_ : bytes_.size(); }
  bool Read(uint64_t offset, MutableBytes buffer) override;

  uint32_t faceIndex = 0;
  bool isSymbol = false;
  std::optional<XPSCmapEncoding> onlyCmap;

 private:
  // Leaves `gradual_` false unless the engine is expected to read no more than the first half.
  bool StartGradually(XPSInputPart& part, std::string_view name, bool obfuscated);

  bool Resume();
  // Once the font is loaded: the engine is given no more than the bytes that it may read, and those in place.
  void KeepWhatTheEngineReads();

  PoolVector<uint8_t> bytes_;
  Ref<XPSInputPart> part_;    // Set while the bytes come gradually.
  Ref<XPSInputStream> rest_;  // Brings the bytes after those inflated, unless it has been given up.
  uint32_t claimed_ = 0;
  size_t step_ = 0;  // Of inflation, and of the memory taken for it.
  bool gradual_ = false;
  bool ended_ = false;  // Nothing more can come: the data has ended or is damaged.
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
