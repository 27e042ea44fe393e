/*
 * Writes TIFF files in memory through the fixture, with tags set by options or by a callback on
 * the open file, and checks what the decoder makes of them. Whatever the stored depth, plane
 * layout, palette or alpha kind, the expected result is interleaved 8-bit samples, except that
 * single-channel bilevel images stay at one bit. The last test collects the kinds that are
 * refused, with the status or log text each one gives.
 */
#include <tiffio.h>

#include "tests/xps/image/decode_fixture.h"

namespace inkcount {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(TIFF, EveryDepthAndArrangementGivesInterleavedBytes) {
  const std::vector<uint16_t> extraSets[] = {
      {}, {EXTRASAMPLE_UNASSALPHA}, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED}};
  for (const int bits : {2, 4, 8, 16}) {
    for (const int colors : {1, 3, 4, 6}) {
      for (const std::vector<uint16_t>& extras : extraSets) {
        for (const bool separate : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << colors << "+" << extras.size() << " x " << bits << (separate ? " in planes" : ""));
          // Extra samples count as channels of the source, so 6 colours and 2 extras make 8
          // samples per pixel. At 2 bits a single-channel row is 26 bits and ends inside its
          // fourth byte.
          const TestImage image = MakeNoise(13, 19, colors + extras.size(), bits);
          const TIFFOptions options{.compression = COMPRESSION_LZW, .separatePlanes = separate, .extraSamples = extras};
          // Any extra sample makes the image have alpha, even if its kind is unspecified; with two
          // of them the colour count stays the same.
          ExpectImage(Decode(EncodeTIFF(image, options)), image, colors, !extras.empty());
        }
      }
    }
  }
}

TEST(TIFF, GrayComesWithZeroBlackAndBitsWithOneBlack) {
  const TestImage gray = MakeNoise(5, 3, 1);
  // White is stored as zero here, so the expected 8-bit samples are the inverted ones.
  EXPECT_EQ(Decode(EncodeTIFF(gray, {.photometric = PHOTOMETRIC_MINISWHITE})).colors, PackedRows(gray, true));

  // 24 pixels fill exactly three bytes, so no padding bits enter the comparison when the rows are
  // inverted.
  const TestImage bits = MakeNoise(24, 5, 1, 1);
  // The photometric tag alone does not decide the inversion: with zero as black, Group 4 data is
  // expected inverted but CCITTRLE data as it was written.
  const std::tuple<int, int, bool> cases[] = {{PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, false},
                                              {PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4, true},
                                              {PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTRLE, false}};
  for (const auto& [photometric, compression, inverted] : cases) {
    const Decoded decoded = Decode(EncodeTIFF(bits, {photometric, compression}));
    EXPECT_EQ(decoded.info.bitsPerComponent, 1);
    EXPECT_EQ(decoded.colors, PackedRows(bits, inverted));
  }
}

TEST(TIFF, PalettesOfEitherWidthExpandAndMayHaveAlpha) {
  // Colour maps hold 16-bit values, but some files fill them with 8-bit ones. A scale of 1
  // imitates those, and 257 spreads a byte over the full range (255 * 257 = 65535). Both must give
  // the same colours.
  for (const int scale : {1, 257}) {
    uint16_t maps[3][16];
    // Entry i holds i, 16 + i and 32 + i before scaling, so index 15 gives 15, 31, 47 and index 2
    // gives 2, 18, 34.
    for (int i = 0; i < 48; ++i) maps[i / 16][i % 16] = i * scale;
    const TIFFOptions options{
        .photometric = PHOTOMETRIC_PALETTE, .extraSamples = {EXTRASAMPLE_UNASSALPHA}, .setFields = [&](TIFF* file) {
          TIFFSetField(file, TIFFTAG_COLORMAP, maps[0], maps[1], maps[2]);
        }};
    const Decoded decoded = Decode(EncodeTIFF({2, 1, 2, 4, {15, 1, 2, 15}}, options));
    EXPECT_THAT(decoded.colors, ElementsAre(15, 31, 47, 2, 18, 34));
    // The samples alternate between index and alpha. A 4-bit alpha is widened by 17, so 1 becomes
    // 17 and 15 becomes 255.
    EXPECT_THAT(decoded.alphas, ElementsAre(17, 255));
  }
}

TEST(TIFF, APaletteMayHaveJustTwoEntries) {
  uint16_t maps[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  const TIFFOptions options{.photometric = PHOTOMETRIC_PALETTE, .setFields = [&](TIFF* file) {
                              TIFFSetField(file, TIFFTAG_COLORMAP, maps[0], maps[1], maps[2]);
                            }};
  // A 1-bit image needs only two entries in each map. Index 1 takes the second value of each, 2,
  // 4, 6, and index 0 the first.
  EXPECT_THAT(Decode(EncodeTIFF({2, 1, 1, 1, {1, 0}}, options)).colors, ElementsAre(2, 4, 6, 1, 3, 5));
}

TEST(TIFF, AssociatedAlphaIsDividedOut) {
  const Decoded decoded = Decode(EncodeTIFF({1, 1, 4, 8, {51, 0, 17, 51}}, {.extraSamples = {EXTRASAMPLE_ASSOCALPHA}}));
  // The colours were stored multiplied by the alpha of 51: 51 * 255 / 51 is 255, and 17 * 255 / 51
  // is 85.
  EXPECT_THAT(decoded.colors, ElementsAre(255, 0, 85));
}

TEST(TIFF, SubsampledJPEGStripsComeAsRGB) {
  const TestImage image = MakePhoto(48, 40);
  const Decoded decoded =
      Decode(EncodeTIFF(image, {PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 16, false, {}, "w", [](TIFF* file) {
                                  // Has libtiff take RGB samples from the writer and convert them
                                  // to YCbCr itself.
                                  TIFFSetField(file, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                                }}));
  // JPEG is lossy and the colour planes are subsampled, so samples may differ by up to 15. The
  // comparison still demands equal lengths.
  const auto near = [](int a, int b) { return std::abs(a - b) < 16; };
  EXPECT_TRUE(
      std::equal(image.samples.begin(), image.samples.end(), decoded.colors.begin(), decoded.colors.end(), near));
}

TEST(TIFF, ReadsResolutionAndProfileInEitherByteOrder) {
  // 118.11 per centimetre is 299.9994 per inch and is reported as 300, and 95.9866 as 96. Yet 72.9
  // without a unit gives 72, so rounding to the nearest number does not explain every case.
  const std::tuple<int, double, int> cases[] = {
      {RESUNIT_CENTIMETER, 118.11, 300}, {RESUNIT_NONE, 72.9, 72}, {RESUNIT_INCH, 95.9866, 96}};
  for (const auto& c : cases) {
    const std::string profile = MakeProfile();
    const TestImage image = MakeNoise(3, 3, 3, 16);
    const Decoded decoded = Decode(EncodeTIFF(
        image, {.mode = "wb", .setFields = [&](TIFF* file) {
                  TIFFSetField(file, TIFFTAG_RESOLUTIONUNIT, std::get<0>(c));
                  TIFFSetField(file, TIFFTAG_XRESOLUTION, std::get<1>(c));
                  // The cast is needed because the arguments are variadic: libtiff reads a 32-bit
                  // count, and a size_t would not be converted to one.
                  TIFFSetField(file, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
                }}));
    ExpectImage(decoded, image, 3, false);
    EXPECT_EQ(decoded.info.dpiX, std::get<2>(c));
    EXPECT_EQ(decoded.profile, profile);
  }
}

TEST(TIFF, RefusesWhatItCannotDeliver) {
  const TestImage image = MakeNoise(8, 8);
  // The "8" asks libtiff for a BigTIFF file, which is refused as invalid.
  EXPECT_EQ(Decode(EncodeTIFF(image, {.mode = "w8"})).status, XPSErrorCode::kInvalidTiff);
  EXPECT_EQ(Decode(EncodeTIFF(image, {.photometric = PHOTOMETRIC_CIELAB})).status, XPSErrorCode::kIncorrectType);
  // RGB needs three samples per pixel, and this image has one.
  EXPECT_EQ(Decode(EncodeTIFF(MakeNoise(8, 8, 1), {.photometric = PHOTOMETRIC_RGB})).status,
            XPSErrorCode::kIncorrectType);
  EXPECT_EQ(Decode(EncodeTIFF(image), {.sizeKnown = false}).status, XPSErrorCode::kUndefined);
  // One bit per sample is accepted for a single channel, as tested above, but not for three.
  EXPECT_THAT(Decode(EncodeTIFF(MakeNoise(8, 8, 3, 1))).log, HasSubstr("Unsupported image component bit-depth 1"));

  // Setting the tile size makes the file a tiled one. TIFF wants tile sides in multiples of 16, so
  // this single tile of 256 one-byte samples covers the whole 8 x 1 image.
  const auto writeTile = [](TIFF* file) {
    uint8_t tile[16 * 16] = {};
    TIFFSetField(file, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(file, TIFFTAG_TILELENGTH, 16);
    TIFFWriteEncodedTile(file, 0, tile, sizeof tile);
  };
  const Decoded tiled = Decode(EncodeTIFF(MakeNoise(8, 1, 1), {.setFields = writeTile}));
  EXPECT_EQ(tiled.status, XPSErrorCode::kInvalidTiff);
  EXPECT_THAT(tiled.log, HasSubstr("tiled image"));

  const Decoded cut = Decode(EncodeTIFF(image).substr(0, 100));
  EXPECT_EQ(cut.status, XPSErrorCode::kInvalidTiff);
  EXPECT_THAT(cut.log, HasSubstr("Error - "));
}

}  // namespace
}  // namespace inkcount
