// What holds for all four readers.
#include <sys/wait.h>

#include <random>

#include "tests/xps/image/decode_fixture.h"

namespace inkcount {
namespace {

std::vector<std::string> OneOfEach() {
  const TestImage rgb = MakePhoto(40, 40);
  const TestImage rgba = MakePhoto(40, 40, 4);
  // The JPEG's profile marker opens with 14 bytes: the name, its terminating zero, and the numbers
  // saying piece 1 of 1. The explicit length is needed because a plain C string would end at the
  // zero.
  const std::string profile = MakeProfile();
  return {EncodePNG(rgba, {.interlaced = true, .profile = profile}),
          EncodeJPEG(
              rgb, {.progressive = true, .markers = {{1, "XMP"}, {2, std::string("ICC_PROFILE\0\1\1", 14) + profile}}}),
          EncodeTIFF(rgba, {.compression = 5, .extraSamples = {2}}),
          EncodeJXR(rgba, JXRFormat::kBGRA32, {.profile = profile})};
}

// The rows 0, n, 2n... of a decoded image.
Decoded EveryNthRow(Decoded decoded, uint32_t n) {
  // Without alpha the row size is 0, so the alpha ranges below are empty and never reach into an
  // empty vector.
  const size_t colorBytes = decoded.info.rowBytes(), alphaBytes = decoded.info.hasAlpha ? decoded.info.width : 0;
  std::vector<uint8_t> colors, alphas;
  // n must not be 0. With n at or above the height only row 0 is kept. The info is left alone, so
  // its height remains that of the full image.
  for (uint32_t y = 0; y < decoded.info.height; y += n) {
    colors.insert(colors.end(), decoded.colors.begin() + y * colorBytes, decoded.colors.begin() + (y + 1) * colorBytes);
    alphas.insert(alphas.end(), decoded.alphas.begin() + y * alphaBytes, decoded.alphas.begin() + (y + 1) * alphaBytes);
  }
  decoded.colors = std::move(colors);
  decoded.alphas = std::move(alphas);
  return decoded;
}

TEST(ImageReaders, AreChosenByContentTypeThenByExtensionThenByTrial) {
  const std::string jpeg = EncodeJPEG(MakePhoto(8, 8));
  EXPECT_EQ(Decode(jpeg, {"/a.png", "image/jpeg"}).status, XPSErrorCode::kOk);
  EXPECT_EQ(Decode(jpeg, {"/a.jpg", "image/png"}).status, XPSErrorCode::kIncorrectType);
  // A content type that names no known format is refused; the fitting extension is not tried
  // instead.
  EXPECT_EQ(Decode(jpeg, {"/a.jpg", "text/plain"}).status, XPSErrorCode::kIncorrectType);
  // Without a content type the extension decides, in capitals too, and a JPEG is then refused by
  // the reader chosen. An unknown extension, as in the next case, leads to trying the readers.
  EXPECT_EQ(Decode(jpeg, {"/a.WDP"}).status, XPSErrorCode::kIncorrectType);
  EXPECT_EQ(Decode(jpeg, {"/a.bmp"}).status, XPSErrorCode::kOk);
  EXPECT_EQ(Decode("BM, no image of ours", {"/a.bmp"}).status, XPSErrorCode::kIncorrectType);
}

TEST(ImageReaders, LackOfMemoryFailsTheImageOrChangesNothing) {
  for (const std::string& part : OneOfEach()) {
    const Decoded expected = Decode(part);
    ASSERT_EQ(expected.status, XPSErrorCode::kOk);
    // Fails the first request for memory, then the second, and so on, each time in a new pool. The
    // loop ends at the first n for which nothing was refused, when every request has had its turn.
    for (uint64_t n = 0;; ++n) {
      TestPool pool;
      pool.FailOnce(n);
      const Decoded decoded = Decode(pool, part);
      if (!pool.refusedAny()) break;
      // After a refusal there are two proper outcomes: this status, or success with the same
      // colours and profile as an undisturbed read.
      if (decoded.status == XPSErrorCode::kOutOfMemory) continue;
      EXPECT_EQ(decoded.status, XPSErrorCode::kOk) << pool.lastRefusal();
      EXPECT_TRUE(decoded.colors == expected.colors && decoded.profile == expected.profile) << pool.lastRefusal();
    }
  }
}

// Sound or damaged, parts read with rows passed over end as they do when every row is read.
TEST(ImageReaders, RowsPassedOverChangeNoOtherRow) {
  std::vector<std::string> parts = OneOfEach();
  parts.push_back(EncodePNG(MakePhoto(40, 40, 4)));
  parts.push_back(EncodePNG({3, 2, 1, 8, {0, 1, 2, 2, 1, 0}}, {.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  // 37 and 45 are not multiples of 8, so the blocks at the right and bottom edges are only partly
  // used.
  parts.push_back(EncodeJPEG(MakePhoto(37, 45)));
  parts.push_back(EncodeJPEG(MakeNoise(37, 45, 4)));
  // The default seed gives the same damage on every run. All parts draw from one sequence, so
  // adding a part changes the damage done to those after it.
  std::mt19937 random;
  for (const std::string& part : parts) {
    const Decoded all = Decode(part);
    ASSERT_EQ(all.status, XPSErrorCode::kOk) << all.log;
    for (const uint32_t n : {2u, 3u, 100u}) {
      const Decoded some = Decode(part, {.readEvery = n});
      const Decoded expected = EveryNthRow(all, n);
      EXPECT_EQ(some.status, XPSErrorCode::kOk) << some.log;
      EXPECT_TRUE(some.colors == expected.colors && some.alphas == expected.alphas) << n;
    }
    for (int trial = 0; trial < 40; ++trial) {
      // Every fourth trial cuts the part to between one byte and its full length; the others
      // overwrite one, two or three bytes at random places.
      std::string damaged = trial % 4 == 0 ? part.substr(0, 1 + random() % part.size()) : part;
      for (int n = trial % 4; n > 0; --n) damaged[random() % damaged.size()] = static_cast<char>(random());
      const Decoded read = Decode(damaged);
      const Decoded passing = Decode(damaged, {.readEvery = 2});
      // Status and log must agree for failed reads as well, so damage in a passed-over row has to
      // be noticed and reported just as if the row had been wanted.
      EXPECT_EQ(passing.status, read.status);
      EXPECT_EQ(passing.log, read.log);
      if (!Failed(read.status)) {
        EXPECT_TRUE(passing.colors == EveryNthRow(read, 2).colors);
      }
    }
  }
}

TEST(ImageReaders, CutAndScrambledPartsAreDecodedOrRefused) {
  std::mt19937 random;
  for (const std::string& part : OneOfEach()) {
    int refused = 0;
    for (int trial = 0; trial < 60; ++trial) {
      std::string damaged = trial % 4 == 0 ? part.substr(0, 1 + random() % part.size()) : part;
      for (int n = trial % 4; n > 0; --n) damaged[random() % damaged.size()] = static_cast<char>(random());
      const Decoded decoded = Decode(damaged);
      refused += Failed(decoded.status);
      // Apart from success, only codes from kIncorrectType upward are accepted, so the order of
      // the enumeration matters here.
      EXPECT_TRUE(decoded.status == XPSErrorCode::kOk || decoded.status >= XPSErrorCode::kIncorrectType);
    }
    // Shows that the damage has an effect: if no trial were refused, the check above would prove
    // little.
    EXPECT_GT(refused, 0);
  }
  // With WNOHANG, waitpid gives -1 when there is no child at all, 0 while one still runs, and a
  // process number for one that ended without being waited for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a decoding process is left";
}

}  // namespace
}  // namespace inkcount
