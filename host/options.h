// The option text: "KEY=VALUE,KEY=VALUE". include/inkcount/inkcount.h lists the keys for users.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace inkcount {

// A key also takes a bare number, so each of these can hold values that have no name.
enum class SourceType : int32_t { kEmf = 0, kXps = 1 };
enum class ReduceLevel : int32_t { kOcta = 1, kTetra = 2, kHalf = 3, kFull = 4, kBgro = 5 };
enum class ObjectMode : int32_t { kNone = 1, kPtg = 2 };
enum class ColorMode : int32_t { kMono = 1, kColor = 2 };
enum class SaveMode : int32_t { kOff = 0, kOn = 1, kMax = 2 };
enum class BlackOption : int32_t { kOff = 0, kOn = 1 };

class CStringDecoder {
 public:
  // Without a text, or without the memory to copy it, every read fails and changes nothing.
  explicit CStringDecoder(const char* source) { Normalize(source); }

  // Tells whether the text has a number for the key; if not, `value` stays.
  bool GetInt(std::string_view key, int32_t& value) const;

  // For a key of the option table: tells whether the text has a value for it or for its numeric twin; if not, `value`
  // becomes the key's default.
  bool GetEnum(std::string_view key, int32_t& value) const;

  template <typename Enum>
  bool GetEnum(std::string_view key, Enum& value) const {
    auto number = static_cast<int32_t>(value);
    const bool found = GetEnum(key, number);
    value = static_cast<Enum>(number);
    return found;
  }

 private:
  void Normalize(const char* source);
  std::optional<std::string_view> FindValue(std::string_view key) const;

  std::unique_ptr<char[]> text_;  // Segments that each end in a comma.
};

}  // namespace inkcount
