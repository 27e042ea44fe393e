/*
 * Parses the four lookup-table tag types into one ICCLutInfo. ICCLutTagRead checks the type and
 * the channel counts and then hands over to one of two readers. ReadFixedLayout handles the older
 * types, whose parts follow one another without gaps, by taking them off the front of a shrinking
 * view. ReadElements handles the newer ones, whose parts are found through offsets and may be
 * absent. Curves and tables are stored as pointers into the tag, so its bytes must outlive the
 * result.
 */
#include "xpsrip/ccm/icc/lut_tag.h"

#include <algorithm>

#include "xpsrip/base/checked.h"
#include "xpsrip/ccm/icc/tags.h"

namespace inkcount {
namespace {

using Type = ICCLutInfo::Type;

// All four types begin with their channel counts.
constexpr size_t kInputsOffset = 8, kOutputsOffset = 9, kCommonHeadSize = 12;

// Takes `size` bytes off the front of `rest`.
ICCStatus Take(Bytes& rest, size_t size, Bytes& taken) {
  // On failure neither view has changed. On success the next call starts right behind the bytes
  // just taken.
  if (size > rest.size()) return ICCStatus::kReadFailed;
  taken = rest.first(size);
  rest = rest.subspan(size);
  return ICCStatus::kOk;
}

ICCStatus TakeTables(Bytes& rest, int channels, size_t entries, int entryBytes, ICCCurveStage& set) {
  // ICCCurve interpolates between neighbouring entries and computes count - 2, which would wrap
  // around for a single entry.
  if (entries < 2) return ICCStatus::kBadDimensions;
  set.count = channels;
  for (int i = 0; i < channels; ++i) {
    Bytes table;
    RETURN_IF_FAILED(Take(rest, entries * entryBytes, table));
    set.curves[i] = ICCCurve(table, entryBytes);
  }
  return ICCStatus::kOk;
}

// `clut` comes with its shape.
ICCStatus TakeClut(Bytes& rest, Clut& clut) {
  for (int d = 0; d < clut.inputs; ++d) {
    // An axis needs a grid point at either end.
    if (clut.gridPoints[d] < 2) return ICCStatus::kBadDimensions;
  }
  Bytes table;
  RETURN_IF_FAILED(Take(rest, clut.tableBytes(), table));
  clut.table = table.data();
  return ICCStatus::kOk;
}

void LoadMatrix(const uint8_t* at, ICCMatrix& matrix) {
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = ICCLoadFixed(at + 4 * i);
}

// The order of the Take calls is the layout of the tag: head, input curves, table, output curves.
// In an mft1 tag with three inputs, for example, the table starts at byte 48 + 3 * 256 = 816.
ICCStatus ReadFixedLayout(Bytes tag, ICCLutInfo& lut) {
  constexpr size_t kGridPointsOffset = 10, kLut8HeadSize = 48, kLut8Entries = 256;
  constexpr size_t kInputEntriesOffset = 48, kOutputEntriesOffset = 50, kLut16HeadSize = 52;
  constexpr int kMaxGridPoints = 128;
  const bool wide = lut.type == Type::kLut16;
  const int entryBytes = wide ? 2 : 1;
  Bytes rest = tag, head;
  RETURN_IF_FAILED(Take(rest, wide ? kLut16HeadSize : kLut8HeadSize, head));
  if (head[kGridPointsOffset] > kMaxGridPoints) return ICCStatus::kBadDimensions;
  LoadMatrix(&head[kCommonHeadSize], lut.matrix.matrix);
  // An mft2 tag states its entry counts in two words behind the matrix, whereas mft1 curves have a
  // fixed 256 entries. That is why the two heads differ by four bytes.
  const size_t inputEntries = wide ? LoadBigEndian<uint16_t>(&head[kInputEntriesOffset]) : kLut8Entries;
  const size_t outputEntries = wide ? LoadBigEndian<uint16_t>(&head[kOutputEntriesOffset]) : kLut8Entries;

  lut.clut = Clut{lut.inputs, lut.outputs, entryBytes};
  // These types have a single grid size, which applies to every axis.
  lut.clut->gridPoints.fill(head[kGridPointsOffset]);
  RETURN_IF_FAILED(TakeTables(rest, lut.inputs, inputEntries, entryBytes, lut.inputCurves));
  RETURN_IF_FAILED(TakeClut(rest, *lut.clut));
  return TakeTables(rest, lut.outputs, outputEntries, entryBytes, lut.outputCurves);
}

// In the next three, an offset of 0 means that the element is absent.
ICCStatus ReadCurveSet(Bytes tag, size_t offset, int channels, ICCCurveStage& set) {
  // Success with a count of 0 is how an absent set is reported.
  if (offset == 0) return ICCStatus::kOk;
  if (offset % 4 != 0) return ICCStatus::kMisalignedCurves;
  set.count = channels;
  for (int i = 0; i < channels; ++i) {
    // Has to be tested for each curve, since rounding up after the previous one can carry the
    // offset past the end of the tag, where subspan would be undefined.
    if (offset > tag.size()) return ICCStatus::kReadFailed;
    size_t used = 0;
    RETURN_IF_FAILED(ICCCurveTagRead(tag.subspan(offset), set.curves[i], used));
    // Curves start on 4-byte boundaries: one with three table entries uses 12 + 6 = 18 bytes, and
    // the next begins 20 bytes after it.
    offset += AlignUp(used, 4);
  }
  return ICCStatus::kOk;
}

ICCStatus ReadMatrix(Bytes tag, size_t offset, ICCMatrixStage& stage) {
  if (offset == 0) return ICCStatus::kOk;
  // Nine matrix values come first, then the three offsets from byte 36 on.
  const std::optional<Bytes> values = Slice(tag, offset, 12 * 4);
  if (!values) return ICCStatus::kReadFailed;
  LoadMatrix(values->data(), stage.matrix);
  for (size_t i = 0; i < 3; ++i) stage.offset[i] = ICCLoadFixed(&(*values)[4 * (9 + i)]);
  return ICCStatus::kOk;
}

ICCStatus ReadClut(Bytes tag, size_t offset, ICCLutInfo& lut) {
  constexpr size_t kPrecisionOffset = 16, kHeadSize = 20;
  // Without a table nothing can change the number of channels, so the two counts have to agree.
  if (offset == 0) return lut.inputs == lut.outputs ? ICCStatus::kOk : ICCStatus::kBadCurve;
  if (offset > tag.size()) return ICCStatus::kReadFailed;
  Bytes rest = tag.subspan(offset), head;
  RETURN_IF_FAILED(Take(rest, kHeadSize, head));
  // The head gives one byte of grid size per axis, with room for 16 axes, followed by the bytes
  // per entry.
  const int entryBytes = head[kPrecisionOffset];
  if (entryBytes != 1 && entryBytes != 2) return ICCStatus::kBadDimensions;
  lut.clut = Clut{lut.inputs, lut.outputs, entryBytes};
  std::copy_n(head.begin(), lut.inputs, lut.clut->gridPoints.begin());
  return TakeClut(rest, *lut.clut);
}

// The format names its curve sets A, M and B, counting from the device's side.
ICCStatus ReadElements(Bytes tag, ICCLutInfo& lut) {
  constexpr size_t kPaddingOffset = 10, kHeadSize = 32;
  RETURN_IF_FAILED(ICCTagCheck(tag, kHeadSize));
  if (LoadBigEndian<uint16_t>(&tag[kPaddingOffset]) != 0) return ICCStatus::kBadLutHeader;
  // Five offsets fill bytes 12 to 31, in the order B curves, matrix, M curves, table, A curves.
  auto offset = [&](size_t index) { return LoadBigEndian<uint32_t>(&tag[kCommonHeadSize + 4 * index]); };
  const size_t bCurves = offset(0), matrix = offset(1), mCurves = offset(2), clut = offset(3), aCurves = offset(4);

  // The A curves sit on the device's side and the B curves on the connection space's side. For mAB
  // the device is the input, so A fills inputCurves and B outputCurves; for mBA it is the other
  // way round.
  const bool toPCS = lut.type == Type::kAToB;
  const int deviceChannels = toPCS ? lut.inputs : lut.outputs;
  const int connectionChannels = toPCS ? lut.outputs : lut.inputs;
  ICCCurveStage& aSet = toPCS ? lut.inputCurves : lut.outputCurves;
  // A and M curves are read even if they are dropped below, so a damaged set still fails the tag.
  RETURN_IF_FAILED(ReadCurveSet(tag, aCurves, deviceChannels, aSet));
  RETURN_IF_FAILED(ReadCurveSet(tag, mCurves, connectionChannels, lut.middleCurves));
  RETURN_IF_FAILED(ReadCurveSet(tag, bCurves, connectionChannels, toPCS ? lut.outputCurves : lut.inputCurves));
  // The A curves belong to the table and the M curves to the matrix.
  if (clut == 0) aSet = {};
  if (matrix == 0) lut.middleCurves = {};
  RETURN_IF_FAILED(ReadMatrix(tag, matrix, lut.matrix));
  return ReadClut(tag, clut, lut);
}

}  // namespace

ICCStatus ICCLutTagRead(Bytes tag, ICCLutInfo& lut) {
  RETURN_IF_FAILED(ICCTagCheck(tag, kCommonHeadSize));
  // Clears what an earlier read may have left, since absent elements are not written.
  lut = {};
  lut.type = Type{ICCTagType(tag)};
  const bool fixedLayout = lut.type == Type::kLut8 || lut.type == Type::kLut16;
  if (!fixedLayout && lut.type != Type::kAToB && lut.type != Type::kBToA) return ICCStatus::kBadTagType;

  lut.inputs = tag[kInputsOffset];
  lut.outputs = tag[kOutputsOffset];
  // The readers index their curve arrays by these counts, so the limits must be enforced before
  // either of them runs.
  if (std::min(lut.inputs, lut.outputs) < 1 || std::max(lut.inputs, lut.outputs) > kMaxColorChannels) {
    return ICCStatus::kBadDimensions;
  }
  return fixedLayout ? ReadFixedLayout(tag, lut) : ReadElements(tag, lut);
}

}  // namespace inkcount
