/*
 * Serialises ICC profiles into byte blobs. The Put helpers append big-endian values, and the tag
 * functions use them to build self-contained blobs. ProfileWriter gathers such blobs in data_ and
 * notes their offsets relative to its start. Finish puts the header and tag table in front, shifts
 * the offsets to match and stamps the digest, leaving the writer itself unchanged.
 */
#include "tablegen/color/profile_writer.h"

#include <algorithm>
#include <cmath>

#include "xpsrip/ccm/icc/md5.h"

namespace inkcount {
namespace {

constexpr uint32_t kVersion4 = 0x04000000;

// Highest byte first: 0x1234 in two bytes gives 12 34. Bits above `bytes` are dropped, which
// leaves negative numbers in two's complement.
void Put(Blob& out, uint64_t value, int bytes) {
  while (bytes-- > 0) out.push_back(static_cast<uint8_t>(value >> 8 * bytes));
}
void Put(Blob& out, std::string_view text) {
  for (char c : text) out.push_back(c);
}
void Put(Blob& out, const Blob& data) { out.insert(out.end(), data.begin(), data.end()); }
// Signed, with 16 fraction bits: -0.5 becomes FF FF 80 00.
void PutFixed(Blob& out, double value) { Put(out, std::llround(value * 65536), 4); }
// Values outside 0..1 are clipped, so callers must scale theirs into that range first.
void PutUnit(Blob& out, double value) { Put(out, std::lround(std::clamp(value, 0.0, 1.0) * 65535), 2); }
void PutZeros(Blob& out, size_t count) { out.resize(out.size() + count); }
// Unsigned negation gives the distance to the next multiple of four: size 10 gets 2 bytes, size 12
// none.
void Align(Blob& out) { PutZeros(out, -out.size() % 4); }

Blob StartTag(std::string_view type) {
  Blob tag;
  Put(tag, type);
  PutZeros(tag, 4);
  return tag;
}

// Takes no entries or at least two, since a single one would be placed at 0 / 0. With none,
// `function` is not called and may be null.
void PutTable(Blob& out, int entries, const CurveFunction& function) {
  for (int i = 0; i < entries; ++i) PutUnit(out, function(i / (entries - 1.0)));
}

void PutNodes(Blob& out, const Grid& grid) {
  // pow works in floating point, so the count is rounded rather than truncated.
  const long nodes = std::lround(std::pow(grid.points, grid.inputs));
  std::vector<double> inputs(grid.inputs);
  for (long node = 0; node < nodes; ++node) {
    long rest = node;
    // The last input varies fastest: with three inputs and two points, node 5 is 1, 0, 1.
    for (int d = grid.inputs - 1; d >= 0; --d, rest /= grid.points)
      inputs[d] = rest % grid.points / (grid.points - 1.0);
    for (double value : grid.function(inputs)) PutUnit(out, value);
  }
}

Blob ThreeTimes(Blob curve) {
  // Padding comes before the copying, so that each of the three curves starts on a multiple of
  // four.
  Align(curve);
  Blob set;
  for (int i = 0; i < 3; ++i) Put(set, curve);
  return set;
}

// Both directions store their elements in this same order, from the Lab side to the device side;
// the type tells a reader which way to run them.
Blob PipelineTag(std::string_view type, const Pipeline& pipeline) {
  Blob matrix;
  for (const Vector3& row : pipeline.matrix) {
    for (double value : row) PutFixed(matrix, value);
  }
  for (double value : pipeline.offset) PutFixed(matrix, value);

  // Sixteen bytes of grid sizes, of which three are used, then the entry width and three bytes of
  // padding.
  Blob clut(20);
  std::fill_n(clut.begin(), 3, pipeline.grid.points);
  clut[16] = 2;  // bytes in an entry
  PutNodes(clut, pipeline.grid);
  Align(clut);

  Blob tag = StartTag(type), elements;
  Put(tag, Blob{3, 3, 0, 0});
  // 8 bytes of tag start, 4 for the channel counts and 5 offsets of 4 bytes.
  constexpr size_t kElementsOffset = 32;
  for (const Blob& element : {ThreeTimes(IdentityCurve()), matrix, ThreeTimes(pipeline.middleCurve), clut,
                              ThreeTimes(pipeline.deviceCurve)}) {
    // The offset is noted before its element is appended. The identity curves take 3 * 12 bytes,
    // so the matrix lies at 68 and the middle curves, after its 48 bytes, at 116.
    Put(tag, kElementsOffset + elements.size(), 4);
    Put(elements, element);
  }
  Put(tag, elements);
  return tag;
}

Blob UnicodeTextTag(std::string_view text) {
  Blob tag = StartTag("mluc");
  Put(tag, 1, 4);   // one record
  Put(tag, 12, 4);  // of this size
  Put(tag, "enUS");
  Put(tag, 2 * text.size(), 4);
  // The text starts right after this field, hence the 4: 24 bytes precede it, and the offset is
  // 28.
  Put(tag, tag.size() + 4, 4);
  // Each char becomes one UTF-16 unit, which holds for ASCII text.
  for (char c : text) Put(tag, c, 2);
  return tag;
}

Blob TextTag(std::string_view text) {
  Blob tag = StartTag("text");
  Put(tag, text);
  PutZeros(tag, 1);
  return tag;
}

Blob DescriptionTag(std::string_view text) {
  Blob tag = StartTag("desc");
  Put(tag, text.size() + 1, 4);
  Put(tag, text);
  PutZeros(tag, 1 + 8 + 70);  // the terminator, and empty Unicode and script-code forms
  return tag;
}

}  // namespace

Blob XYZTag(const Vector3& xyz) {
  Blob tag = StartTag("XYZ ");
  for (double value : xyz) PutFixed(tag, value);
  return tag;
}

Blob SampledCurve(int entries, const CurveFunction& function) {
  Blob tag = StartTag("curv");
  Put(tag, entries, 4);
  PutTable(tag, entries, function);
  return tag;
}

// A count of zero is how the format spells the identity.
Blob IdentityCurve() { return SampledCurve(0, nullptr); }

Blob ParametricCurve(double g, double a, double b, double c, double d, double e, double f) {
  Blob tag = StartTag("para");
  // Function type 4, the form with all seven parameters: a power segment from `d` upwards and a
  // straight line below it.
  Put(tag, Blob{0, 4, 0, 0});
  for (double value : {g, a, b, c, d, e, f}) PutFixed(tag, value);
  return tag;
}

Blob Lut16Tag(const Grid& grid, int inputEntries, const std::vector<CurveFunction>& inputCurves) {
  const CurveFunction identity = std::identity();
  Blob tag = StartTag("mft2");
  for (int value : {grid.inputs, grid.outputs, grid.points, 0}) Put(tag, value, 1);
  // The identity matrix: entries 0, 4 and 8 are 1.
  for (int i = 0; i < 9; ++i) PutFixed(tag, i % 4 == 0);
  Put(tag, inputEntries, 2);
  // Two entries make each output table a straight line from 0 to 1.
  Put(tag, 2, 2);
  for (int i = 0; i < grid.inputs; ++i) PutTable(tag, inputEntries, inputCurves.empty() ? identity : inputCurves[i]);
  PutNodes(tag, grid);
  for (int i = 0; i < grid.outputs; ++i) PutTable(tag, 2, identity);
  return tag;
}

Blob AToBTag(const Pipeline& pipeline) { return PipelineTag("mAB ", pipeline); }
Blob BToATag(const Pipeline& pipeline) { return PipelineTag("mBA ", pipeline); }

// In this 16-bit encoding L* 100 is code 65280, not 65535, and a* or b* of 0 is code 32768.
// Lut16FromLab is the exact inverse and must change along with it.
Vector3 LabFromLut16(std::span<const double> values) {
  return {values[0] * 65535 / 65280 * 100, values[1] * 65535 / 256 - 128, values[2] * 65535 / 256 - 128};
}

std::vector<double> Lut16FromLab(const Vector3& lab) {
  return {lab[0] / 100 * 65280 / 65535, (lab[1] + 128) * 256 / 65535, (lab[2] + 128) * 256 / 65535};
}

ProfileWriter::ProfileWriter(const Header& header, std::string_view description, std::string_view copyright)
    : header_(header) {
  // Version 4 stores both texts as Unicode records, version 2 in its own older types.
  Add({"desc"}, header.version >= kVersion4 ? UnicodeTextTag(description) : DescriptionTag(description));
  Add({"cprt"}, header.version >= kVersion4 ? UnicodeTextTag(copyright) : TextTag(copyright));
}

void ProfileWriter::Add(std::initializer_list<std::string_view> signatures, const Blob& data) {
  // All the signatures point at one copy of the data. Offset and size are taken before the append,
  // so the size leaves out the padding.
  for (std::string_view signature : signatures) entries_.push_back({signature, data_.size(), data.size()});
  Put(data_, data);
  Align(data_);
}

Blob ProfileWriter::Finish() const {
  constexpr size_t kHeaderSize = 128, kIntentLowByte = 67, kIdOffset = 84;
  // Header, entry count and 12 bytes for each entry: 7 entries put the data at 216. This is a
  // multiple of four for any count, so aligned tags stay aligned.
  const size_t dataOffset = kHeaderSize + 4 + 12 * entries_.size();

  Blob profile;
  Put(profile, dataOffset + data_.size(), 4);
  Put(profile, "TAVN");
  Put(profile, header_.version, 4);
  for (std::string_view signature : {header_.deviceClass, header_.dataSpace, header_.connectionSpace}) {
    Put(profile, signature);
  }
  for (int field : {2000, 1, 1, 0, 0, 0}) Put(profile, field, 2);  // a fixed date keeps the build reproducible
  Put(profile, "acsp");
  // Fills with zeros up to and including the intent, so that the white point lands at byte 68.
  profile.resize(kIntentLowByte + 1);
  for (double value : kWhiteD50) PutFixed(profile, value);
  profile.resize(kHeaderSize);

  Put(profile, entries_.size(), 4);
  for (const Entry& entry : entries_) {
    Put(profile, entry.signature);
    Put(profile, dataOffset + entry.offset, 4);
    Put(profile, entry.size, 4);
  }
  Put(profile, data_);

  // The digest is taken while the intent and the ID are still zero.
  MD5 md5;
  md5.Update(profile);
  const MD5Digest id = md5.Finish();
  std::copy(id.begin(), id.end(), profile.begin() + kIdOffset);
  // The intent is a big-endian field, so its last byte is enough for values below 256.
  profile[kIntentLowByte] = static_cast<uint8_t>(header_.intent);
  return profile;
}

}  // namespace inkcount
