// PostScript has room for one curve per channel on either side of one table. A transform's leading and trailing stages
// that treat each channel on its own become those curves, and whatever lies between them is sampled into the table.
#include "xpsrip/ccm/icc/postscript.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

#include "xpsrip/ccm/icc/builders.h"
#include "xpsrip/ccm/icc/transform.h"

namespace inkcount {
namespace {

using Stages = std::span<const ICCStage>;

// The Hunt-Pointer-Estevez cone responses, column by column, and the range that they stay in.
constexpr float kVonKries[] = {0.40024f, -0.2263f, 0, 0.7076f, 1.16532f, 0, -0.08081f, 0.0457f, 0.91822f};
// A lower and an upper bound for each of P, Q and R.
constexpr float kConeRange[] = {-0.125f, 1.375f, -0.125f, 1.375f, -0.125f, 1.375f};

// After the first failure to grow, further text is dropped.
class Text {
 public:
  explicit Text(PoolString& out) : out_(out) {}

  Text& operator<<(std::string_view text) {
    // Once an append has failed, later and shorter pieces that might still fit are not tried, so
    // the output is cut off but has no gaps.
    complete_ = complete_ && out_.Append(text);
    return *this;
  }
  Text& operator<<(int value) { return Number(value); }

  // With blanks between them, and a point whatever the locale.
  Text& Reals(std::span<const float> values, int decimals = 6) {
    for (const float& value : values) {
      if (&value != values.data()) *this << " ";
      Number(value, std::chars_format::fixed, decimals);
    }
    return *this;
  }

  Text& Hex(uint8_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return *this << kDigits.substr(value >> 4, 1) << kDigits.substr(value & 15, 1);
  }

  // The writers do not look at this as they go. ICCWritePostScript asks once, after the last
  // piece.
  bool complete() const { return complete_; }

 private:
  template <typename... Arguments>
  Text& Number(Arguments... arguments) {
    char digits[64];
    // The longest float has 39 digits before the point; with a sign, the point and six decimals
    // that makes 47 characters, which fit.
    return *this << std::string_view(digits, std::to_chars(digits, std::end(digits), arguments...).ptr - digits);
  }

  PoolString& out_;
  bool complete_ = true;
};

// Curves qualify as they are. A matrix stage qualifies if everything off its diagonal is zero; its
// offsets do not matter, as each of them acts on one channel.
bool KeepsChannelsApart(const ICCStage& stage) {
  const auto* affine = std::get_if<ICCMatrixStage>(&stage);
  if (!affine) return std::holds_alternative<ICCCurveStage>(stage);
  return affine->matrix == ICCDiagonal({affine->matrix[0], affine->matrix[4], affine->matrix[8]});
}

struct Pipeline {
  explicit Pipeline(const ICCTransform& transform) : inputs(transform.inChannels()), outputs(transform.outChannels()) {
    const Stages all = transform.stages();
    const auto first = std::find_if_not(all.begin(), all.end(), KeepsChannelsApart);
    // The backward search stops at `first`. If all stages keep channels apart, the head takes them
    // all and core and tail are empty; without that limit the tail would repeat stages of the
    // head.
    const auto last = std::find_if_not(all.rbegin(), std::reverse_iterator(first), KeepsChannelsApart).base();
    head = {all.begin(), first};
    core = {first, last};
    tail = {last, all.end()};
  }

  // A lone table keeps its own grid.
  int GridPoints(int axis) const {
    // Sampling a lone table at its own grid points reads its nodes directly. A core that also
    // holds other stages, or none, is sampled at 17 points per axis.
    const Clut* clut = core.size() == 1 ? std::get_if<Clut>(&core[0]) : nullptr;
    return clut ? clut->gridPoints[axis] : 17;
  }

  int inputs, outputs;
  Stages head, core, tail;
};

// One channel of stages that keep channels apart, at 256 points and as bytes for 0..`range`.
struct ByteCurve {
  ByteCurve(Stages stages, int channel, float range = 1) {
    for (int i = 0; i < 256; ++i) {
      ICCValues values;
      // All channels get the same value, so one evaluation serves whichever channel is wanted; its
      // result does not depend on the others.
      values.fill(static_cast<float>(i) / 255);
      ICCStagesEval(stages, values);
      // Dividing by `range` fits larger values into a byte: with a range of 2, a result of 1.0 is
      // stored as 128. The identity is judged after this division, so stages that do nothing are
      // no identity for a range of 2.
      bytes[i] = QuantizeUnit<uint8_t>(values[channel] / range);
      identity = identity && bytes[i] == i;
    }
  }

  std::array<uint8_t, 256> bytes;
  bool identity = true;
};

Text& operator<<(Text& text, const ByteCurve& curve) {
  text << " { ";
  for (int value : curve.bytes) text << value << " ";
  return text;
}

// The procedure limits its operand to 0..1, scales it to an index and looks that up: 0.5 becomes
// 127.5, cvi cuts it to 127, and entry 127 divided by 255 is the result. The inner braces put the
// table on the stack as an array, and an identity needs nothing but an empty procedure.
void WriteToneProcedure(Text& text, const ByteCurve& curve) {
  if (curve.identity) {
    text << "{} ";
  } else {
    text << " {dup 1.0 ge {pop 1.0}{dup 0.0 lt {pop 0.0}if } ifelse 255 mul cvi" << curve
         << " } exch get 255 div} bind\n";
  }
}

void WriteToneProcedures(Text& text, std::string_view opening, Stages stages, int channels, float range = 1) {
  text << opening;
  for (int c = 0; c < channels; ++c) WriteToneProcedure(text, ByteCurve(stages, c, range));
  text << "]\n";
}

// The last two axes make up one string, and every axis before them is an array.
void WriteNodes(Text& text, const Pipeline& pipeline, int axis, ICCValues node) {
  if (axis == pipeline.inputs) {
    ICCStagesEval(pipeline.core, node);
    for (int c = 0; c < pipeline.outputs; ++c) text.Hex(QuantizeUnit<uint8_t>(node[c]));
    return;
  }
  const int remaining = pipeline.inputs - axis, points = pipeline.GridPoints(axis);
  text << (remaining > 2 ? (axis > 0 ? "[" : "") : remaining == 2 ? "<" : "");
  for (int i = 0; i < points; ++i) {
    node[axis] = static_cast<float>(i) / static_cast<float>(points - 1);
    WriteNodes(text, pipeline, axis + 1, node);
  }
  text << (remaining > 2 ? (axis > 0 ? "]" : "") : remaining == 2 ? ">\n" : "\n");
}

// Leaves the array of the first axis open.
void WriteTable(Text& text, std::string_view opening, const Pipeline& pipeline) {
  text << opening;
  // The grid sizes precede the data. Both the bracket opened here and the one in `opening` are
  // left for the caller to close.
  for (int axis = 0; axis < pipeline.inputs; ++axis) text << pipeline.GridPoints(axis) << " ";
  text << "[";
  WriteNodes(text, pipeline, 0, {});
}

void WriteIdentification(Text& text, const ICCProfile& profile, ICCIntent intent) {
  constexpr std::string_view kNames[] = {"Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric"};
  // `intent` serves as an index into four names and must not exceed the absolute intent.
  text << " /RenderingIntent (" << kNames[ToNumber(intent)] << ")\n /ProfileID [<";
  for (uint8_t byte : profile.header().profileId) text.Hex(byte);
  text << ">]\n";
}

// The stages of a tone-curve profile, as one matrix whose columns are the primaries.
ICCMatrix Primaries(Stages stages) {
  ICCMatrix columns;
  for (int primary = 0; primary < 3; ++primary) {
    ICCValues values{};
    // A unit vector picks out one column. PostScript lists matrices column by column, so the
    // columns are stored one after another.
    values[primary] = 1;
    ICCStagesEval(stages, values);
    std::copy_n(values.begin(), 3, &columns[3 * primary]);
  }
  return columns;
}

// Of a tone-curve profile: its curves, if it has any that do something.
Stages LeadingCurves(Stages stages) {
  // The condition converts to a length of 0 or 1, so the result is either empty or the first stage
  // alone, and its size tells callers how many stages to skip.
  return stages.first(!stages.empty() && std::holds_alternative<ICCCurveStage>(stages[0]));
}

ICCStatus WriteGrayCSA(Text& text, const ICCTransform& transform) {
  if (transform.connectionSpace() != ICCSpace::kXYZ) return ICCStatus::kWrongConnectionSpace;
  const Stages curve = LeadingCurves(transform.stages());
  // A single channel has one primary, so the first column is the whole of MatrixA.
  const ICCMatrix primaries = Primaries(transform.stages().subspan(curve.size()));
  (text << "[ /CIEBasedA << "
        << " /MatrixA [")
          .Reals(std::span(primaries).first(3))
      << "]\n";
  if (!curve.empty()) WriteToneProcedure(text << " /DecodeA ", ByteCurve(curve, 0));
  return ICCStatus::kOk;
}

void WriteMatrixCSA(Text& text, const ICCTransform& transform) {
  const Stages curves = LeadingCurves(transform.stages());
  WriteToneProcedures(text << "[ /CIEBasedABC << ", " /DecodeABC [\n", curves, 3);
  (text << " /MatrixABC [").Reals(Primaries(transform.stages().subspan(curves.size()))) << "]\n";
}

void WriteMatrixLMN(Text& text, const ICCTriple& diagonal) {
  // Prints nine numbers: three zeros follow the first and the second value, which places the three
  // on the diagonal.
  text << " /MatrixLMN [";
  for (const float& value : diagonal)
    (text << " ").Reals({&value, 1}) << (&value != &diagonal[2] ? " 0.0 0.0 0.0" : " ]\n");
}

void WriteTableCSA(Text& text, const ICCTransform& transform) {
  const Pipeline pipeline(transform);
  // Four inputs need the DEFG family; any other count is written as DEF.
  const bool four = pipeline.inputs == 4;
  text << (four ? "[ /CIEBasedDEFG << " : "[ /CIEBasedDEF << ");
  WriteToneProcedures(text, four ? " /DecodeDEFG [\n" : " /DecodeDEF [\n", pipeline.head, pipeline.inputs);
  WriteTable(text, " /Table [", pipeline);
  text << "]] ";

  if (transform.connectionSpace() == ICCSpace::kXYZ) {
    // XYZ may exceed 1, so the curves store half of each value and MatrixLMN doubles it again.
    // This reaches up to 2 at the cost of half the resolution.
    constexpr float kRange = 2;
    WriteToneProcedures(text, " /DecodeABC [\n", pipeline.tail, 3, kRange);
    WriteMatrixLMN(text, {kRange, kRange, kRange});
    return;
  }
  // From normalised Lab to the cube roots of XYZ, less the constants that the procedures then add.
  constexpr ICCMatrix kToRoots = {1 / 1.16f, 1 / 1.16f, 1 / 1.16f, 0.51f, 0, 0, 0, 0, -1.275f};
  // The constants are 16 / 116 = 0.137931, less 128 / 500 = 0.256 for X and plus 128 / 200 = 0.64
  // for Z. For white, L = 1 gives 1 / 1.16 + 0.137931 = 1, whose cube is 1, and MatrixLMN scales
  // that to the illuminant.
  constexpr ICCTriple kConstants = {0.137931f - 0.256f, 0.137931f, 0.137931f + 0.64f};
  WriteToneProcedures(text << " /PCSIsLab true ", " /DecodeABC [\n", pipeline.tail, 3);
  (text << " /MatrixABC [").Reals(kToRoots) << "]\n /RangeLMN [-2 2 -2 2 -2 2]\n /DecodeLMN [\n";
  for (const float& constant : kConstants) {
    (text << "{").Reals({&constant, 1})
        << " add dup 0.206896 gt {dup dup mul mul}{0.13793 sub 7.787 div} ifelse} bind\n";
  }
  WriteMatrixLMN(text << "]\n", kICCIlluminant);
}

ICCStatus WriteColorSpaceArray(Text& text, const ICCProfile& profile, const ICCTransform& transform) {
  using enum ICCSpace;
  switch (profile.header().dataSpace) {
    case kGray: RETURN_IF_FAILED(WriteGrayCSA(text, transform)); break;
    case kRGB:
    case kXYZ:
    case kLuv:
    case kYCbCr:
    case kYxy:
    case kCMY:
    case kHLS:
    case kHSV:
    // A profile without tables is written as curves and a matrix, which describes three channels.
    case kCMYK: (ICCUsesTables(profile) ? WriteTableCSA : WriteMatrixCSA)(text, transform); break;
    default: return ICCStatus::kNoWriter;
  }
  (text << " /WhitePoint [").Reals(kICCIlluminant) << "]\n";
  return ICCStatus::kOk;
}

void WriteWhitePointBlock(Text& text) {
  (text << "/WhitePoint[").Reals(kICCIlluminant) << "]\n";
  (text << "/MatrixPQR[").Reals(kVonKries, 5) << "]\n";
  (text << "/RangePQR[").Reals(kConeRange, 5) << "]\n/TransformPQR\n[";
  // The white points come as X, Y, Z, P, Q, R.
  for (int index = 3; index < 6; ++index) {
    // On entry the stack holds the source white and black, the destination white and black, and
    // the value. The black points are dropped and the value is multiplied by destination white
    // over source white, here for P, Q or R at index 3, 4 or 5.
    text << "{exch pop exch " << index << " get 4 -2 roll pop " << index << " get div mul}";
  }
  text << "]\n";
}

void WriteLabEncoding(Text& text, Stages head) {
  // The diagonal divides by the D50 white: 1 / 0.9642 = 1.0371 and 1 / 0.8249 = 1.2123. EncodeLMN
  // then takes cube roots, and MatrixABC forms fy, fx - fy and fy - fz, from which EncodeABC makes
  // L, a and b.
  text << "/MatrixLMN["
       << "1.0371 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.2123]\n"
       << "/EncodeLMN[\n";
  for (int c = 0; c < 3; ++c)
    text << "{dup 0.008856 ge {0.3333 exp}"
         << " {7.787 mul 0.13793 add} ifelse} bind\n";
  text << "]\n/RangeLMN[0 2 0 2 0 2]\n"
       << "/MatrixABC[0 1 0 1 -1 1 0 0 -1]\n";

  // The short form is used if none of the three curves does anything. Otherwise all three go
  // through arrays, identities included.
  const ByteCurve l(head, 0), a(head, 1), b(head, 2);
  if (l.identity && a.identity && b.identity) {
    text << "/EncodeABC["
         << "{116 mul 16 sub}bind "
         << "{500 mul}bind "
         << "{200 mul}bind]\n";
  } else {
    text << " /EncodeABC[";
    // L is scaled from 0..100 to an index and the entry back to 0..100. For a and b the index is
    // the value plus 128, so a neutral 0 looks up entry 128.
    text << " {116 mul 16 sub 100 div 255 mul cvi" << l << " }"
         << " exch get 255 div 100 mul} bind\n";
    text << " {500 mul 128 add cvi" << a << " }"
         << " exch get 128 sub} bind\n";
    text << " {200 mul 128 add cvi" << b << " }"
         << " exch get 128 sub} bind ]\n";
  }
  text << "/RangeABC[0.0 100.0 -128.0 127.0 -128.0 127.0]\n";
}

void WriteTableCRD(Text& text, const ICCTransform& transform) {
  const Pipeline pipeline(transform);
  if (transform.connectionSpace() == ICCSpace::kLab) {
    WriteLabEncoding(text, pipeline.head);
  } else {
    WriteToneProcedures(text, " /EncodeABC [\n", pipeline.head, 3);
  }
  WriteWhitePointBlock(text);
  // RenderTable expects its parts in this order: grid sizes, data, number of outputs and one
  // procedure per output. The bracket opened here is closed after the last procedure.
  WriteTable(text, " /RenderTable [", pipeline);
  text << "]\n" << pipeline.outputs << "\n";
  for (int c = 0; c < pipeline.outputs; ++c) {
    text << "{<\n";
    // The curve is written as a string, which PostScript indexes by byte like an array. The
    // procedure rounds where the tone procedures cut off: 0.5 * 255 + 0.5 = 128 reads entry 128.
    for (uint8_t byte : ByteCurve(pipeline.tail, c).bytes) text.Hex(byte);
    text << ">\n0\npop dup length 1 sub 3 -1"
         << " roll mul 0.5 add cvi get 255 div}bind\n";
  }
  text << "]\n";
}

// All three results follow Y, and a gray device takes the first.
void WriteGrayCRD(Text& text, const ICCTransform& transform) {
  text << " /MatrixABC [0 0 0 1 1 1 0 0 0]\n /EncodeABC [\n";
  const ByteCurve curve(transform.stages(), 0);
  for (int c = 0; c < 3; ++c) WriteToneProcedure(text, curve);
  WriteWhitePointBlock(text << "]\n");
}

ICCStatus WriteRenderingDictionary(Text& text, const ICCProfile& profile, const ICCTransform& transform) {
  const ICCSpace space = profile.header().dataSpace;
  const bool gray = space == ICCSpace::kGray && transform.connectionSpace() == ICCSpace::kXYZ;
  // Gray is accepted with XYZ as the connection space; gray with Lab is refused along with the
  // remaining spaces.
  if (!gray && space != ICCSpace::kRGB && space != ICCSpace::kCMYK) return ICCStatus::kNoWriter;
  (gray ? WriteGrayCRD : WriteTableCRD)(text << "<<\n/ColorRenderingType 1\n", transform);
  return ICCStatus::kOk;
}

}  // namespace

ICCStatus ICCWritePostScript(const ICCProfile& profile, ICCPostScriptKind kind, ICCIntent intent, PoolString& out) {
  const bool array = kind == ICCPostScriptKind::kColorSpaceArray;
  // A rendering dictionary describes an output device, so other profile classes are refused. Color
  // space arrays have no such limit here.
  if (!array && profile.header().deviceClass != ICCDeviceClass::kOutput) return ICCStatus::kClassNotAllowed;
  ICCTransform transform(profile.header(), array ? ICCDirection::kToPCS : ICCDirection::kFromPCS);
  RETURN_IF_FAILED(ICCRequiredTagsCheck(profile, transform.direction()));
  RETURN_IF_FAILED(ICCBuildTransform(profile, intent, transform));
  transform.Simplify();

  Text text(out);
  // The writers refuse a profile before they append anything, so kOutOfMemory is the one failure
  // that can leave partial text in `out`.
  RETURN_IF_FAILED((array ? WriteColorSpaceArray : WriteRenderingDictionary)(text, profile, transform));
  WriteIdentification(text, profile, intent);
  // An array closes the dictionary and the bracket that its writer opened; a dictionary is closed
  // and installed at once by setcolorrendering.
  text << (array ? " >>]" : "\n>> setcolorrendering\n");
  return text.complete() ? ICCStatus::kOk : ICCStatus::kOutOfMemory;
}

}  // namespace inkcount
