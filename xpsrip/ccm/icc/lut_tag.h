// The four lookup-table tag types, read into one form.
#pragma once

#include <optional>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/icc/clut.h"
#include "xpsrip/ccm/icc/status.h"
#include "xpsrip/ccm/icc/transform.h"

namespace inkcount {

// A set of curves that the tag lacks has a count of 0.
struct ICCLutInfo {
  enum class Type : uint32_t {
    kLut8 = FourCC("mft1"),   // matrix, input curves, table, output curves
    kLut16 = FourCC("mft2"),  // likewise
    kAToB = FourCC("mAB "),   // input curves, table, middle curves, matrix, output curves
    kBToA = FourCC("mBA "),   // input curves, matrix, middle curves, table, output curves
  };

  Type type = Type::kLut8;
  int inputs = 0;
  int outputs = 0;
  ICCCurveStage inputCurves;
  ICCCurveStage middleCurves;
  ICCCurveStage outputCurves;
  ICCMatrixStage matrix;
  std::optional<Clut> clut;
};

// Everything that `lut` refers to afterwards lies inside the tag.
ICCStatus ICCLutTagRead(Bytes tag, ICCLutInfo& lut);

}  // namespace inkcount
