// The walk of the sampled path: each device pixel takes the source pixel under its centre.
//
// A source position moves along a straight line, so the pixels of a device row that fall inside the image are one run,
// and its ends can be computed. That leaves the inner loops with no bounds test at all, and needs only two of them,
// where stepping up to the image's edge would want one for every combination of directions.
#pragma once

#include <cstring>

#include "xpsrip/img/cell.h"

namespace inkcount {

// The pixels `begin` to `end` - 1 of one row of a cell.
struct IMGRun {
  int32_t row;
  int32_t begin;
  int32_t end;
  BasicPoint<IMGFixed> from;  // of pixel `begin`, counted from the corner of the source pixels held
  BasicPoint<IMGFixed> step;
  bool repeatsRowAbove;  // It samples exactly the same source pixels, as most rows of an enlarged image do.
};

// Narrows [begin, end) to the steps i for which 0 <= from + i * step < size.
inline void IMGNarrowToInside(IMGWide from, IMGFixed step, int32_t size, int32_t& begin, int32_t& end) {
  const IMGWide last = IMGWide{size} * kIMGFixedOne - 1;
  if (step < 0) {
    from = last - from;
    step = -step;
  }
  const IMGWide atBegin = from + IMGWide{step} * begin;
  const IMGWide atEnd = from + IMGWide{step} * (end - 1);
  if (begin >= end || atBegin > last || atEnd < 0) {
    end = begin;
    return;
  }
  if (atBegin < 0) begin = static_cast<int32_t>((step - 1 - from) / step);
  if (atEnd > last) end = static_cast<int32_t>((last - from) / step) + 1;
}

// Hands `convert` the run of each row of `device` that meets the source pixels `held`, and takes all other pixels out
// of the mask. So no rounding can lead to a pixel that is not held.
template <typename Convert>
void IMGForEachRun(const IMGSampling& sampling, const PixelBox& device, const PixelBox& held, IMGPlane mask,
                   Convert convert) {
  const BasicPoint<IMGFixed> step = sampling.stepRight;
  const bool upright = step.y == 0 && sampling.stepDown.x == 0;
  const int32_t width = device.width();
  BasicPoint<IMGWide> from = sampling.At(device.x0, device.y0) - BasicPoint<IMGWide>{held.x0, held.y0} * kIMGFixedOne;
  int32_t sourceRowAbove = -1;
  for (int32_t row = 0; row < device.height(); ++row, from = from + sampling.stepDown.As<IMGWide>()) {
    int32_t begin = 0;
    int32_t end = width;
    IMGNarrowToInside(from.x, step.x, held.width(), begin, end);
    IMGNarrowToInside(from.y, step.y, held.height(), begin, end);
    if (mask && end - begin < width) {
      IMGClearMaskBits(mask.words(row), 0, begin - 1);
      IMGClearMaskBits(mask.words(row), end, width - 1);
    }
    if (begin >= end) continue;
    const BasicPoint<IMGFixed> first = (from + step.As<IMGWide>() * begin).As<IMGFixed>();
    convert(IMGRun{row, begin, end, first, step, upright && IMGFixWhole(first.y) == sourceRowAbove});
    sourceRowAbove = IMGFixWhole(first.y);
  }
}

// `rows[k]` is the k-th source row held.
template <typename Rows, typename Writer>
void IMGSample(const IMGRun& run, Rows rows, Writer write) {
  BasicPoint<IMGFixed> at = run.from;
  const BasicPoint<IMGFixed> step = run.step;
  if (step.y == 0) {
    const auto row = rows[IMGFixWhole(at.y)];
#pragma GCC unroll 4
    for (int32_t left = run.end - run.begin; left > 0; --left) {
      write(row, at.x >> kIMGFractionBits);
      at.x += step.x;
    }
  } else {
    for (int32_t left = run.end - run.begin; left > 0; --left, at = at + step) {
      write(rows[IMGFixWhole(at.y)], at.x >> kIMGFractionBits);
    }
  }
  write.Finish();
}

// For planes whose pixels depend on nothing but the source.
template <typename Rows, typename Writer, typename... Planes>
void IMGSampleOrRepeat(const IMGRun& run, Rows rows, Writer write, Planes... planes) {
  if (run.repeatsRowAbove) {
    (std::memcpy(planes.row(run.row), planes.row(run.row - 1), planes.rowBytes), ...);
  } else {
    IMGSample(run, rows, write);
  }
}

// Two windows of source rows that are sampled at the same positions, as an image's colours and its alpha are. Walking
// them together computes each position once.
struct IMGRowsPair {
  struct Rows {
    const uint8_t* first;
    const uint8_t* second;
  };
  const uint8_t* const* first;
  const uint8_t* const* second;

  Rows operator[](int32_t k) const { return {first[k], second[k]}; }
};

template <typename First, typename Second>
class IMGWriterPair {
 public:
  IMGWriterPair(First first, Second second) : first_(first), second_(second) {}

  void operator()(IMGRowsPair::Rows rows, size_t x) {
    first_(rows.first, x);
    second_(rows.second, x);
  }
  void Finish() {
    first_.Finish();
    second_.Finish();
  }

 private:
  First first_;
  Second second_;
};

}  // namespace inkcount
