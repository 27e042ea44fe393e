// The job's fonts and rendered glyphs: an entry for each FontUri, in it an instance for each size and style, and in
// that every glyph that has been asked for. Where a run stands is no part of the key, so a glyph is rendered once.
//
// Whoever draws holds references to the entry and the instance. The cache gives up only what nobody else holds, so
// there is no in-use flag to forget, and a brush may draw further text in the middle of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xpsrip/pdi/font/registry.h"
#include "xpsrip/pm/hash_map.h"
#include "xpsrip/pm/string.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/page/text/font_part.h"

namespace inkcount {

struct XPSFontInstance final : RefCounted {
  XPSFontInstance(PMPool& pool, const FRSFontSetting& inSetting, uint64_t inSerial, const FRSRenditionKey& inRendition)
      : setting(inSetting), serial(inSerial), rendition(inRendition), glyphs(pool) {}

  const FRSFontSetting setting;
  const uint64_t serial;  // Unlike its address, never that of an instance that has gone.
  // Sizes that differ by a hair often draw alike, and then a glyph that one of them has rendered is only placed anew
  // for the others.
  const FRSRenditionKey rendition;
  bool twinned = false;  // Some other instance of the font draws alike.
  PoolHashMap<int32_t, PoolPtr<FRSGlyph>> glyphs;
  size_t glyphBytes = 0;
  uint32_t lastPage = 0;
};

struct XPSFontCacheEntry final : RefCounted {
  explicit XPSFontCacheEntry(PMPool& pool) : uri(pool), data(pool), instances(pool) {}

  PoolString uri;
  XPSFontData data;
  FRSFontHandle handle;                        // Reads the data, so it comes after it and goes before it.
  PoolVector<Ref<XPSFontInstance>> instances;  // The most recently used last.
  uint32_t lastPage = 0;
};

// Every call reports its own failures.
class XPSFontCache {
 public:
  explicit XPSFontCache(XPSJob& job) : job_(job), fonts_(job.pool) {}
  XPSFontCache(const XPSFontCache&) = delete;
  XPSFontCache& operator=(const XPSFontCache&) = delete;
  ~XPSFontCache();

  XPSErrorCode XPSStartUpFonts();

  // When the cache has grown large, drops what the page before did not use. Within a page it may grow freely: a few
  // large fonts that pushed each other out would be inflated again for every line.
  void BeginPage();

  // Loads and opens the font on its first use.
  XPSErrorCode XPSFontCacheFindFont(std::string_view uri, Ref<XPSFontCacheEntry>& font);
  XPSErrorCode XPSFontCacheFindInstance(XPSFontCacheEntry& font, const FRSFontSetting& setting,
                                        Ref<XPSFontInstance>& instance);

  // The glyph stays where it is for as long as the instance is held.
  XPSErrorCode FindGlyph(XPSFontCacheEntry& font, XPSFontInstance& instance, FRSGlyphCode code,
                         const FRSGlyph*& glyph) {
    const PoolPtr<FRSGlyph>* cached = instance.glyphs.find(code.key());
    if (!cached) return RenderGlyph(font, instance, code, glyph);
    glyph = cached->get();
    return XPSErrorCode::kOk;
  }

  // How often a font has been set in the socket.
  uint32_t fontSelections() const { return fontSelections_; }

 private:
  static bool XPSFontCacheMemoryReclaim(void* cache, PMFlags flags);

  XPSErrorCode OpenFont(std::string_view uri, XPSFontCacheEntry& font);
  // Tells whether some instance of the font draws alike, and makes each of them twinned.
  static bool FindTwins(XPSFontCacheEntry& font, const FRSRenditionKey& rendition);
  // The glyph as another instance that draws alike has rendered it, or null.
  static const FRSGlyph* FindRendered(const XPSFontCacheEntry& font, const XPSFontInstance& instance,
                                      FRSGlyphCode code);
  XPSErrorCode RenderGlyph(XPSFontCacheEntry& font, XPSFontInstance& instance, FRSGlyphCode code,
                           const FRSGlyph*& glyph);
  XPSErrorCode RenderAnew(XPSFontCacheEntry& font, const XPSFontInstance& instance, FRSGlyphCode code,
                          FRSGlyph& rendered);
  // Drops what nobody holds and was last used before `page`, and tells whether there was any.
  bool DropUnusedBefore(uint32_t page);
  XPSErrorCode ReportOutOfMemory(std::string_view uri) const;
  XPSErrorCode ReportIfFailed(FRSStatus status, const char* call, const XPSFontCacheEntry& font) const;

  XPSJob& job_;
  FRSRegistry registry_;
  PoolVector<Ref<XPSFontCacheEntry>> fonts_;  // The most recently used last. They go before the registry.
  uint32_t page_ = 0;
  uint64_t selectedSerial_ = 0;  // Of the instance that the socket is set for; 0 for none.
  uint32_t fontSelections_ = 0;
};

}  // namespace inkcount
