/*
 * Computes an MD5 digest piece by piece. Update gathers bytes into a 64-byte block and runs
 * Compress whenever it is full; Finish sends the padding and the message length down the same path
 * and then reads out the state. The running length also tells how far the pending block is filled.
 */
#include "xpsrip/ccm/icc/md5.h"

#include <algorithm>
#include <bit>

namespace inkcount {
namespace {

// The integer part of 2^32 * |sin(step + 1)|.
constexpr uint32_t kSines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};
constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// Step i of a round reads the word (start + stride * i) mod 16.
constexpr int kWordStarts[4] = {0, 1, 5, 0};
constexpr int kWordStrides[4] = {1, 5, 3, 7};

constexpr uint32_t Mix(int round, uint32_t b, uint32_t c, uint32_t d) {
  if (round == 0) return (b & c) | (~b & d);
  if (round == 1) return (d & b) | (~d & c);
  return round == 2 ? b ^ c ^ d : c ^ (b | ~d);
}

}  // namespace

void MD5::Compress(const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian<uint32_t>(block + 4 * i);

  auto [a, b, c, d] = state_;
#pragma GCC unroll 64
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    // `step` runs on across rounds, which does no harm because stride * 16 is a multiple of 16.
    // Step 16 reads word (1 + 5 * 16) % 16 = 1, and step 17 reads word 6.
    const uint32_t word = words[(kWordStarts[round] + kWordStrides[round] * step) % 16];
    const uint32_t sum = a + Mix(round, b, c, d) + kSines[step] + word;
    // The four variables move on by one place, so `sum` must have used the old `a` before it is
    // overwritten.
    a = d;
    d = c;
    c = b;
    b += std::rotl(sum, kRotations[round][step % 4]);
  }
  state_ = {state_[0] + a, state_[1] + b, state_[2] + c, state_[3] + d};
}

void MD5::Update(Bytes data) {
  while (!data.empty()) {
    const size_t filled = length_ % kBlockSize;
    const size_t count = std::min(data.size(), kBlockSize - filled);
    std::copy_n(data.begin(), count, pending_.begin() + filled);
    // A full block needs no clearing: the length then reaches a multiple of 64, and new bytes
    // overwrite it from the start.
    if (filled + count == kBlockSize) Compress(pending_.data());
    length_ += count;
    data = data.subspan(count);
  }
}

MD5Digest MD5::Finish() {
  uint8_t bitCount[8];
  // Taken before the padding goes through Update, which would add to the length.
  for (int i = 0; i < 8; ++i) bitCount[i] = static_cast<uint8_t>(length_ * 8 >> 8 * i);
  constexpr uint8_t kPadding[kBlockSize] = {0x80};
  // Pads until eight bytes are left in a block, by 1 to 64 bytes. A 3-byte message gets 53; one of
  // 56 bytes has no room left and gets 64, which adds a block.
  Update(Bytes(kPadding, kBlockSize - (length_ + sizeof bitCount) % kBlockSize));
  Update(bitCount);

  MD5Digest digest;
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> 8 * (i % 4));
  *this = MD5();
  return digest;
}

}  // namespace inkcount
