/*
 * Encodes small images to PNG in memory, decodes them through the fixture, and compares the
 * colours, alphas, status and log with what went in. Where the source samples are palette indices
 * and cannot be compared directly, libpng decodes the same bytes and its output is the reference.
 * Other tests patch or cut the encoded bytes at chosen chunk positions, to fix which damage is
 * tolerated silently, which is logged as a warning and which makes the image invalid. Reading only
 * every n-th row must give the same rows as a full read.
 */
#include <png.h>
#include <zlib.h>

#include "tests/xps/image/decode_fixture.h"
#include "xpsrip/base/memory_budget.h"
#include "xpsrip/xps/image/png_rows.h"

namespace inkcount {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(PNG, EveryColourTypeAndDepthComesAsEightBits) {
  // PNG allows depths below 8 for single-channel images only, so 1, 2 and 4 bits are paired with
  // one channel.
  const std::pair<int, int> layouts[] = {{1, 1},  {1, 2}, {1, 4},  {1, 8}, {1, 16}, {2, 8},
                                         {2, 16}, {3, 8}, {3, 16}, {4, 8}, {4, 16}};
  for (const auto& [channels, bits] : layouts) {
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << channels << " x " << bits << (interlaced ? " interlaced" : ""));
      // A width of 13 makes the low depths end inside a byte: at 1 bit a row is 13 bits, so 3 bits
      // of its second byte are padding that must not turn into pixels.
      const TestImage image = MakeNoise(13, 11, channels, bits);
      const Decoded decoded = Decode(EncodePNG(image, {.interlaced = interlaced}));
      // One or two channels are gray and three or four are RGB; an even count means the last one
      // is alpha.
      ExpectImage(decoded, image, channels < 3 ? 1 : 3, channels % 2 == 0);
      EXPECT_EQ(decoded.info.bitsPerComponent, 8);
    }
  }
}

TEST(PNG, APaletteWithTransparencyGivesRGBAndAlpha) {
  const Decoded decoded =
      Decode(EncodePNG({2, 1, 1, 2, {1, 0}}, {.palette = {1, 2, 3, 4, 5, 6}, .paletteAlphas = {7}}));
  // The samples are the indices 1 and 0, so the second palette entry comes first.
  EXPECT_THAT(decoded.colors, ElementsAre(4, 5, 6, 1, 2, 3));
  // The one alpha value belongs to entry 0. Entry 1 has none and counts as opaque, hence 255 for
  // the first pixel.
  EXPECT_THAT(decoded.alphas, ElementsAre(255, 7));
}

// What the library itself makes of a palette image: RGB, or RGB and alpha where there is a tRNS chunk.
Decoded ExpandedByTheLibrary(const std::string& png) {
  // No error handlers are given and no jump target is set, so an error inside libpng would end the
  // test process. Pass only streams that libpng can read to the end.
  png_structp library = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(library);
  size_t position = 0;
  // The read callback captures nothing, as a C function pointer requires, and reaches the bytes
  // and the position through this pair. Both must outlive the last read.
  std::pair<const std::string*, size_t*> source{&png, &position};
  png_set_read_fn(library, &source, [](png_structp from, png_bytep data, size_t size) {
    const auto& [bytes, at] = *static_cast<std::pair<const std::string*, size_t*>*>(png_get_io_ptr(from));
    *at += bytes->copy(reinterpret_cast<char*>(data), size, *at);
  });
  png_read_info(library, info);
  // Both requests have to precede png_read_update_info, which settles the layout that
  // png_get_channels then reports: 3 for a palette, 4 if it has transparency.
  png_set_expand(library);
  png_set_interlace_handling(library);
  png_read_update_info(library, info);
  const size_t width = png_get_image_width(library, info), height = png_get_image_height(library, info);
  const size_t channels = png_get_channels(library, info);
  // The whole image is held because the passes of an interlaced image fill in the same rows again
  // and again. Expanded samples take one byte each, so a row is width * channels bytes without
  // padding.
  std::vector<uint8_t> pixels(width * height * channels);
  std::vector<png_bytep> rows;
  for (size_t y = 0; y < height; ++y) rows.push_back(pixels.data() + y * width * channels);
  png_read_image(library, rows.data());
  png_destroy_read_struct(&library, &info, nullptr);

  Decoded decoded;
  // Three colours are taken from each pixel, so this holds only for images that expand to 3 or 4
  // channels. Status and info stay at their defaults; callers compare colours and alphas alone.
  for (size_t at = 0; at < pixels.size(); at += channels) {
    decoded.colors.insert(decoded.colors.end(), pixels.begin() + at, pixels.begin() + at + 3);
    if (channels == 4) decoded.alphas.push_back(pixels[at + 3]);
  }
  return decoded;
}

// Palettes short of their indices, and alphas short of the palette, at every depth.
TEST(PNG, APaletteIsLookedUpAsTheLibraryWouldExpandIt) {
  // Three bytes for each of 256 entries; the shorter palettes below are prefixes of this one.
  const std::vector<uint8_t> palette = Channels(MakeNoise(256, 1), {0, 1, 2});
  for (const int bits : {1, 2, 4, 8}) {
    // With two entries at 8 bits, most of the 256 possible indices point past the palette's end.
    // At 1 bit both choices are 2.
    for (const size_t entries : {size_t{1} << bits, size_t{2}}) {
      for (const size_t alphas : {size_t{0}, size_t{1}, entries}) {
        for (const bool interlaced : {false, true}) {
          SCOPED_TRACE(testing::Message() << bits << " bits, " << entries << " entries, " << alphas << " alphas"
                                          << (interlaced ? ", interlaced" : ""));
          const std::vector<uint8_t> alphaValues = Channels(MakeNoise(alphas, 1, 1), {0});
          // Rows of 19 pixels end inside a byte at 1, 2 and 4 bits, e.g. 38 bits, or 4.75 bytes,
          // at 2 bits.
          const std::string png =
              EncodePNG(MakeNoise(19, 7, 1, bits), {.interlaced = interlaced,
                                                    .palette = {palette.begin(), palette.begin() + 3 * entries},
                                                    .paletteAlphas = alphaValues});
          const Decoded decoded = Decode(png), expected = ExpandedByTheLibrary(png);
          ASSERT_EQ(decoded.status, XPSErrorCode::kOk) << decoded.log;
          EXPECT_EQ(decoded.info.components, 3);
          // A single alpha value is enough for the whole image to have an alpha channel.
          EXPECT_EQ(decoded.info.hasAlpha, alphas > 0);
          EXPECT_EQ(decoded.colors, expected.colors);
          EXPECT_EQ(decoded.alphas, expected.alphas);
        }
      }
    }
  }
}

// Every row of a plain image, and every row of it that a reader asks for while it passes over others, whatever filters
// were chosen for the rows above.
TEST(PNG, EveryFilterIsUndoneForEverySizeOfPixel) {
  // The last mask allows all five filters, so the filter may change from row to row.
  const std::pair<const char*, int> filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},
                                                 {"up", PNG_FILTER_UP},       {"average", PNG_FILTER_AVG},
                                                 {"Paeth", PNG_FILTER_PAETH}, {"mixed", PNG_ALL_FILTERS}};
  const std::vector<uint8_t> palette = Channels(MakeNoise(256, 1), {0, 1, 2});
  for (const auto& [name, filter] : filters) {
    for (int channels = 0; channels <= 4; ++channels) {  // 0 for indices into a palette
      // In a row one pixel wide there is no left neighbour, and the filters that use one must take
      // it as zero.
      for (const int width : {1, 2, 29}) {
        SCOPED_TRACE(testing::Message() << name << ", " << channels << " channels, " << width << " wide");
        const TestImage image = MakeNoise(width, 12, std::max(channels, 1));
        const std::string png =
            EncodePNG(image, {.palette = channels == 0 ? palette : std::vector<uint8_t>(), .filters = filter});
        const Decoded decoded = Decode(png);
        if (channels == 0) {
          // The source samples are indices here, so the colours have to come from libpng.
          EXPECT_EQ(decoded.colors, ExpandedByTheLibrary(png).colors);
        } else {
          ExpectImage(decoded, image, channels < 3 ? 1 : 3, channels % 2 == 0);
        }
        // Of 12 rows this returns 0, 5 and 10. A filter may refer to the row above, so passed-over
        // rows still have to be unfiltered.
        const Decoded sparse = Decode(png, {.readEvery = 5});
        ASSERT_EQ(sparse.status, XPSErrorCode::kOk) << sparse.log;
        const size_t rowBytes = decoded.info.rowBytes();
        for (size_t y = 0; y < sparse.colors.size() / rowBytes; ++y) {
          EXPECT_TRUE(std::equal(sparse.colors.begin() + y * rowBytes, sparse.colors.begin() + (y + 1) * rowBytes,
                                 decoded.colors.begin() + 5 * y * rowBytes))
              << "row " << 5 * y;
        }
      }
    }
  }
}

// A stream's checksum is not checked, here as in the library; and a stream whose window zlib might find too small is
// left to the library.
TEST(PNG, ImageDataThatOnlyTheLibraryAcceptsIsRead) {
  const TestImage image = MakeNoise(100, 100, 4);
  // Gives the offset of a chunk's first data byte, just after the four letters of its type. The
  // stream's header is in the first IDAT, its checksum at the end of the last.
  const auto findData = [](const std::string& png, bool last) {
    return (last ? png.rfind("IDAT") : png.find("IDAT")) + 4;
  };
  // Takes the offset of a chunk's data and returns its length, stored big-endian in the four bytes
  // before the type. The CRC covers type and data but not the length, so it starts at data - 4 and
  // runs for length + 4 bytes.
  const auto recomputeCrc = [](std::string& png, size_t data) {
    const uint32_t length = uint32_t{uint8_t(png[data - 8])} << 24 | uint32_t{uint8_t(png[data - 7])} << 16 |
                            uint32_t{uint8_t(png[data - 6])} << 8 | uint8_t(png[data - 5]);
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + data - 4), length + 4);
    for (int k = 0; k < 4; ++k) png[data + length + k] = static_cast<char>(crc >> (24 - 8 * k));
    return length;
  };
  std::string wrongChecksum = EncodePNG(image);
  const size_t data = findData(wrongChecksum, true);
  wrongChecksum[data + recomputeCrc(wrongChecksum, data) - 1] ^= 1;  // the stream's Adler-32, which is not checked
  // The chunk's CRC must match again, or libpng would warn about it and the log would not be
  // empty.
  recomputeCrc(wrongChecksum, data);
  const std::string smallWindow = EncodePNG(image, {.windowBits = 9});
  // The high four bits of a zlib stream's first byte are the window's exponent less 8. A full 32
  // KiB window gives 7, one of 9 bits gives 1.
  ASSERT_NE(smallWindow[findData(smallWindow, false)] >> 4, 7);

  for (const std::string& png : {wrongChecksum, smallWindow}) {
    const Decoded decoded = Decode(png, {.contentType = "image/png"});
    ExpectImage(decoded, image, 3, true);
    EXPECT_EQ(decoded.log, "");
  }
}

TEST(PNG, ReadsResolutionAndProfile) {
  const Decoded decoded = Decode(EncodePNG(MakeNoise(2, 2), {.pixelsPerMetre = 11811, .profile = MakeProfile()}));
  // 11811 * 0.0254 is 299.9994, reported as 300. Without a stored resolution the value is 0, as
  // checked below.
  EXPECT_EQ(decoded.info.dpiX, 300);
  EXPECT_EQ(decoded.profile, MakeProfile());
  EXPECT_EQ(Decode(EncodePNG(MakeNoise(2, 2))).info.dpiY, 0);
}

TEST(PNG, AWrongChecksumIsOnlyAWarning) {
  const TestImage image = MakeNoise(9, 9);
  std::string png = EncodePNG(image);
  // The four bytes before "IEND" are that chunk's length, so five back is the last CRC byte of the
  // chunk before it, the final IDAT.
  png[png.find("IEND") - 5] ^= 1;
  const Decoded decoded = Decode(png, {.contentType = "image/png"});
  ExpectImage(decoded, image, 3, false);
  EXPECT_THAT(decoded.log, HasSubstr("Internal 'libpng' warning 'IDAT: CRC error'"));
}

// Rows too many to be inflated whole come in batches. A chunk's wrong checksum, or a cut, is then met by the library
// from the row where it shows, as it would be from the top.
TEST(PNG, ALargeImageIsReadAsTheLibraryReadsIt) {
  const TestImage image = MakePhoto(1200, 1200);
  // Each row has a filter byte before its 3600 colour bytes, 4,321,200 bytes in all. The image has
  // to stay above the budget for the batches to be tested.
  ASSERT_GT(size_t{1200} * (1200 * 3 + 1), kBufferBudget);
  const std::string png = EncodePNG(image);
  const Decoded decoded = Decode(png, {.contentType = "image/png"});
  ExpectImage(decoded, image, 3, false);
  EXPECT_EQ(decoded.log, "");
  const Decoded sparse = Decode(png, {.contentType = "image/png", .readEvery = 7});
  ASSERT_EQ(sparse.status, XPSErrorCode::kOk);
  const size_t rowBytes = decoded.info.rowBytes();
  for (size_t y = 0; y < sparse.colors.size() / rowBytes; ++y) {
    ASSERT_TRUE(std::equal(sparse.colors.begin() + y * rowBytes, sparse.colors.begin() + (y + 1) * rowBytes,
                           decoded.colors.begin() + 7 * y * rowBytes))
        << "row " << 7 * y;
  }

  std::string wrongChecksum = png;
  // Picks a chunk beyond the middle of the file, so the mismatch is met after many rows. Only the
  // stored CRC is changed, not the data, which is why the full image is still expected.
  const size_t data = png.find("IDAT", png.size() / 2) + 4;
  const uint32_t length = uint32_t{uint8_t(png[data - 8])} << 24 | uint32_t{uint8_t(png[data - 7])} << 16 |
                          uint32_t{uint8_t(png[data - 6])} << 8 | uint8_t(png[data - 5]);
  wrongChecksum[data + length] ^= 1;
  const Decoded warned = Decode(wrongChecksum, {.contentType = "image/png"});
  ExpectImage(warned, image, 3, false);
  EXPECT_THAT(warned.log, HasSubstr("Internal 'libpng' warning 'IDAT: CRC error'"));

  const Decoded cut = Decode(png.substr(0, png.size() * 3 / 4));
  EXPECT_EQ(cut.status, XPSErrorCode::kInvalidPng);
  EXPECT_THAT(cut.log, HasSubstr("libpng longjmp(): \"/image\""));
}

TEST(PNG, ACutPartIsInvalid) {
  const std::string png = EncodePNG(MakeNoise(40, 40));
  const Decoded decoded = Decode(png.substr(0, png.size() / 2));
  EXPECT_EQ(decoded.status, XPSErrorCode::kInvalidPng);
  EXPECT_THAT(decoded.log, HasSubstr("libpng longjmp(): \"/image\""));
}

}  // namespace
}  // namespace inkcount
