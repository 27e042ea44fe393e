/*
 * Turns the option text into one normalized copy and answers each read by searching that copy from
 * its start. Named options go through a table that maps names to enum numbers, gives a second key
 * for bare numbers and holds the default; plain integers skip the table. Nothing is cached or
 * consumed, so reads may come in any order.
 */
#include "host/options.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

// An option's value, whichever of the enums it belongs to.
struct OptionNumber {
  // Implicit on purpose, so that the tables below can list values of different enums in one entry
  // type.
  template <typename Enum>
  constexpr OptionNumber(Enum value) : number(static_cast<int32_t>(value)) {}
  int32_t number;
};

struct OptionValueEntry {
  std::string_view name;
  OptionNumber value;
};

struct OptionKeyEntry {
  std::string_view key;
  std::span<const OptionValueEntry> values;
  std::string_view alias;
  OptionNumber defaultValue;
};

// Names are compared exactly with text that was put in upper case outside quotes, so they must be
// written in upper case and without blanks.
constexpr OptionValueEntry kSourceTypes[] = {{"EMF", SourceType::kEmf}, {"XPS", SourceType::kXps}};
constexpr OptionValueEntry kReduceLevels[] = {{"OCTA", ReduceLevel::kOcta},
                                              {"TETRA", ReduceLevel::kTetra},
                                              {"HALF", ReduceLevel::kHalf},
                                              {"FULL", ReduceLevel::kFull},
                                              {"BGRO", ReduceLevel::kBgro}};
constexpr OptionValueEntry kObjectModes[] = {{"NONE", ObjectMode::kNone}, {"PTG", ObjectMode::kPtg}};
constexpr OptionValueEntry kColorModes[] = {{"MONO", ColorMode::kMono}, {"COLOR", ColorMode::kColor}};
constexpr OptionValueEntry kSaveModes[] = {{"OFF", SaveMode::kOff}, {"ON", SaveMode::kOn}, {"MAX", SaveMode::kMax}};
constexpr OptionValueEntry kBlackOptions[] = {{"OFF", BlackOption::kOff}, {"ON", BlackOption::kOn}};

constexpr OptionKeyEntry kOptionTable[] = {
    {"ID_SRCTYPE", kSourceTypes, "N_SRCTYPE", SourceType::kEmf},
    {"ID_REDUCELEVEL", kReduceLevels, "N_REDUCELEVEL", ReduceLevel::kOcta},
    {"ID_OBJECTMODE", kObjectModes, "N_OBJECTMODE", ObjectMode::kPtg},
    {"ID_COLORMODE", kColorModes, "N_COLORMODE", ColorMode::kColor},
    {"ID_SAVEMODE", kSaveModes, "N_SAVEMODE", SaveMode::kOff},
    {"ID_BLACKOPT", kBlackOptions, "N_BLACKOPT", BlackOption::kOff},
};

const OptionKeyEntry* FindOption(std::string_view key) {
  const auto* row = std::find_if(std::begin(kOptionTable), std::end(kOptionTable),
                                 [&](const OptionKeyEntry& entry) { return entry.key == key; });
  return row == std::end(kOptionTable) ? nullptr : row;
}

}  // namespace

// Quotes are dropped but keep the case and blanks between them: id_srctype = xps becomes
// ID_SRCTYPE=XPS, with a comma at the end.
void CStringDecoder::Normalize(const char* source) {
  if (!source) return;
  // A character yields at most one in the copy; the two extra are the closing comma and the
  // terminator.
  text_.reset(new (std::nothrow) char[std::strlen(source) + 2]);
  if (!text_) return;

  char* out = text_.get();
  bool quoted = false;
  for (const char c : std::string_view(source)) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      *out++ = c;
    } else if (!std::strchr(" \t\r\n", c)) {
      *out++ = ToUpper(c);
    }
  }
  *out++ = ',';
  *out = '\0';
}

// The first segment with the key wins. A key with nothing after its equals sign gives an empty
// value, not nullopt.
std::optional<std::string_view> CStringDecoder::FindValue(std::string_view key) const {
  std::string_view rest = text_ ? text_.get() : "";
  while (!rest.empty()) {
    const std::string_view segment = rest.substr(0, rest.find(','));
    // The equals sign must follow at once, or N_WIDTH would also match a longer key that begins
    // with it.
    if (segment.starts_with(key) && segment.substr(key.size()).starts_with('=')) return segment.substr(key.size() + 1);
    // Stays within the text because Normalize ends the last segment with a comma too.
    rest.remove_prefix(segment.size() + 1);
  }
  return std::nullopt;
}

bool CStringDecoder::GetInt(std::string_view key, int32_t& value) const {
  std::string_view text = SkipSpace(FindValue(key).value_or(""));
  // One sign at most: after a plus, a minus is left in place and fails the digit test.
  const bool negative = !Consume(text, '+') && Consume(text, '-');
  if (text.empty() || !IsDigit(text.front())) return false;
  int64_t magnitude = 0;
  for (; !text.empty() && IsDigit(text.front()); text.remove_prefix(1)) {
    // Capping at each step keeps the product far inside 64 bits however many digits follow. The
    // cap lies above the 32-bit signed range, so 3000000000 still saturates to 2147483647 below.
    // Reading stops at the first character that is no digit, so 12AB gives 12.
    magnitude = std::min<int64_t>(magnitude * 10 + (text.front() - '0'), UINT32_MAX);
  }
  value = SaturateCast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool CStringDecoder::GetEnum(std::string_view key, int32_t& value) const {
  const OptionKeyEntry* option = FindOption(key);
  if (!text_ || !option) return false;
  const std::optional<std::string_view> text = FindValue(key);
  for (const OptionValueEntry& entry : option->values) {
    // An absent key compares unequal to every name.
    if (entry.name != text) continue;
    value = entry.value.number;
    return true;
  }
  // GetInt writes only on success, so the default stands if both reads fail. The key itself goes
  // before its alias: N_SAVEMODE=2 gives kMax only where ID_SAVEMODE has neither a known name nor
  // a number.
  value = option->defaultValue.number;
  return GetInt(key, value) || GetInt(option->alias, value);
}

}  // namespace inkcount
