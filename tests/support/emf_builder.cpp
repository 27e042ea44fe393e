/*
 * Assembles a metafile in memory from 32-bit words. Add appends a record and counts it, Draw puts
 * bounds in front of the parameters, and Use creates an object and selects it at once; the other
 * drawing methods go through these. Each returns the builder, so calls can be chained, and they
 * take effect in that order when played. Build closes the list and puts the header before it.
 */
#include "tests/support/emf_builder.h"

#include <cstdlib>
#include <cstring>

namespace inkcount {
namespace {

// An empty rectangle, since its right and bottom lie before its left and top.
const EmfWords kBounds = {0, 0, -1, -1};

}  // namespace

// The first byte goes into the lowest bits and the last word is filled up with zeros: 'H', 0xC6
// becomes the one word 0x0000C648.
EmfWords EmfWords::FromBytes(const std::vector<uint8_t>& bytes) {
  EmfWords words((bytes.size() + 3) / 4, EmfWord(0));
  for (size_t i = 0; i < bytes.size(); ++i) words[i / 4].bits |= uint32_t{bytes[i]} << 8 * (i % 4);
  return words;
}

EmfWords EmfWords::FromText(std::u16string_view text) {
  EmfWords words;
  for (size_t i = 0; i < text.size(); i += 2) words.push_back(Halves(text[i], i + 1 < text.size() ? text[i + 1] : 0));
  return words;
}

EmfWords EmfWords::operator+(const EmfWords& more) const {
  EmfWords words = *this;
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

EmfDib::EmfDib(int32_t width, int32_t height, int bitsPerPixel, EmfWords pixels, const EmfWords& table,
               uint32_t compression)
    : info(EmfWords{40, width, height, Halves(1, bitsPerPixel), compression, 0, 0, 0, 0, 0} + table),
      bits(std::move(pixels)) {}

// Four pixels make a millimetre, and the frame counts in hundredths of one: 256 pixels are 64 mm
// or 6400. The record count starts with the header and the end record that Build adds; the handle
// count starts at 1 because handle 0 is reserved.
EmfBuilder::EmfBuilder(int32_t width, int32_t height)
    : header_{.record = {EMR_HEADER, sizeof(EmfHeader)},
              .bounds = {0, 0, width - 1, height - 1},
              .frame = {0, 0, width / 4 * 100, height / 4 * 100},
              .signature = EMF_SIGNATURE,
              .version = 0x10000,
              .recordCount = 2,
              .handleCount = 1,
              .device = {width, height},
              .millimeters = {width / 4, height / 4}} {}

EmfBuilder& EmfBuilder::Add(uint32_t type, const EmfWords& parameters) {
  const EmfWords record = EmfWords{type, sizeof(EmfRecord) + parameters.byteSize()} + parameters;
  records_.insert(records_.end(), record.begin(), record.end());
  ++header_.recordCount;
  return *this;
}

EmfBuilder& EmfBuilder::Draw(uint32_t type, const EmfWords& parameters) { return Add(type, kBounds + parameters); }

// Each index is the place among the parameters, not counting the bounds, of four words that must
// already be there: offset and size of the bitmap's header, then of its bits. Offsets count from
// the start of the record. As each bitmap is appended before the next is placed, the growing
// parameters give the next offset. In Image, 14 parameters put the header at 8 + 16 + 56 = 80.
EmfBuilder& EmfBuilder::Draw(uint32_t type, EmfWords parameters,
                             std::initializer_list<std::pair<size_t, EmfDib>> bitmaps) {
  for (const auto& [index, dib] : bitmaps) {
    const uint32_t offset = sizeof(EmfRecord) + kBounds.byteSize() + parameters.byteSize();
    const EmfWords place = {offset, dib.info.byteSize(), offset + dib.info.byteSize(), dib.bits.byteSize()};
    std::copy(place.begin(), place.end(), parameters.begin() + index);
    parameters = parameters + dib.info + dib.bits;
  }
  return Draw(type, parameters);
}

// Handles count up from 1 and are never reused, so the header's count also covers the reserved 0.
EmfBuilder& EmfBuilder::Use(uint32_t type, const EmfWords& parameters) {
  const uint32_t handle = header_.handleCount++;
  return Add(type, EmfWords{handle} + parameters)
      .Add(type == EMR_CREATEPALETTE ? EMR_SELECTPALETTE : EMR_SELECTOBJECT, {handle});
}

EmfBuilder& EmfBuilder::Brush(uint32_t rgb) { return Use(EMR_CREATEBRUSHINDIRECT, {0, ColorRefOf(rgb), 0}); }

EmfBuilder& EmfBuilder::Font(const EmfFont& font) {
  constexpr uint8_t kNotAntialiased = 3;
  EmfWords words = EmfWords{font.height, 0, font.escapement, font.escapement, font.weight} +
                   EmfWords::FromBytes({0, font.underline, font.strikeOut, font.charset, 0, 0, kNotAntialiased, 0}) +
                   EmfWords::FromText(font.name);
  // Use and Add put three more words in front: type, size and handle. A record of 600 bytes
  // therefore leaves 147 here, and the zeros that fill them up also end the name.
  words.resize(font.recordSize / 4 - 3, 0);
  return Use(EMR_EXTCREATEFONTINDIRECTW, words);
}

EmfBuilder& EmfBuilder::Pen(uint32_t style, uint32_t width, const EmfWords& dashes) {
  constexpr uint32_t kGeometric = 0x10000;
  return Use(EMR_EXTCREATEPEN, EmfWords{0, 0, 0, 0, style | kGeometric, width, 0, 0, 0, dashes.size()} + dashes);
}

// The four bitmap words at the end are zero, so there is no source, and the operation can combine
// just the brush and the page. The two ones belong to an identity transform.
EmfBuilder& EmfBuilder::Fill(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t operation) {
  return Draw(EMR_BITBLT, {x, y, width, height, operation, 0, 0, 1.f, 0, 0, 1.f, 0, 0, 0, 0, 0, 0, 0, 0});
}

EmfBuilder& EmfBuilder::Image(const EmfRect& place, const EmfDib& dib, uint32_t operation) {
  // The height in the bitmap's header is negative when its rows run from the top down, but the
  // source extent has to be positive.
  const int32_t height = std::abs(static_cast<int32_t>(dib.info[2].bits));
  return Draw(EMR_STRETCHDIBITS,
              {place.left, place.top, 0, 0, dib.info[1], height, 0, 0, 0, 0, 0, operation, place.right - place.left,
               place.bottom - place.top},
              {{6, dib}});
}

EmfBuilder& EmfBuilder::Text(int32_t x, int32_t y, std::u16string_view text, const EmfWords& advances, uint32_t options,
                             const EmfRect& rect) {
  // 8 bytes of type and size, 16 of bounds and 13 words of parameters. The string is padded to
  // whole words, so after a single letter the advances start at 80.
  constexpr uint32_t kStringOffset = 76;
  const EmfWords string = EmfWords::FromText(text);
  const uint32_t advancesOffset = advances.empty() ? 0 : kStringOffset + string.byteSize();
  return Draw(EMR_EXTTEXTOUTW, EmfWords{1, 0, 0, x, y, text.size(), kStringOffset, options, rect.left, rect.top,
                                        rect.right, rect.bottom, advancesOffset} +
                                   string + advances);
}

std::vector<uint8_t> EmfBuilder::Build() const {
  // The end record has 20 bytes and repeats that size in its last word. It goes into a copy, as
  // does the file size, so that Build leaves the builder unchanged.
  const EmfWords records = records_ + EmfWords{EMR_EOF, 20, 0, 16, 20};
  EmfHeader header = header_;
  header.fileSize = sizeof header + records.byteSize();
  std::vector<uint8_t> bytes(header.fileSize);
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, records.data(), records.byteSize());
  return bytes;
}

std::vector<uint8_t> SampleMetafile() {
  EmfBuilder page(256, 256);
  page.Brush(0x3366CC).Pen(1, 4).Add(EMR_ELLIPSE, {10, 10, 120, 100});
  page.Image({130, 10, 250, 100}, EmfDib(2, 2, 32, {0xFF8000, 0x008040, 0x202020, 0xC0C0FF}));
  return page.Font({.height = -48, .name = u"Arial"}).Text(10, 120, u"Ink 42 ⇒").Build();
}

}  // namespace inkcount
