// Runs an image reader over bytes in memory.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_images.h"
#include "tests/support/test_job.h"
#include "xpsrip/xps/image/select.h"

namespace inkcount {

// A part over bytes that it views but does not own, so they must outlive it and its streams. Set
// the public fields before a stream is opened, since the stream takes its own copy of failAt.
class MemoryPart final : public XPSInputPart {
 public:
  MemoryPart(PMPool& pool, std::string_view bytes)
      : XPSInputPart(PoolString(pool)), pool_(pool), bytes_(AsBytes(bytes)) {}

  uint32_t Size() override { return sizeKnown ? bytes_.size() : 0; }
  XPSErrorCode Open(Ref<XPSInputStream>& stream) override {
    stream = MakeRef<Stream>(pool_, bytes_, failAt);
    return stream ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
  }
  void Compact() override {}

  bool sizeKnown = true;
  size_t failAt = SIZE_MAX;  // Streams run out of memory at this position.

 private:
  class Stream final : public XPSInputStream {
   public:
    Stream(Bytes bytes, size_t failAt) : bytes_(bytes), failAt_(failAt) {}

    XPSErrorCode Request(Bytes& bytes) override {
      // Pieces of at most 700 bytes make readers cope with data that crosses a border. With failAt
      // at 1000 in a longer part, the pieces are 700 and 300 bytes, and the third request comes
      // out empty and reports kOutOfMemory. At the ordinary end the piece is empty too, but the
      // status is kOk.
      bytes = bytes_.subspan(requested_, std::min({size_t{700}, bytes_.size() - requested_, failAt_ - requested_}));
      requested_ += bytes.size();
      return bytes.empty() && requested_ == failAt_ ? XPSErrorCode::kOutOfMemory : XPSErrorCode::kOk;
    }
    XPSErrorCode Consume(size_t count) override { return consumed_ += count, XPSErrorCode::kOk; }
    // Goes back to what has been consumed, not to the start, so bytes that were requested but not
    // consumed are handed out again.
    void Rewind() override { requested_ = consumed_; }

   private:
    Bytes bytes_;
    size_t failAt_;
    size_t requested_ = 0;
    size_t consumed_ = 0;
  };

  PMPool& pool_;
  Bytes bytes_;
};

struct Decoded {
  XPSErrorCode status = XPSErrorCode::kOk;
  XPSImageInfo info;
  std::vector<uint8_t> colors;
  std::vector<uint8_t> alphas;
  std::string profile;
  std::string log;
};

struct DecodeOptions {
  const char* name = "/image";
  std::optional<std::string_view> contentType;
  bool hasProfileURI = false;
  bool sizeKnown = true;
  size_t failAt = SIZE_MAX;
  uint32_t readEvery = 1;  // The other rows are passed over, and left out of the colours and alphas.
};

// Returns at the first failure and leaves in `decoded` what was gathered until then.
inline XPSErrorCode DecodeInto(XPSImageInput& input, const DecodeOptions& options, Decoded& decoded) {
  PoolPtr<XPSImageDecoder> decoder;
  RETURN_IF_FAILED(input.Rewind());
  RETURN_IF_FAILED(XPSSelectImageDecoder(input, options.contentType, decoder));
  const XPSImageInfo& info = decoded.info = decoder->info();
  // The profile is copied into a string because the decoder ends with this function.
  decoded.profile = AsText(decoder->iccProfile());
  XPSImageRow row;
  for (uint32_t y = 0; y < info.height; ++y) {
    if (y % options.readEvery != 0) {
      RETURN_IF_FAILED(decoder->SkipRow());
      continue;
    }
    RETURN_IF_FAILED(decoder->ReadRow(row));
    decoded.colors.insert(decoded.colors.end(), row.colors, row.colors + info.rowBytes());
    if (info.hasAlpha) decoded.alphas.insert(decoded.alphas.end(), row.alphas, row.alphas + info.width);
  }
  // One read past the last row has to report the end of the data, even if the last rows were
  // skipped.
  EXPECT_EQ(decoder->ReadRow(row), XPSErrorCode::kEndOfData);
  return XPSErrorCode::kOk;
}

inline Decoded Decode(PMPool& pool, std::string_view bytes, const DecodeOptions& options = {}) {
  TestLog log;
  MemoryPart part(pool, bytes);
  part.sizeKnown = options.sizeKnown;
  part.failAt = options.failAt;
  // The part lives on the stack and is declared ahead of the input, so it is destroyed after the
  // input that refers to it.
  XPSImageInput input(pool, log, Ref<XPSInputPart>(&part), options.name, options.hasProfileURI);
  Decoded decoded;
  decoded.status = DecodeInto(input, options, decoded);
  decoded.log = log.text();
  return decoded;
}

inline Decoded Decode(std::string_view bytes, const DecodeOptions& options = {}) {
  TestPool pool;
  return Decode(pool, bytes, options);
}

// The named channels of every pixel, brought to 8 bits.
inline std::vector<uint8_t> Channels(const TestImage& image, const std::vector<int>& channels) {
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < image.samples.size(); at += image.channels) {
    for (const int k : channels) {
      const int sample = image.samples[at + k];
      // Sixteen bits keep their high byte, and smaller depths are stretched over the full range: a
      // 4-bit 7 becomes 7 * 255 / 15 = 119.
      bytes.push_back(image.bits == 16 ? sample >> 8 : sample * 255 / ((1 << image.bits) - 1));
    }
  }
  return bytes;
}

// The image's first `components` channels are its colours, and with `hasAlpha` the next one is its alpha.
inline void ExpectImage(const Decoded& decoded, const TestImage& image, int components, bool hasAlpha) {
  // A failed assertion leaves only this function, and the calling test goes on.
  ASSERT_EQ(decoded.status, XPSErrorCode::kOk) << decoded.log;
  EXPECT_EQ(decoded.info.width, static_cast<uint32_t>(image.width));
  EXPECT_EQ(decoded.info.components, components);
  // For three components the colours are channels 0, 1 and 2, and the alpha is channel 3.
  std::vector<int> colors(components);
  for (int k = 0; k < components; ++k) colors[k] = k;
  EXPECT_EQ(decoded.colors, Channels(image, colors));
  EXPECT_EQ(decoded.alphas, hasAlpha ? Channels(image, {components}) : std::vector<uint8_t>());
}

inline std::vector<uint8_t> PackedRows(const TestImage& image, bool inverted) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < image.height; ++y) {
    // ~ works on an int, and push_back keeps the low byte, so 0x0F becomes 0xF0.
    for (const uint8_t byte : image.PackedRow(y)) bytes.push_back(inverted ? ~byte : byte);
  }
  return bytes;
}

// Just enough of an RGB profile to get past libpng's checks.
inline std::string MakeProfile() {
  std::string profile(512, '\0');
  const TestImage noise = MakeNoise(380, 1, 1);
  // The 380 samples fill the 512 bytes from offset 132 to the end. The tag count just before them
  // stays zero, so the noise is not taken for a tag table.
  std::copy(noise.samples.begin(), noise.samples.end(), profile.begin() + 132);
  // The profile begins with its own size as a big-endian 32-bit number: 2 * 256 = 512.
  profile[2] = 2;
  profile.replace(12, 12, "mntrRGB XYZ ").replace(36, 4, "acsp");
  // The length is given because the text contains zeros, at the first of which a plain literal
  // would end.
  return profile.replace(68, 12, std::string("\0\0\xF6\xD6\0\1\0\0\0\0\xD3\x2D", 12));
}

}  // namespace inkcount
