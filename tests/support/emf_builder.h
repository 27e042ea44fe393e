// Writes small enhanced metafiles record by record.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

#include "inkcount/emf.h"

namespace inkcount {

// A parameter of a record: a 32-bit integer or float.
struct EmfWord {
  template <typename Int>
  requires std::is_integral_v<Int> || std::is_enum_v<Int> EmfWord(Int value) : bits(static_cast<uint32_t>(value)) {}
  EmfWord(float value) : bits(std::bit_cast<uint32_t>(value)) {}

  uint32_t bits;
};

class EmfWords : public std::vector<EmfWord> {
 public:
  using vector::vector;

  // Padded with zeros to whole words.
  static EmfWords FromBytes(const std::vector<uint8_t>& bytes);
  static EmfWords FromText(std::u16string_view text);

  uint32_t byteSize() const { return 4 * size(); }
  EmfWords operator+(const EmfWords& more) const;
};

// Two 16-bit halves, such as a small point.
constexpr uint32_t Halves(int low, int high) { return (low & 0xFFFF) | static_cast<uint32_t>(high) << 16; }

// What a record holds for the colour 0xRRGGBB.
constexpr uint32_t ColorRefOf(uint32_t rgb) { return rgb >> 16 | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

struct EmfDib {
  // `table` has the colours as 0xRRGGBB, or the bit fields.
  EmfDib(int32_t width, int32_t height, int bitsPerPixel, EmfWords pixels, const EmfWords& table = {},
         uint32_t compression = 0);

  EmfWords info;
  EmfWords bits;
};

struct EmfFont {
  int32_t height = -20;
  int32_t escapement = 0;
  int32_t weight = 400;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charset = 0;
  std::u16string_view name = u"Liberation Sans";
  size_t recordSize = 368;
};

class EmfBuilder {
 public:
  static constexpr uint32_t kNullBrush = 0x80000005;
  static constexpr uint32_t kBlackPen = 0x80000007;
  static constexpr uint32_t kNullPen = 0x80000008;
  static constexpr uint32_t kSourceCopy = 0xCC0020;
  static constexpr uint32_t kPatternCopy = 0xF00021;

  // The reference device has four pixels to the millimetre, and the frame is all of it.
  explicit EmfBuilder(int32_t width = 64, int32_t height = 64);

  EmfHeader& header() { return header_; }

  EmfBuilder& Add(uint32_t type, const EmfWords& parameters = {});
  // For a record that begins with its bounds.
  EmfBuilder& Draw(uint32_t type, const EmfWords& parameters = {});
  // The same, with the place of each bitmap written over the four parameters from its index on.
  EmfBuilder& Draw(uint32_t type, EmfWords parameters, std::initializer_list<std::pair<size_t, EmfDib>> bitmaps);

  // These make an object and select it. Its parameters follow its handle, which is the next one counting from 1.
  EmfBuilder& Use(uint32_t type, const EmfWords& parameters);
  EmfBuilder& Brush(uint32_t rgb);
  EmfBuilder& Font(const EmfFont& font);
  // A geometric pen.
  EmfBuilder& Pen(uint32_t style, uint32_t width, const EmfWords& dashes = {});
  EmfBuilder& Select(uint32_t handle) { return Add(EMR_SELECTOBJECT, {handle}); }

  // With the brush.
  EmfBuilder& Fill(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t operation = kPatternCopy);
  EmfBuilder& Image(const EmfRect& place, const EmfDib& dib, uint32_t operation = kSourceCopy);
  EmfBuilder& Text(int32_t x, int32_t y, std::u16string_view text, const EmfWords& advances = {}, uint32_t options = 0,
                   const EmfRect& rect = {});

  std::vector<uint8_t> Build() const;

 private:
  EmfHeader header_;
  EmfWords records_;
};

// A page with text, vector graphics and an image.
std::vector<uint8_t> SampleMetafile();

}  // namespace inkcount
