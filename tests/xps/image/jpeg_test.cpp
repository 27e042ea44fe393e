/*
 * Encodes small pictures as JPEG, damages or extends the bytes, and checks what the decoder makes
 * of them. Pixels are compared by their mean error, because the format is lossy, while status,
 * resolution and profile must match exactly. Word, Entry, Directory and Exif nest into each other
 * to build the APP1 content for the resolution test. Other tests find a marker in the encoded
 * bytes and edit there.
 */
#include "tests/xps/image/decode_fixture.h"

namespace inkcount {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

// Over the first `count` samples.
double MeanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t count) {
  double sum = 0;
  // at() throws if either side is too short, so missing rows fail the test. `count` must be above
  // zero for the division.
  for (size_t i = 0; i < count; ++i) sum += std::abs(a.at(i) - b.at(i));
  return sum / count;
}

TEST(JPEG, DecodesGrayColourAndCMYK) {
  // Four channels with the Adobe marker are expected inverted against the encoded samples, and
  // without it unchanged.
  const struct {
    int channels;
    JPEGOptions options;
    bool inverted;
  } cases[] = {{1, {}, false},
               {3, {}, false},
               {3, {.progressive = true}, false},
               {4, {}, true},
               {4, {.adobeMarker = false}, false}};
  for (const auto& [channels, options, inverted] : cases) {
    const TestImage image = MakePhoto(50, 37, channels);
    const Decoded decoded = Decode(EncodeJPEG(image, options));
    ASSERT_EQ(decoded.status, XPSErrorCode::kOk);
    EXPECT_EQ(decoded.info.components, channels);
    EXPECT_LT(MeanError(decoded.colors, PackedRows(image, inverted), image.samples.size()), 3);
  }
}

TEST(JPEG, ACutPartStillDrawsButOneThatCannotBeReadFails) {
  const TestImage image = MakePhoto(400, 400);
  const std::string jpeg = EncodeJPEG(image, {.quality = 100});
  const Decoded cut = Decode(jpeg.substr(0, jpeg.size() / 2));
  ASSERT_EQ(cut.status, XPSErrorCode::kOk);
  // Only the first quarter is compared, well ahead of where half the bytes give out.
  EXPECT_LT(MeanError(cut.colors, PackedRows(image, false), image.samples.size() / 4), 3);
  // A stream that fails must not pass for one that is merely cut, so its own error has to come
  // through.
  EXPECT_EQ(Decode(jpeg, {.failAt = jpeg.size() - 1000}).status, XPSErrorCode::kOutOfMemory);
  EXPECT_EQ(Decode("", {.contentType = "image/jpeg"}).status, XPSErrorCode::kInvalidJpeg);
}

TEST(JPEG, RecoversFromALostRestartMarker) {
  const TestImage image = MakePhoto(64, 256, 1);
  std::string jpeg = EncodeJPEG(image, {.restartInterval = 8});
  // If the marker were not there, erase would throw on the npos from find, so the test cannot pass
  // on an undamaged picture.
  jpeg.erase(jpeg.find("\xFF\xD1"), 2);
  Decoded decoded = Decode(jpeg);
  ASSERT_EQ(decoded.status, XPSErrorCode::kOk);
  std::vector<uint8_t> expected = PackedRows(image, false);
  // MeanError counts from the front, so with both sides reversed it compares the bottom half,
  // which is in place only if decoding picked up again at the right row.
  std::reverse(expected.begin(), expected.end());
  std::reverse(decoded.colors.begin(), decoded.colors.end());
  EXPECT_LT(MeanError(decoded.colors, expected, expected.size() / 2), 3);
}

// Copies the value's first bytes in memory, which gives the little-endian order that "II"
// announces as long as the host is little-endian too.
std::string Word(uint32_t value, int bytes) { return std::string(reinterpret_cast<const char*>(&value), bytes); }
std::string Entry(int tag, int type, uint32_t value, uint32_t count = 1) {
  return Word(tag, 2) + Word(type, 2) + Word(count, 4) + Word(value, 4);
}
// An entry has 12 bytes, so a directory takes 2 + 12n + 4. `next` is the offset of the following
// directory, and 0 ends the chain.
std::string Directory(const std::string& entries, uint32_t next = 0) {
  return Word(entries.size() / 12, 2) + entries + Word(next, 4);
}
// The rational 300 / 1 lies at offset 8, and the first directory at 16.
std::string Exif(const std::string& directories) {
  // Offsets count from the "II", after the six bytes of "Exif" and its two zeros.
  return "Exif\0\0II*\0"s + Word(16, 4) + Word(300, 4) + Word(1, 4) + directories;
}

TEST(JPEG, ResolutionComesFromTheLastMarkerThatNamesIt) {
  const std::string resolution = Entry(282, 5, 8) + Entry(283, 5, 8);
  const std::string perInch = resolution + Entry(296, 3, 2);
  // At 118 per centimetre, 118 * 2.54 rounds to 300. Exif without a unit takes the one from JFIF,
  // so 300 * 2.54 = 762. The empty first directory ends at 16 + 6 = 22, where the thumbnail's
  // begins, and its 300 is ignored in favour of 118. The count 0x20000001 times 8 bytes would wrap
  // to 8 in 32 bits.
  const struct {
    const char* what;
    uint8_t jfifUnit;
    std::string app1;
    int dpi;
    XPSErrorCode status = XPSErrorCode::kOk;
  } cases[] = {
      {"no unit", 0, "XMP", 0},
      {"per centimetre", 2, "XMP", 300},
      {"unknown unit", 3, "XMP", 0, XPSErrorCode::kInvalidValue},
      {"Exif", 1, Exif(Directory(perInch)), 300},
      {"Exif without a unit", 2, Exif(Directory(resolution)), 762},
      {"thumbnail", 1, Exif(Directory("", 22) + Directory(perInch)), 118},
      {"chain that loops", 1, Exif(Directory(perInch, 16)), 300},
      {"directory inside itself", 1, Exif(Directory(Entry(34665, 4, 16) + Entry(34853, 4, 16) + perInch)), 300},
      {"Exif unit 1", 1, Exif(Directory(Entry(296, 3, 1))), 0, XPSErrorCode::kInvalidJpeg},
      {"size that overflows", 1, Exif(Directory(Entry(1, 5, 8, 0x20000001))), 0, XPSErrorCode::kInvalidJpeg},
      {"offset that overflows", 1, Exif(Directory("", 0xFFFFFFFF)), 0, XPSErrorCode::kInvalidJpeg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded decoded =
        Decode(EncodeJPEG(MakePhoto(8, 8), {.densityUnit = c.jfifUnit, .density = 118, .markers = {{1, c.app1}}}));
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(decoded.info.dpiX, c.dpi);
    EXPECT_EQ(decoded.info.dpiY, c.dpi);
    if (c.status == XPSErrorCode::kInvalidJpeg) {
      EXPECT_THAT(decoded.log, HasSubstr("JPEG error: Corrupt APP1 header in \"/image\""));
    }
  }
}

TEST(JPEG, JoinsAProfileOnlyWhenEveryPieceIsThereOnce) {
  const auto profileOf = [](std::vector<char> numbers) {
    JPEGOptions options;
    // Each piece carries its number, the total of 3 and one digit as data, so the joined text
    // shows the order. A missing, repeated or zero number empties the profile, but the picture
    // still decodes.
    for (const char n : numbers) options.markers.emplace_back(2, "ICC_PROFILE\0"s + n + '\3' + char('0' + n));
    const Decoded decoded = Decode(EncodeJPEG(MakePhoto(8, 8), options));
    EXPECT_EQ(decoded.status, XPSErrorCode::kOk);
    return decoded.profile;
  };
  EXPECT_EQ(profileOf({3, 1, 2}), "123");
  EXPECT_EQ(profileOf({1, 3}), "");
  EXPECT_EQ(profileOf({1, 1, 3}), "");
  EXPECT_EQ(profileOf({0, 1, 2}), "");
}

TEST(JPEG, RefusesAHeaderThatClaimsBillionsOfPixels) {
  std::string jpeg = EncodeJPEG(MakePhoto(8, 8));
  // After the marker come two bytes of length and one of precision, so offset 5 is the height and
  // then the width. Both become 0xF000 = 61440, which makes about 3.8 billion pixels.
  jpeg.replace(jpeg.find("\xFF\xC0") + 5, 4, "\xF0\0\xF0\0"s);
  EXPECT_EQ(Decode(jpeg).status, XPSErrorCode::kOutOfMemory);
}

}  // namespace
}  // namespace inkcount
