// Piece names, the name hash and reference resolution.
#include "xpsrip/xps/package/part_name.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace inkcount {
namespace {

// Leaves `text` alone unless the suffix is there, so a caller can try an optional one such as
// ".last" and carry on.
bool ConsumeSuffix(std::string_view& text, std::string_view suffix) {
  if (!EndsWithIgnoringCase(text, suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

// Up to and including the last slash.
std::string_view FolderOf(std::string_view name) { return name.substr(0, name.rfind('/') + 1); }

// `folder` ends in a slash.
std::string_view ParentOf(std::string_view folder) { return FolderOf(folder.substr(0, folder.size() - 1)); }

// "a/_rels/b.x.rels" gives "a/", and "_rels/.rels" gives the empty root folder. Any other name
// gives its own folder.
std::string_view BaseFolderOf(std::string_view baseName) {
  const std::string_view folder = FolderOf(baseName);
  return folder == "_rels/" || folder.ends_with("/_rels/") ? ParentOf(folder) : folder;
}

}  // namespace

// Works from the end towards the front: "a/b.x/[12].last.piece" loses ".piece", ".last", "]", the
// digits and "/[", which leaves part "a/b.x", number 12 and last set.
std::optional<XPSPieceName> XPSParsePieceName(std::string_view name) {
  constexpr size_t kShortestPartName = 2;
  if (!ConsumeSuffix(name, ".piece")) return std::nullopt;
  const bool last = ConsumeSuffix(name, ".last");
  if (!ConsumeSuffix(name, "]")) return std::nullopt;
  const std::string_view digits = name.substr(name.find_last_not_of("0123456789") + 1);
  name.remove_suffix(digits.size());
  if (!ConsumeSuffix(name, "/[") || name.size() < kShortestPartName) return std::nullopt;

  uint64_t number = 0;
  // The limit is applied at every digit, so the product stays far below 64 bits however long the
  // number is.
  for (const char digit : digits) number = std::min<uint64_t>(number * 10 + (digit - '0'), XPSPieceName::kTooLarge);
  return XPSPieceName{name, static_cast<uint32_t>(number), last};
}

// Names that compare equal must hash alike, hence the upper case. The checksum is carried from run
// to run, so names longer than the buffer hash as if taken in one go.
uint32_t XPSPartNameHash(std::string_view name) {
  if (const auto piece = XPSParsePieceName(name)) name = piece->part;
  uLong crc = 0;
  std::array<uint8_t, 128> upper;
  while (!name.empty()) {
    const std::string_view run = name.substr(0, upper.size());
    std::transform(run.begin(), run.end(), upper.begin(), ToUpper);
    crc = crc32_z(crc, upper.data(), run.size());
    name.remove_prefix(run.size());
  }
  return static_cast<uint32_t>(crc);
}

// A percent sign is copied as it is, so an encoded name is not encoded twice: "a b" and "a%20b"
// both become "a%20b".
bool XPSPartNameAppend(std::string_view text, PoolString& name) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  const auto needsEscape = [](uint8_t byte) { return byte == ' ' || byte >= 0x80; };
  for (;; text.remove_prefix(1)) {
    const size_t plain = std::find_if(text.begin(), text.end(), needsEscape) - text.begin();
    if (!name.Append(text.substr(0, plain))) return false;
    text.remove_prefix(plain);
    if (text.empty()) return true;
    const uint8_t byte = text.front();
    const char escape[] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    if (!name.Append({escape, sizeof escape})) return false;
  }
}

// In "Documents/1/Pages/1.fpage" the reference "../Resources/f.odttf" starts from
// "Documents/1/Pages/", goes up to "Documents/1/" and ends as "Documents/1/Resources/f.odttf".
bool XPSPartNameResolve(std::string_view baseName, std::string_view reference, PoolString& name) {
  const bool absolute = Consume(reference, '/');
  if (!name.Assign(absolute ? std::string_view() : BaseFolderOf(baseName))) return false;
  for (size_t slash; (slash = reference.find('/')) != std::string_view::npos; reference.remove_prefix(slash + 1)) {
    const std::string_view segment = reference.substr(0, slash + 1);
    if (segment == "../") {
      // A relative reference that climbs above the root simply stays there, since the parent of an
      // empty folder comes out empty.
      if (absolute && name.empty()) return false;
      name.truncate(ParentOf(name).size());
    } else if (segment != "./" && !XPSPartNameAppend(segment, name)) {
      return false;
    }
  }
  return XPSPartNameAppend(reference, name);
}

}  // namespace inkcount
