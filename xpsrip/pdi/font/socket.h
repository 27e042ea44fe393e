// The font socket: what a font engine must offer to be plugged into the RIP.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/font/glyph.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

enum class [[nodiscard]] FRSStatus : int32_t;
enum class FRSStatus : int32_t {
  kOk = 0,
  kFailed = 5,
  kNoRoom = 10,  // For another socket or another open font.
  kRasterFailed = 11,
  kOutOfMemory = 14,
};

enum class FRSSocketId : uint32_t { kFreeType = 11 };

enum class FRSFontType : uint32_t { kOpenType = 9 };

// A font whose bytes are fetched as the engine reads them, so that what it never reads need not be unpacked.
class FRSFontSource {
 public:
  virtual ~FRSFontSource() = default;

  // As the container claims it.
  virtual uint64_t size() const = 0;
  // Fills the whole buffer from `offset`, or fails.
  virtual bool Read(uint64_t offset, MutableBytes buffer) = 0;
};

// A font is given either by its bytes or by a source. Either must outlive every font that is opened on it.
struct FRSFontData {
  Bytes bytes;
  FRSFontSource* source = nullptr;  // Where the bytes are empty.
  uint32_t faceIndex = 0;           // Within a font collection.
};

// Everything besides the font that decides how a glyph comes out.
struct FRSFontSetting {
  // From glyph space (the em square, y upwards) to device distances; the translation is never used.
  PDIMatrix glyphMatrix;
  PDIMatrix sidewaysMatrix;
  PDIPoint resolution;  // Dots per inch.
  bool sideways = false;
  bool bold = false;
  bool italic = false;  // The slant is in the matrices already.

  const PDIMatrix& renderMatrix() const { return sideways ? sidewaysMatrix : glyphMatrix; }

  friend bool operator==(const FRSFontSetting& a, const FRSFontSetting& b) {
    const auto sameLinearPart = [](const PDIMatrix& m, const PDIMatrix& n) {
      return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d;
    };
    return sameLinearPart(a.glyphMatrix, b.glyphMatrix) && sameLinearPart(a.sidewaysMatrix, b.sidewaysMatrix) &&
           a.resolution == b.resolution && a.sideways == b.sideways && a.bold == b.bold && a.italic == b.italic;
  }
};

// The engine's own values; a key that is not shareable equals no other.
struct FRSRenditionKey {
  std::array<int64_t, 8> values{};
  bool shareable = false;

  friend bool operator==(const FRSRenditionKey& a, const FRSRenditionKey& b) {
    return a.shareable && b.shareable && a.values == b.values;
  }
};

// Names a glyph by its index in the font or by a character. Character 0 is glyph 0, the missing-character glyph.
class FRSGlyphCode {
 public:
  static constexpr FRSGlyphCode Index(int32_t index) { return FRSGlyphCode(-index); }
  static constexpr FRSGlyphCode Character(char32_t character) { return FRSGlyphCode(static_cast<int32_t>(character)); }

  constexpr bool isCharacter() const { return key_ > 0; }
  constexpr char32_t character() const { return static_cast<char32_t>(key_); }
  constexpr uint32_t index() const { return static_cast<uint32_t>(-key_); }
  // Differs between any two codes that differ.
  constexpr int32_t key() const { return key_; }

 private:
  explicit constexpr FRSGlyphCode(int32_t key) : key_(key) {}

  int32_t key_;
};

// A socket's own record of an open font. Destroying it closes the font, which must happen before the socket goes.
class FRSFont {
 public:
  virtual ~FRSFont() = default;
};

class FRSSocket {
 public:
  virtual ~FRSSocket() = default;

  virtual FRSStatus Init() = 0;
  // Another socket is about to become the current one.
  virtual void Leave() {}

  // Success means that the socket reads fonts of this type.
  virtual FRSStatus SetDLFont(const FRSFontData& data, std::string_view name, FRSFontType type) = 0;
  virtual FRSStatus OpenFont(const FRSFontData& data, PoolPtr<FRSFont>& font) = 0;

  // What decides how the font's glyphs come out under a setting, but for their advances, which then follow from their
  // design advances: settings with equal keys share one rendering. The engine may have to open the font to tell, and
  // after a failure the font must be set again.
  virtual FRSStatus RenditionKey(FRSFont&, const FRSFontSetting&, FRSRenditionKey& key) {
    key = {};
    return FRSStatus::kOk;
  }

  // Chooses what RenderGlyph renders. After a failure of either, the font must be set again.
  virtual FRSStatus SetFont(FRSFont& font, const FRSFontSetting& setting) = 0;
  virtual FRSStatus RenderGlyph(FRSGlyphCode code, FRSGlyph& glyph) = 0;
};

}  // namespace inkcount
