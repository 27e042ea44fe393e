// Our engine beside Little CMS, on the same profiles.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <random>

#include "tests/support/test_pool.h"
#include "tests/support/test_profiles.h"
#include "xpsrip/ccm/built_in_data.h"
#include "xpsrip/ccm/definition.h"

namespace inkcount {
namespace {

// Converts between a profile's 16-bit device values and Lab.
class Judge {
 public:
  Judge(Bytes bytes, ICCIntent intent) {
    // A null white point gives a Lab profile on D50, the white of the ICC connection space.
    cmsHPROFILE device = cmsOpenProfileFromMem(bytes.data(), bytes.size()), lab = cmsCreateLab4Profile(nullptr);
    channels_ = cmsChannelsOf(cmsGetColorSpace(device));
    const cmsUInt32Number format = CHANNELS_SH(channels_) | BYTES_SH(2);
    // Without optimization Little CMS evaluates the profile's own stages. A table computed in
    // advance would add its own interpolation error to the reference.
    toLab_.reset(cmsCreateTransform(device, format, lab, TYPE_Lab_DBL, ToNumber(intent), cmsFLAGS_NOOPTIMIZE));
    fromLab_.reset(cmsCreateTransform(lab, TYPE_Lab_DBL, device, format, ToNumber(intent), cmsFLAGS_NOOPTIMIZE));
    // The transforms hold what they need once created, so both profiles can be closed here.
    cmsCloseProfile(device);
    cmsCloseProfile(lab);
  }

  cmsCIELab ToLab(const ICCValues& values) const {
    uint16_t samples[kMaxColorChannels];
    // Little CMS gets 16-bit device values, so the reference carries a rounding error of at most
    // half a step in 65535.
    for (int c = 0; c < channels_; ++c) samples[c] = QuantizeUnit<uint16_t>(values[c]);
    cmsCIELab lab;
    cmsDoTransform(toLab_.get(), samples, &lab, 1);
    return lab;
  }

  ICCValues FromLab(const cmsCIELab& lab) const {
    uint16_t samples[kMaxColorChannels];
    cmsDoTransform(fromLab_.get(), &lab, samples, 1);
    ICCValues values{};
    for (int c = 0; c < channels_; ++c) values[c] = samples[c] / 65535.0f;
    return values;
  }

 private:
  using Transform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

  // Read from the profile's own colour space; ToLab and FromLab use only this many entries of
  // their buffers.
  int channels_;
  Transform toLab_{nullptr, cmsDeleteTransform}, fromLab_{nullptr, cmsDeleteTransform};
};

// The error out of the connection space is that between the colours which the two engines' device values print.
void ExpectAgreement(const std::string& name, Bytes bytes, ICCIntent intent = ICCIntent::kRelative) {
  SCOPED_TRACE(name);
  TestPool pool;
  const RMProfileSource source(bytes);
  ICCHeader header;
  ICCTransformSet set(pool);
  const ICCTransform *toPCS, *fromPCS;
  ASSERT_EQ(RMReadValidHeader(source, header), RMStatus::kOk);
  ASSERT_EQ(set.ICCProfileOpen(source, header), ICCStatus::kOk);
  ASSERT_EQ(set.GetTransform(ICCDirection::kToPCS, intent, toPCS), ICCStatus::kOk);
  ASSERT_EQ(set.GetTransform(ICCDirection::kFromPCS, intent, fromPCS), ICCStatus::kOk);
  // The connection space decides how the result of toPCS has to be read below.
  const bool xyz = header.connectionSpace == ICCSpace::kXYZ;
  const Judge judge(bytes, intent);

  constexpr int kSamples = 500;
  // A constant seed gives the same 500 colours on each run, so a changed error comes from the code
  // or the profile and not from chance.
  std::mt19937 random(1);
  double errorIn = 0, errorOut = 0;
  for (int i = 0; i < kSamples; ++i) {
    ICCValues values;
    // All entries are filled, also those beyond the profile's channels. The values are whole 8-bit
    // levels, such as 51 / 255 = 0.2.
    for (float& value : values) value = static_cast<float>(random() % 256) / 255;
    const cmsCIELab expected = judge.ToLab(values);

    // The transform works in place: the device values are replaced by connection space values,
    // which fromPCS below replaces with device values again. The reference therefore has to be
    // taken before this line.
    toPCS->ICCTransformEval(values);
    const ICCTriple lab = xyz ? ICCLabFromXYZ(FirstThree(values), kICCIlluminant) : FirstThree(values);
    // Undoes the unit encoding, where a neutral a* or b* is stored as 128 / 255.
    const cmsCIELab ours = {100 * lab[0], 255 * lab[1] - 128, 255 * lab[2] - 128};
    errorIn += cmsDeltaE(&ours, &expected) / kSamples;

    fromPCS->ICCTransformEval(values);
    // Both engines start from the same Lab colour, and the judge turns both sets of device values
    // back into Lab. An error on the way in thus does not count again here.
    const cmsCIELab printed = judge.ToLab(values), expectedPrint = judge.ToLab(judge.FromLab(ours));
    errorOut += cmsDeltaE(&printed, &expectedPrint) / kSamples;
  }
  testing::Test::RecordProperty(name, std::to_string(errorIn) + " in, " + std::to_string(errorOut) + " out");
  // The limits hold for the mean over all samples, so a single colour may differ by more.
  EXPECT_LT(errorIn, 0.3);
  EXPECT_LT(errorOut, 1.0);
}

TEST(Accuracy, RealMatrixAndGrayProfiles) {
  for (const char* name :
       {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", "LStar-RGB.icc", "Gray.icc", "Gray-CIE_L.icc", "colord/sRGB.icc",
        "colord/AppleRGB.icc", "colord/ECI-RGBv2.icc", "colord/Rec709.icc", "colord/SwappedRedAndGreen.icc"}) {
    ExpectAgreement(name, LoadSystemProfile(name));
  }
}

// Debian ships no gray profile of the fourth version.
std::vector<uint8_t> MakeGrayProfile(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  // The profile keeps its own copy of the curve, so the caller's can be freed before the profile
  // is saved.
  cmsFreeToneCurve(curve);
  cmsSetProfileVersion(profile, 4.3);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size; the second one writes the bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  // Byte 8 of an ICC header is the major version, which confirms that the profile really is of the
  // fourth.
  EXPECT_EQ(bytes.at(8), 4);
  return bytes;
}

TEST(Accuracy, EveryParametricFunction) {
  // The position in the list is the function type of the ICC parametric curve, and the types take
  // 1, 3, 4, 5 and 7 parameters. The fourth entry is the sRGB curve: a power of 2.4 with a
  // straight piece of slope 1 / 12.92 below 0.04045.
  const std::vector<double> parameters[] = {{1.8},
                                            {2.2, 1.05, -0.05},
                                            {2.0, 1.03, -0.05, 0.04},
                                            {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045},
                                            {2.0, 0.9, 0.08, 0.225, 0.1, 0.0036, 0.01}};
  for (int function = 0; function < 5; ++function) {
    ExpectAgreement("function " + std::to_string(function), MakeMatrixProfile(function, parameters[function]));
  }
  ExpectAgreement("gray, fourth version", MakeGrayProfile(1.8));
}

TEST(Accuracy, TableProfilesOfEveryTypeAndShape) {
  // Three types with two connection spaces, less the one pair skipped, leave five combinations;
  // with three device spaces each, that makes 15 profiles.
  for (TableType type : {TableType::kLut8, TableType::kLut16, TableType::kPipeline}) {
    for (ICCSpace pcs : {ICCSpace::kLab, ICCSpace::kXYZ}) {
      if (type == TableType::kLut8 && pcs == ICCSpace::kXYZ) continue;  // the format has no 8-bit XYZ
      for (ICCSpace space : {ICCSpace::kRGB, ICCSpace::kCMYK, ICCColorantSpace(6)}) {
        const std::string name = "type " + std::to_string(ToNumber(type)) +
                                 (pcs == ICCSpace::kLab ? " Lab " : " XYZ ") + std::to_string(ICCChannelCount(space));
        ExpectAgreement(name, MakeTableProfile(space, pcs, type, ICCChannelCount(space) > 4 ? 5 : 9));
      }
    }
  }
}

// Absolute colorimetric scaling by the media white is defined in XYZ, so a Lab profile needs a
// detour which an XYZ profile does not. That is why both are tried.
TEST(Accuracy, AbsoluteColorimetricScalesByThePaperAndBack) {
  for (ICCSpace pcs : {ICCSpace::kLab, ICCSpace::kXYZ}) {
    ExpectAgreement(pcs == ICCSpace::kLab ? "Lab" : "XYZ", MakeTableProfile(ICCSpace::kCMYK, pcs, TableType::kLut16, 9),
                    ICCIntent::kAbsolute);
  }
}

// The built-in bytes are held to the same limits as foreign profiles, so an error that our reader
// and our data had in common would show.
TEST(Accuracy, BuiltInProfilesMeanTheSameToAnotherEngine) {
  ExpectAgreement("gray", kGrayProfile);
  ExpectAgreement("black", kBlackReferenceProfile);
  ExpectAgreement("sRGB", kSRGBProfile);
  ExpectAgreement("sCMY", kSCMYProfile);
  ExpectAgreement("SWOP input", kSWOPInputProfile);
  ExpectAgreement("SWOP pure black", kSWOPPureBlackProfile);
  ExpectAgreement("SWOP process black", kSWOPProcessBlackProfile);
}

}  // namespace
}  // namespace inkcount
