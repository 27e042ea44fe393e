/*
 * Caches fonts, their instances and their rendered glyphs. A font is found by its URI and an
 * instance by its setting within the font; both lists run from least to most recently used, and
 * their items are stamped with the current page. A new glyph is first sought in twins, which are
 * instances of the same font with an equal rendition key, and goes to the font engine only if none
 * has it. Memory is given back between pages when much is held, and whenever the pool calls the
 * registered reclaim function.
 */
#include "xpsrip/xps/page/text/font_cache.h"

#include <algorithm>
#include <utility>

#include "xpsrip/freetype2/socket.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// These bound the searches, whatever the document does. The least recently used makes room.
constexpr size_t kMaxFonts = 512;
constexpr size_t kMaxInstancesPerFont = 256;

// 24 MiB, for font data and glyphs together. It is compared only when a page begins, so a single
// page may go beyond it.
constexpr size_t kBytesKeptBetweenPages = size_t{24} << 20;

// Moves what it finds to the end, where the next search begins.
template <typename T, typename Matches>
Ref<T> FindRecent(PoolVector<Ref<T>>& items, Matches matches) {
  // Searches backwards from the most recent. The rotation shifts the later items down by one:
  // finding B in A B C D leaves A C D B.
  for (Ref<T>* item = items.end(); item != items.begin();) {
    if (!matches(**--item)) continue;
    std::rotate(item, item + 1, items.end());
    return items.back();
  }
  return nullptr;
}

template <typename T>
[[nodiscard]] bool AddRecent(PoolVector<Ref<T>>& items, Ref<T> item, size_t limit) {
  // The front item is the least recently used. Dropping it gives up the list's reference only, so
  // whoever still holds the item can go on using it.
  if (items.size() == limit) items.erase(items.begin());
  return items.Push(std::move(item));
}

// Keeps the array itself, which somebody may be in the middle of growing.
template <typename T>
bool DropUnused(PoolVector<Ref<T>>& items, uint32_t page) {
  const size_t before = items.size();
  // A count of 1 is the list's own reference; an item that is held elsewhere stays, however old it
  // is. The order of those that stay is kept, as the searches rely on it.
  const auto unused = [page](const Ref<T>& item) { return item->refCount() == 1 && item->lastPage < page; };
  items.erase(std::remove_if(items.begin(), items.end(), unused), items.end());
  return items.size() < before;
}

// All but the advance. The bitmap is shared, as it is with the display list.
[[nodiscard]] bool CopyRendering(const FRSGlyph& from, FRSGlyph& to) {
  to.kind = from.kind;
  to.xOffset = from.xOffset;
  to.yOffset = from.yOffset;
  to.width = from.width;
  to.rows = from.rows;
  // The design advance and its units go along so that the copy can itself serve as the source for
  // another twin.
  to.designAdvance = from.designAdvance;
  to.unitsPerEm = from.unitsPerEm;
  to.bitmap = from.bitmap;
  return to.outline.Assign(from.outline.span());
}

size_t BytesOf(const FRSGlyph& glyph) {
  // A bitmap shared between twins is counted in full for each of them, so the sum may exceed what
  // is really held.
  return sizeof glyph + (glyph.bitmap ? sizeof(DLMask) + glyph.bitmap->size() : glyph.outline.span().size_bytes());
}

}  // namespace

// The pool was given a plain pointer to this cache, so it has to forget it before the members go.
XPSFontCache::~XPSFontCache() { PMUnregisterReclaim(job_.pool, PMSlot::kFontCache); }

XPSErrorCode XPSFontCache::XPSStartUpFonts() {
  PMRegisterReclaim(job_.pool, PMSlot::kFontCache, XPSFontCacheMemoryReclaim, this);
  if (!Failed(registry_.FRSinstallrip(FRSSocketId::kFreeType, FT2XPSSocketCreate(job_.pool)))) return XPSErrorCode::kOk;
  return XPSReportError(job_, XPSErrorCode::kFontInitError, "Failure reported by FRSinstallrip");
}

void XPSFontCache::BeginPage() {
  size_t bytes = 0;
  for (const Ref<XPSFontCacheEntry>& font : fonts_) {
    bytes += font->data.unpacked().size();
    for (const Ref<XPSFontInstance>& instance : font->instances) bytes += instance->glyphBytes;
  }
  // The number is still that of the page just ended, whose fonts and instances therefore stay.
  // With page_ at 7, those last used on page 6 or earlier go, unless they are held elsewhere.
  if (bytes > kBytesKeptBetweenPages) DropUnusedBefore(page_);
  ++page_;
}

bool XPSFontCache::XPSFontCacheMemoryReclaim(void* cache, PMFlags) {
  // The highest page number makes even the current page's items old enough to drop, so here only
  // references held elsewhere protect them.
  return static_cast<XPSFontCache*>(cache)->DropUnusedBefore(UINT32_MAX);
}

bool XPSFontCache::DropUnusedBefore(uint32_t page) {
  bool dropped = DropUnused(fonts_, page);
  // Fonts that stay may still lose old instances. The |= runs the call for each font, where ||
  // would stop after the first success.
  for (const Ref<XPSFontCacheEntry>& font : fonts_) dropped |= DropUnused(font->instances, page);
  return dropped;
}

XPSErrorCode XPSFontCache::XPSFontCacheFindFont(std::string_view uri, Ref<XPSFontCacheEntry>& font) {
  job_.pool.work().Charge(cost::NameSearch(fonts_.size(), uri.size()) + uri.size());
  font = FindRecent(fonts_, [uri](const XPSFontCacheEntry& entry) { return entry.uri == uri; });
  if (!font) {
    font = MakeRef<XPSFontCacheEntry>(job_.pool, job_.pool);
    if (!font || !font->uri.Assign(uri)) return ReportOutOfMemory(uri);
    // The font joins the list only once it is open, so one that fails is not found later and is
    // loaded afresh at the next request.
    RETURN_IF_FAILED(OpenFont(uri, *font));
    if (!AddRecent(fonts_, font, kMaxFonts)) return ReportOutOfMemory(uri);
  }
  font->lastPage = page_;
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSFontCache::OpenFont(std::string_view uri, XPSFontCacheEntry& font) {
  RETURN_IF_FAILED(XPSLoadFontPart(job_, uri, font.data));
  const FRSFontData data = font.data.EngineData();
  RETURN_IF_FAILED(
      ReportIfFailed(registry_.FRSsetdlfont(data, uri, FRSFontType::kOpenType), "Glyph FRSsetdlfont", font));
  // The handle filled in here is what later calls to the registry name the font by.
  return ReportIfFailed(registry_.FRSpclfindfont(data, font.handle), "Glyph FRSpclfindfont", font);
}

XPSErrorCode XPSFontCache::XPSFontCacheFindInstance(XPSFontCacheEntry& font, const FRSFontSetting& setting,
                                                    Ref<XPSFontInstance>& instance) {
  instance = FindRecent(font.instances, [&](const XPSFontInstance& known) { return known.setting == setting; });
  if (!instance) {
    FRSRenditionKey rendition;
    if (const FRSStatus status = registry_.RenditionKeyOf(font.handle, setting, rendition); Failed(status)) {
      selectedSerial_ = 0;  // The socket may have closed the font.
      return ReportIfFailed(status, "Font cache FRSRenditionKey", font);
    }
    instance = MakeRef<XPSFontInstance>(job_.pool, job_.pool, setting, job_.pool.NewSerial(), rendition);
    if (!instance) return ReportOutOfMemory(font.uri);
    // This must come before the instance joins the list, or it would match its own rendition key
    // and count as its own twin.
    instance->twinned = FindTwins(font, rendition);
    if (!AddRecent(font.instances, instance, kMaxInstancesPerFont)) return ReportOutOfMemory(font.uri);
  }
  instance->lastPage = page_;
  return XPSErrorCode::kOk;
}

bool XPSFontCache::FindTwins(XPSFontCacheEntry& font, const FRSRenditionKey& rendition) {
  bool found = false;
  for (const Ref<XPSFontInstance>& known : font.instances) {
    if (known->rendition != rendition) continue;
    // The mark goes both ways, since an instance that was alone until now may take glyphs from the
    // new one. It is not taken back when a twin is dropped; the search then just finds nothing.
    known->twinned = true;
    found = true;
  }
  return found;
}

const FRSGlyph* XPSFontCache::FindRendered(const XPSFontCacheEntry& font, const XPSFontInstance& instance,
                                           FRSGlyphCode code) {
  if (!instance.twinned) return nullptr;
  for (const Ref<XPSFontInstance>& other : font.instances) {
    if (other.get() == &instance || other->rendition != instance.rendition) continue;
    if (const PoolPtr<FRSGlyph>* rendered = other->glyphs.find(code.key())) return rendered->get();
  }
  return nullptr;
}

XPSErrorCode XPSFontCache::RenderAnew(XPSFontCacheEntry& font, const XPSFontInstance& instance, FRSGlyphCode code,
                                      FRSGlyph& rendered) {
  // The serial is cleared before the engine is called and set again only after the glyph has been
  // rendered. A failure on the way thus leaves no instance counted as selected, and the next glyph
  // selects its font again. Successive glyphs of one instance skip the selection.
  if (std::exchange(selectedSerial_, 0) != instance.serial) {
    ++fontSelections_;
    job_.pool.work().Charge(cost::kFontSelection);
    RETURN_IF_FAILED(ReportIfFailed(registry_.FRSsetDirBoldOblFont(font.handle, instance.setting),
                                    "Font cache glyph FRSsetDirBoldOblFont", font));
  }
  job_.pool.work().Charge(cost::kGlyphRendering);
  // Only the engine gets the mapped character; the glyph is filed under the code that was asked
  // for.
  const FRSGlyphCode fontCode =
      code.isCharacter() ? FRSGlyphCode::Character(XPSMapCharForFont(font.data, code.character())) : code;
  RETURN_IF_FAILED(ReportIfFailed(registry_.FRSripchar(fontCode, rendered), "FC glyph ripchar", font));
  selectedSerial_ = instance.serial;
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSFontCache::RenderGlyph(XPSFontCacheEntry& font, XPSFontInstance& instance, FRSGlyphCode code,
                                       const FRSGlyph*& glyph) {
  PoolPtr<FRSGlyph> rendered = MakePooled<FRSGlyph>(job_.pool, job_.pool);
  if (!rendered) return ReportOutOfMemory(font.uri);

  if (const FRSGlyph* twin = FindRendered(font, instance, code)) {
    if (!CopyRendering(*twin, *rendered)) return ReportOutOfMemory(font.uri);
    // Twins share a rendition but differ in their settings, so the advance is worked out from
    // design units with this instance's own matrix.
    rendered->advance = FRSDesignToDevice(instance.setting.renderMatrix(), twin->designAdvance, twin->unitsPerEm);
  } else {
    RETURN_IF_FAILED(RenderAnew(font, instance, code, *rendered));
  }
  // Taken before the move below, which hands the glyph over to the instance; the caller gets a
  // pointer that it does not own.
  glyph = rendered.get();
  if (!instance.glyphs.Insert(code.key(), std::move(rendered))) return ReportOutOfMemory(font.uri);
  // Counted after the insertion, so that BeginPage sums only glyphs that the instance holds.
  instance.glyphBytes += BytesOf(*glyph);
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSFontCache::ReportOutOfMemory(std::string_view uri) const {
  return XPSReportError(job_, XPSErrorCode::kOutOfMemory, "Font cache memory error, %.*s font",
                        SaturateCast<int>(uri.size()), uri.data());
}

XPSErrorCode XPSFontCache::ReportIfFailed(FRSStatus status, const char* call, const XPSFontCacheEntry& font) const {
  if (!Failed(status)) return XPSErrorCode::kOk;
  // Running out of memory keeps its own code; other failures become kPdiError, and their number
  // appears only in the message.
  const XPSErrorCode code = status == FRSStatus::kOutOfMemory ? XPSErrorCode::kOutOfMemory : XPSErrorCode::kPdiError;
  return XPSReportError(job_, code, "%s error %d, fontID %p", call, ToNumber(status), static_cast<const void*>(&font));
}

}  // namespace inkcount
