/*
 * Checks that a profile's tags suffice for its class and turns them into the stages of a
 * transform. The caller sets the transform's direction, connection space and channel counts
 * beforehand, and the builders read them to choose tags and the order of stages. A gray profile is
 * built from one curve, others from lookup tables if they have some, and the rest from three
 * curves and a matrix. Stages run in the order in which they are added, so each model adds them in
 * reverse order, or inverted, when coming from the connection space. Absolute colorimetry wraps a
 * scaling by the media white around the relative result.
 */
#include "xpsrip/ccm/icc/builders.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "xpsrip/ccm/icc/lut_tag.h"

namespace inkcount {
namespace {

using enum ICCTag;
using TagList = std::span<const ICCTag>;

constexpr ICCTag kCommonTags[] = {kDescription, kMediaWhite, kCopyright};
constexpr ICCTag kGrayTags[] = {kGrayCurve};
constexpr ICCTag kCurveTags[] = {kRedCurve, kGreenCurve, kBlueCurve};
constexpr ICCTag kMatrixTags[] = {kRedColorant, kGreenColorant, kBlueColorant, kRedCurve, kGreenCurve, kBlueCurve};
constexpr ICCTag kInputTableTags[] = {kAToB0};
constexpr ICCTag kTwoWayTableTags[] = {kAToB0, kBToA0};
constexpr ICCTag kOutputTableTags[] = {kAToB0, kAToB1, kAToB2, kBToA0, kBToA1, kBToA2, kGamut};
// Indexed by the numbers of ICCDirection and then ICCIntent, so the order of rows and columns must
// follow those enums. The first column is also the fallback for a missing intent.
constexpr ICCTag kTableTags[2][3] = {{kAToB0, kAToB1, kAToB2}, {kBToA0, kBToA1, kBToA2}};

// What the full range of a table's entries stands for: XYZ goes up to almost 2, and "mft2" has Lab's white at 0xFF00.
constexpr float kTableXYZRange = 65535.0f / 32768;
constexpr float kLut16LabRange = 65535.0f / 65280;

constexpr float kNegligible = 0.01f;

// True for an empty list, so callers must test for that case themselves.
bool HasAll(const ICCProfile& profile, TagList tags) {
  return std::all_of(tags.begin(), tags.end(), [&](ICCTag tag) { return profile.Has(tag); });
}

bool HasAny(const ICCProfile& profile, TagList tags) {
  return std::any_of(tags.begin(), tags.end(), [&](ICCTag tag) { return profile.Has(tag); });
}

// A single value beyond the limit, of either sign, is enough to make the whole set count.
bool IsNegligible(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float value) { return std::abs(value) <= kNegligible; });
}

// The tags of the tone-curve model that a class allows for a data space; none where only tables will do.
TagList ToneCurveTags(const ICCHeader& header) {
  if (header.deviceClass == ICCDeviceClass::kColorSpace) return {};
  if (header.dataSpace == ICCSpace::kGray) return kGrayTags;
  if (header.dataSpace == ICCSpace::kRGB && header.deviceClass != ICCDeviceClass::kOutput) return kMatrixTags;
  return {};
}

// None for a class that cannot be built.
TagList TableTags(ICCDeviceClass deviceClass) {
  switch (deviceClass) {
    case ICCDeviceClass::kInput: return kInputTableTags;
    case ICCDeviceClass::kDisplay:
    case ICCDeviceClass::kColorSpace: return kTwoWayTableTags;
    case ICCDeviceClass::kOutput: return kOutputTableTags;
    default: return {};
  }
}

ICCMatrixStage Scaling(float factor) { return {ICCDiagonal({factor, factor, factor})}; }

// Expects an empty stage and appends one curve per tag, in the order of the list, which must be
// the order of the channels. Curves are stored as read and only flagged as inverse, so one that
// cannot be inverted has to be refused here. After a failure the stage is partly filled, and the
// builders return without adding it.
ICCStatus ReadToneCurves(const ICCProfile& profile, TagList tags, ICCDirection direction, ICCCurveStage& set) {
  set.inverse = direction == ICCDirection::kFromPCS;
  for (ICCTag tag : tags) {
    if (!profile.Has(tag)) return ICCStatus::kMissingTable;
    ICCCurve& curve = set.curves[set.count++];
    size_t used = 0;
    RETURN_IF_FAILED(ICCCurveTagRead(profile[tag], curve, used));
    if (set.inverse && !curve.isInvertible()) return ICCStatus::kBadCurve;
  }
  return ICCStatus::kOk;
}

// The curve gives Y in XYZ and L in Lab.
ICCStatus ICCBuildGrayTransform(const ICCProfile& profile, ICCTransform& transform) {
  ICCCurveStage curve;
  RETURN_IF_FAILED(ReadToneCurves(profile, kGrayTags, transform.direction(), curve));
  const bool xyz = transform.connectionSpace() == ICCSpace::kXYZ;
  // The gray value arrives in the first channel, so only the matrix's first column is filled. In
  // XYZ it scales the illuminant, which keeps every gray neutral; in Lab it becomes L, while the
  // offsets put a and b on the neutral axis.
  if (transform.direction() == ICCDirection::kToPCS) {
    const ICCTriple& white = kICCIlluminant;
    transform.ICCStageAdd(curve);
    transform.ICCStageAdd(xyz ? ICCMatrixStage{{white[0], 0, 0, white[1], 0, 0, white[2], 0, 0}}
                              : ICCMatrixStage{ICCDiagonal({1, 0, 0}), {0, kICCNeutralAxis, kICCNeutralAxis}});
  } else {
    // The inverse curve expects Y in the first channel with white at 1. In Lab, L is there already
    // and needs no matrix.
    if (xyz) transform.ICCStageAdd(ICCMatrixStage{{0, 1 / kICCIlluminant[1], 0, 0, 0, 0, 0, 0, 0}});
    transform.ICCStageAdd(curve);
  }
  return ICCStatus::kOk;
}

ICCStatus ICCBuildMatrixTransform(const ICCProfile& profile, ICCTransform& transform) {
  if (transform.connectionSpace() != ICCSpace::kXYZ) return ICCStatus::kWrongConnectionSpace;
  if (ICCChannelCount(profile.header().dataSpace) != 3) return ICCStatus::kMissingTable;
  ICCCurveStage curves;
  RETURN_IF_FAILED(ReadToneCurves(profile, kCurveTags, transform.direction(), curves));
  ICCMatrix colorants;
  RETURN_IF_FAILED(ICCColorantsRead(profile, colorants));
  // Must come before the inversion below, which has no meaning for a matrix of zeros.
  if (IsNegligible(colorants)) return ICCStatus::kMissingData;

  if (transform.direction() == ICCDirection::kToPCS) {
    transform.ICCStageAdd(curves);
    transform.ICCStageAdd(ICCMatrixStage{colorants});
  } else {
    transform.ICCStageAdd(ICCMatrixStage{ICCMatrixInvert(colorants)});
    transform.ICCStageAdd(curves);
  }
  return ICCStatus::kOk;
}

// Only "mft2" tables need the correction: an entry of 65280 is read as 65280 / 65535, about 0.996,
// and times 65535 / 65280 it gives 1.
float LabRange(ICCSpace space, const ICCLutInfo& lut) {
  return space == ICCSpace::kLab && lut.type == ICCLutInfo::Type::kLut16 ? kLut16LabRange : 1;
}

// The order of the stages follows from the tag's type, whatever version the header claims.
void AddLutStages(const ICCLutInfo& lut, ICCTransform& transform) {
  using enum ICCLutInfo::Type;
  if ((lut.type == kLut8 || lut.type == kLut16) && lut.inputs == 3) transform.ICCStageAdd(lut.matrix);
  transform.ICCStageAdd(lut.inputCurves);
  if (lut.type == kBToA) {
    transform.ICCStageAdd(lut.matrix);
    transform.ICCStageAdd(lut.middleCurves);
  }
  if (lut.clut) transform.ICCStageAdd(*lut.clut);
  if (lut.type == kAToB) {
    transform.ICCStageAdd(lut.middleCurves);
    transform.ICCStageAdd(lut.matrix);
  }
  transform.ICCStageAdd(lut.outputCurves);
}

ICCStatus ICCBuildLutTransform(const ICCProfile& profile, ICCIntent intent, ICCTransform& transform) {
  const std::optional<Bytes> tag = ICCTagsForIntent(profile, transform.direction(), intent);
  if (!tag) return ICCStatus::kMissingTable;
  ICCLutInfo lut;
  RETURN_IF_FAILED(ICCLutTagRead(*tag, lut));
  const bool toPCS = transform.direction() == ICCDirection::kToPCS;
  // The older table types carry no direction of their own, so only the two newer ones can
  // contradict the tag they were found under.
  if (lut.type == (toPCS ? ICCLutInfo::Type::kBToA : ICCLutInfo::Type::kAToB)) return ICCStatus::kWrongDirection;
  if (lut.inputs != transform.inChannels() || lut.outputs != transform.outChannels()) return ICCStatus::kMissingTable;

  const ICCSpace pcs = transform.connectionSpace();
  const float pcsRange = pcs == ICCSpace::kXYZ ? kTableXYZRange : LabRange(pcs, lut);
  const float deviceRange = LabRange(profile.header().dataSpace, lut);
  // Table inputs and outputs run from 0 to 1, so values are divided by their range before the
  // table and multiplied after it. An XYZ value of 1 enters as 32768 / 65535, about 0.5.
  transform.ICCStageAdd(Scaling(1 / (toPCS ? deviceRange : pcsRange)));
  AddLutStages(lut, transform);
  transform.ICCStageAdd(Scaling(toPCS ? pcsRange : deviceRange));

  // The colorants' names are a courtesy, so a damaged list is merely left out.
  const int channels = ICCChannelCount(profile.header().dataSpace);
  if (Failed(transform.namedColors.ICCClrtTagRead(profile[kColorantTable], channels))) transform.namedColors = {};
  return ICCStatus::kOk;
}

ICCStatus BuildRelative(const ICCProfile& profile, ICCIntent intent, ICCTransform& transform) {
  if (profile.header().dataSpace == ICCSpace::kGray) return ICCBuildGrayTransform(profile, transform);
  if (ICCUsesTables(profile)) return ICCBuildLutTransform(profile, intent, transform);
  return ICCBuildMatrixTransform(profile, transform);
}

// From colours relative to the medium to absolute ones, or back.
ICCAdaptationStage ICCAdaptationMatrix(const ICCTriple& mediaWhite, const ICCTransform& transform) {
  ICCAdaptationStage stage{transform.connectionSpace(), {}};
  for (int i = 0; i < 3; ++i) {
    // The lower limit keeps the reciprocal at 100 or less when one component of the white is close
    // to zero. A ratio of 0.8 gives a scale of 0.8 towards the connection space and 1.25 from it.
    const float ratio = std::max(mediaWhite[i] / kICCIlluminant[i], kNegligible);
    stage.scale[i] = transform.direction() == ICCDirection::kToPCS ? ratio : 1 / ratio;
  }
  return stage;
}

}  // namespace

ICCStatus ICCRequiredTagsCheck(const ICCProfile& profile, ICCDirection direction) {
  const ICCHeader& header = profile.header();
  const TagList tableTags = TableTags(header.deviceClass);
  if (tableTags.empty() || !HasAll(profile, kCommonTags)) return ICCStatus::kUnsupportedProfile;

  // Input and display profiles are run backwards for gray and RGB only.
  const TagList curveTags = ToneCurveTags(header);
  const bool madeForInput =
      header.deviceClass == ICCDeviceClass::kInput || header.deviceClass == ICCDeviceClass::kDisplay;
  if (direction == ICCDirection::kFromPCS && madeForInput && curveTags.empty()) return ICCStatus::kUnsupportedProfile;

  // A profile with the first table is held to the full table set of its class, even if its curves
  // are complete. The test for an empty list matters because HasAll would accept it.
  const bool complete =
      profile.Has(kAToB0) ? HasAll(profile, tableTags) : !curveTags.empty() && HasAll(profile, curveTags);
  return complete ? ICCStatus::kOk : ICCStatus::kUnsupportedProfile;
}

std::optional<Bytes> ICCTagsForIntent(const ICCProfile& profile, ICCDirection direction, ICCIntent intent) {
  const ICCTag* tags = kTableTags[ToNumber(direction)];
  // Saturation without a table of its own gets the perceptual one; if that is missing too, the
  // search finds nothing and the result is empty.
  const ICCTag own = tags[ToNumber(intent >= ICCIntent::kAbsolute ? ICCIntent::kRelative : intent)];
  return profile.ICCTagFind(profile.Has(own) ? own : tags[0]);
}

bool ICCUsesTables(const ICCProfile& profile) {
  return HasAny(profile, kTableTags[0]) || HasAny(profile, kTableTags[1]);
}

ICCStatus ICCBuildTransform(const ICCProfile& profile, ICCIntent intent, ICCTransform& transform) {
  if (intent > ICCIntent::kAbsolute) return ICCStatus::kBadIntent;
  const int channels = ICCChannelCount(profile.header().dataSpace);
  if (channels < 1 || channels > kMaxColorChannels) return ICCStatus::kBadDimensions;
  ICCTriple mediaWhite;
  // Read for every intent, so a profile whose media white cannot be read fails even where the
  // value is not used.
  RETURN_IF_FAILED(ICCXYZTagRead(profile[kMediaWhite], mediaWhite));
  if (intent != ICCIntent::kAbsolute) return BuildRelative(profile, intent, transform);

  if (IsNegligible(mediaWhite)) return ICCStatus::kBadWhitePoint;
  const ICCAdaptationStage adaptation = ICCAdaptationMatrix(mediaWhite, transform);
  const bool adapts = adaptation.scale != ICCTriple{1, 1, 1};
  // Absolute colours must become relative before the profile's own stages see them, and in the
  // other direction the scaling comes last. If the build then fails, this stage stays in the
  // transform, so a caller must not use a transform after an error.
  if (adapts && transform.direction() == ICCDirection::kFromPCS) transform.ICCStageAdd(adaptation);
  RETURN_IF_FAILED(BuildRelative(profile, intent, transform));
  if (adapts && transform.direction() == ICCDirection::kToPCS) transform.ICCStageAdd(adaptation);
  return ICCStatus::kOk;
}

ICCStatus ICCBuildNamedColorTransform(const ICCProfile& profile, ICCTransform& transform) {
  const ICCHeader& header = profile.header();
  if (header.deviceClass == ICCDeviceClass::kNamedColor) {
    return transform.namedColors.ICCNcl2TagRead(profile[kNamedColors]);
  }
  // Here the names are the whole result, so a failed read is returned, whereas the table builder
  // ignores it.
  return transform.namedColors.ICCClrtTagRead(profile[kColorantTable], ICCChannelCount(header.dataSpace));
}

}  // namespace inkcount
