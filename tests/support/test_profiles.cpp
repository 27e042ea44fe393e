/*
 * Builds ICC profiles with Little CMS and finds or overwrites fields in their bytes.
 * MakeTableProfile fills in the header and the descriptive tags, then has WriteTable add one table
 * per direction, made of curves, a sampled grid and, for kPipeline, a matrix. Both makers end in
 * SaveAndClose, which turns the open profile into bytes and closes it. The offset helpers and
 * StoreWord work on such bytes, so that a test can alter a finished profile.
 */
#include "tests/support/test_profiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace inkcount {
namespace {

// Takes over the handle. The first save, without a buffer, only reports the size.
std::vector<uint8_t> SaveAndClose(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

// Outputs run from middle - swing to middle + swing, which must stay within 0 to 1 to fit 16 bits:
// 0.5 and 0.45 give 0.05 to 0.95.
struct TableShape {
  int inputs, outputs;
  double middle, swing;  // of the outputs
};

// Every output depends on every input, each in its own way, so that no two axes can be confused unnoticed.
int SampleTable(const cmsUInt16Number* in, cmsUInt16Number* out, void* cargo) {
  const auto& shape = *static_cast<const TableShape*>(cargo);
  for (int c = 0; c < shape.outputs; ++c) {
    double phase = c;
    // The weight is one of -1.5, -0.5, 0.5, 1.5 and 2.5, never 0, so no input drops out. Output 0
    // weighs its first three inputs by -1.5, -0.5 and 0.5, output 1 by 0.5, 1.5 and 2.5.
    for (int d = 0; d < shape.inputs; ++d) phase += in[d] / 65535.0 * ((d + 2 * c) % 5 - 1.5) / shape.inputs;
    out[c] = static_cast<cmsUInt16Number>(65535 * (shape.middle + shape.swing * std::sin(phase)));
  }
  return TRUE;
}

void AddCurves(cmsPipeline* pipeline, int channels, double gamma, TableType type) {
  std::vector<cmsToneCurve*> curves;
  for (int c = 0; c < channels; ++c) {
    // The lut8 format fixes its curves at 256 entries; the other formats allow 101.
    std::vector<cmsUInt16Number> table(type == TableType::kLut8 ? 256 : 101);
    for (size_t i = 0; i < table.size(); ++i) {
      // Each channel bends a little differently, with exponents 1.2, 1.23, 1.26 for a gamma of
      // 1.2, while the ends stay at 0 and 65535.
      table[i] = static_cast<cmsUInt16Number>(65535 * std::pow(i / (table.size() - 1.0), gamma + 0.03 * c));
    }
    curves.push_back(cmsBuildTabulatedToneCurve16(nullptr, table.size(), table.data()));
  }
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, channels, curves.data()));
  // The stage holds copies of the curves.
  for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
}

void WriteTable(cmsHPROFILE profile, std::initializer_list<cmsTagSignature> tags, TableShape shape, TableType type,
                int gridPoints) {
  // Each row with its offset sums to less than 1 (0.9 + 0.05 + 0.009 = 0.959) and has no negative
  // term, so nothing is clipped.
  const double matrix[] = {0.9, 0.05, 0, 0.02, 0.95, 0.01, 0, 0.04, 0.92}, offset[] = {0.009, 0.008, 0.005};
  // The first tag sets the direction and receives the data, so the list must not be empty.
  const bool toPCS = *tags.begin() == cmsSigAToB0Tag;
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, shape.inputs, shape.outputs);
  auto addMatrix = [&] {
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, matrix, offset));
  };

  AddCurves(pipeline, shape.inputs, 1.2, type);
  // ICC puts the matrix on the side of the connection space, where there are three channels:
  // before the grid on the way to the device, after it on the way back.
  if (type == TableType::kPipeline && !toPCS) {
    addMatrix();
    AddCurves(pipeline, 3, 0.9, type);
  }
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, gridPoints, shape.inputs, shape.outputs, nullptr);
  // The grid was allocated without values, and this calls SampleTable at each of its nodes.
  cmsStageSampleCLut16bit(clut, SampleTable, &shape, 0);
  cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
  if (type == TableType::kPipeline && toPCS) {
    AddCurves(pipeline, 3, 0.9, type);
    addMatrix();
  }
  AddCurves(pipeline, shape.outputs, 1.05, type);

  cmsPipelineSetSaveAs8bitsFlag(pipeline, type == TableType::kLut8);
  cmsWriteTag(profile, *tags.begin(), pipeline);
  // The other tags share the first one's data, so changing those bytes in the saved profile
  // changes all of them.
  for (cmsTagSignature tag : std::span(tags).subspan(1)) cmsLinkTag(profile, tag, *tags.begin());
  cmsPipelineFree(pipeline);
}

}  // namespace

std::vector<uint8_t> MakeTableProfile(ICCSpace dataSpace, ICCSpace connectionSpace, TableType type, int gridPoints) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  // Little CMS picks the table format by version: below 4 it writes lut8 or lut16, by the flag set
  // in WriteTable, and from 4 on the format that can hold a matrix.
  cmsSetProfileVersion(profile, type == TableType::kPipeline ? 4.3 : 2.4);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, static_cast<cmsColorSpaceSignature>(dataSpace));
  cmsSetPCS(profile, static_cast<cmsColorSpaceSignature>(connectionSpace));
  cmsSetHeaderRenderingIntent(profile, INTENT_RELATIVE_COLORIMETRIC);

  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", "Test");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsWriteTag(profile, cmsSigCopyrightTag, text);
  cmsMLUfree(text);
  // Darker than the D50 white, whose Y is 1, so absolute and relative colorimetry give different
  // results.
  const cmsCIEXYZ paper = {0.80, 0.84, 0.65};
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, &paper);

  const int channels = ICCChannelCount(dataSpace);
  const bool xyz = connectionSpace == ICCSpace::kXYZ;
  WriteTable(profile, {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag},
             {channels, 3, xyz ? 0.25 : 0.5, xyz ? 0.1 : 0.3}, type, gridPoints);
  WriteTable(profile, {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigGamutTag}, {3, channels, 0.5, 0.45}, type,
             gridPoints);
  return SaveAndClose(profile);
}

std::vector<uint8_t> MakeMatrixProfile(int function, const std::vector<double>& parameters) {
  const cmsCIExyY white = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  // Little CMS numbers these functions from 1, ICC from 0. The parameters must be as many as the
  // function takes: 1, 3, 4, 5 or 7 for types 0 to 4.
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, function + 1, parameters.data());
  cmsToneCurve* curves[] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return SaveAndClose(profile);
}

std::vector<uint8_t> LoadSystemProfile(const std::string& name) {
  std::ifstream file("/usr/share/color/icc/" + name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << name;
  return {std::istreambuf_iterator<char>(file), {}};
}

size_t TagEntryOffset(Bytes profile, uint32_t tag) {
  // Entries follow the 128-byte header and the 4-byte count, 12 bytes each, so the third is at
  // 156. The tag must be present, as only a match ends the search.
  size_t entry = 132;
  while (LoadBigEndian<uint32_t>(&profile[entry]) != tag) entry += 12;
  return entry;
}

size_t TagDataOffset(Bytes profile, uint32_t tag) {
  // An entry holds the signature, then the offset of the data, then its size.
  return LoadBigEndian<uint32_t>(&profile[TagEntryOffset(profile, tag) + 4]);
}

void StoreWord(std::vector<uint8_t>& profile, size_t offset, uint32_t value) {
  // High byte first, as ICC stores numbers: 0x01020304 becomes 1, 2, 3, 4.
  for (int i = 0; i < 4; ++i) profile[offset + i] = static_cast<uint8_t>(value >> 8 * (3 - i));
}

}  // namespace inkcount
