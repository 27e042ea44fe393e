// The walk of the sampled path: each device pixel takes the source pixel under its centre.
//
// A source position moves along a straight line, so the pixels of a device row that fall inside the image are one run,
// and its ends can be computed. That leaves the inner loops with no bounds test at all, and needs only two of them,
// where stepping up to the image's edge would want one for every combination of directions.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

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
  // Where pixel `begin` is an upright image's first column, held at its edge, it shows this position instead, and
  // `from` belongs to the next pixel.
  std::optional<BasicPoint<IMGFixed>> edge;
  int32_t columns;  // of the source rows held
};

// How many whole steps a distance takes, as the division of wide values has it. A distance within the image fits in 64
// bits, whose division is one instruction where the wide one is a call.
inline IMGWide IMGWholeSteps(IMGWide distance, IMGFixed step) {
  const bool narrow =
      distance >= std::numeric_limits<int64_t>::min() && distance <= std::numeric_limits<int64_t>::max();
  return narrow ? IMGWide{static_cast<int64_t>(distance) / step} : distance / step;
}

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
  if (atBegin < 0) begin = static_cast<int32_t>(IMGWholeSteps(step - 1 - from, step));
  if (atEnd > last) end = static_cast<int32_t>(IMGWholeSteps(last - from, step)) + 1;
}

// IMGNarrowToInside for successive rows, which often repeat the row above along one axis: an upright image's rows all
// start at the same x. The divisions are then done once.
class IMGNarrowing {
 public:
  IMGNarrowing(IMGFixed step, int32_t size) : step_(step), size_(size) {}

  void Apply(IMGWide from, int32_t& begin, int32_t& end) {
    if (!known_ || from != from_ || begin != begin_ || end != end_) {
      known_ = true;
      from_ = from;
      begin_ = narrowedBegin_ = begin;
      end_ = narrowedEnd_ = end;
      IMGNarrowToInside(from, step_, size_, narrowedBegin_, narrowedEnd_);
    }
    begin = narrowedBegin_;
    end = narrowedEnd_;
  }

 private:
  const IMGFixed step_;
  const int32_t size_;
  bool known_ = false;
  IMGWide from_ = 0;
  int32_t begin_ = 0;
  int32_t end_ = 0;
  int32_t narrowedBegin_ = 0;
  int32_t narrowedEnd_ = 0;
};

// Moves the x coordinate of a position, or else its y, into the source pixels `held`.
inline BasicPoint<IMGWide> IMGHeldAtEdge(BasicPoint<IMGWide> at, bool alongX, const PixelBox& held) {
  IMGWide& coordinate = alongX ? at.x : at.y;
  coordinate = std::clamp<IMGWide>(coordinate, 0, IMGWide{alongX ? held.width() : held.height()} * kIMGFixedOne - 1);
  return at;
}

// Whether the sampling may hold a first column or row at the image's edge, which a walk then looks for on every row.
enum class IMGHeldEdge : uint8_t { kNone, kPossible };

// The walk of IMGForEachRun for any image.
template <IMGHeldEdge kHeld, typename Convert>
void IMGForEachRunOf(const IMGSampling& sampling, const PixelBox& device, const PixelBox& held, IMGPlane mask,
                     Convert convert) {
  const BasicPoint<IMGFixed> step = sampling.stepRight;
  const bool upright = step.y == 0 && sampling.stepDown.x == 0;
  const bool turned = step.x == 0 && sampling.stepDown.y == 0;  // a quarter turn: device x follows source y
  constexpr bool kMayHold = kHeld == IMGHeldEdge::kPossible;
  const int32_t width = device.width();
  BasicPoint<IMGWide> from = sampling.At(device.x0, device.y0) - BasicPoint<IMGWide>{held.x0, held.y0} * kIMGFixedOne;
  IMGNarrowing acrossColumns(step.x, held.width());
  IMGNarrowing acrossRows(step.y, held.height());
  int32_t sourceRowAbove = -1;
  const int32_t rows = device.height();
  for (int32_t row = 0; row < rows; ++row, from = from + sampling.stepDown.As<IMGWide>()) {
    BasicPoint<IMGWide> at = from;
    if (kMayHold && sampling.holdsFirstRow && device.y0 + row == sampling.anchor.y) {
      at = IMGHeldAtEdge(at, turned, held);
    }
    int32_t begin = 0;
    int32_t end = width;
    acrossColumns.Apply(at.x, begin, end);
    acrossRows.Apply(at.y, begin, end);
    std::optional<BasicPoint<IMGFixed>> edge;
    if (kMayHold && sampling.holdsFirstColumn && begin < end && device.x0 + begin - 1 == sampling.anchor.x) {
      edge = IMGHeldAtEdge(at + step.As<IMGWide>() * --begin, upright, held).As<IMGFixed>();
    }
    if (mask && end - begin < width) {
      IMGClearMaskBits(mask.words(row), 0, begin - 1);
      IMGClearMaskBits(mask.words(row), end, width - 1);
    }
    if (begin >= end) continue;
    const BasicPoint<IMGFixed> first = (at + step.As<IMGWide>() * (begin + (edge ? 1 : 0))).As<IMGFixed>();
    convert(
        IMGRun{row, begin, end, first, step, upright && IMGFixWhole(first.y) == sourceRowAbove, edge, held.width()});
    sourceRowAbove = IMGFixWhole(first.y);
  }
}

// IMGForEachRunOf for an upright image, with the same runs and mask. Its rows all start at the same x, and each of them
// meets the source rows as a whole or not at all: the columns are narrowed, and the first one perhaps held at the edge,
// once for the cell, which leaves a row the test of its position alone.
template <IMGHeldEdge kHeld, typename Convert>
void IMGForEachUprightRunOf(const IMGSampling& sampling, const PixelBox& device, const PixelBox& held, IMGPlane mask,
                            Convert convert) {
  const BasicPoint<IMGFixed> step = sampling.stepRight;
  const int32_t width = device.width();
  constexpr bool kMayHold = kHeld == IMGHeldEdge::kPossible;
  const BasicPoint<IMGWide> from =
      sampling.At(device.x0, device.y0) - BasicPoint<IMGWide>{held.x0, held.y0} * kIMGFixedOne;
  int32_t begin = 0;
  int32_t end = width;
  IMGNarrowToInside(from.x, step.x, held.width(), begin, end);
  const bool holdsColumn =
      kMayHold && sampling.holdsFirstColumn && begin < end && device.x0 + begin - 1 == sampling.anchor.x;
  const IMGFixed edgeX =
      holdsColumn
          ? static_cast<IMGFixed>(IMGHeldAtEdge(from + step.As<IMGWide>() * (begin - 1), /*alongX=*/true, held).x)
          : 0;
  const IMGFixed firstX = static_cast<IMGFixed>(from.x + IMGWide{step.x} * begin);
  const IMGWide lastY = IMGWide{held.height()} * kIMGFixedOne - 1;
  const int32_t runBegin = begin - (holdsColumn ? 1 : 0);
  int32_t sourceRowAbove = -1;
  IMGWide y = from.y;
  const int32_t rows = device.height();
  for (int32_t row = 0; row < rows; ++row, y += sampling.stepDown.y) {
    const bool heldRow = kMayHold && sampling.holdsFirstRow && device.y0 + row == sampling.anchor.y;
    const IMGWide at = heldRow ? std::clamp<IMGWide>(y, 0, lastY) : y;
    const bool meets = begin < end && at >= 0 && at <= lastY;
    const int32_t first = meets ? runBegin : begin;
    const int32_t last = meets ? end : begin;  // one past
    if (mask && last - first < width) {
      IMGClearMaskBits(mask.words(row), 0, first - 1);
      IMGClearMaskBits(mask.words(row), last, width - 1);
    }
    if (!meets) continue;
    const auto sourceY = static_cast<IMGFixed>(at);
    std::optional<BasicPoint<IMGFixed>> edge;
    if (holdsColumn) edge = BasicPoint<IMGFixed>{edgeX, sourceY};
    convert(
        IMGRun{row, first, last, {firstX, sourceY}, step, IMGFixWhole(sourceY) == sourceRowAbove, edge, held.width()});
    sourceRowAbove = IMGFixWhole(sourceY);
  }
}

// Hands `convert` the run of each row of `device` that meets the source pixels `held`, and takes all other pixels out
// of the mask. So no rounding can lead to a pixel that is not held.
template <typename Convert>
void IMGForEachRun(const IMGSampling& sampling, const PixelBox& device, const PixelBox& held, IMGPlane mask,
                   Convert convert) {
  using enum IMGHeldEdge;
  const bool holds = sampling.holdsFirstColumn || sampling.holdsFirstRow;
  if (sampling.upright()) {
    holds ? IMGForEachUprightRunOf<kPossible>(sampling, device, held, mask, convert)
          : IMGForEachUprightRunOf<kNone>(sampling, device, held, mask, convert);
  } else {
    holds ? IMGForEachRunOf<kPossible>(sampling, device, held, mask, convert)
          : IMGForEachRunOf<kNone>(sampling, device, held, mask, convert);
  }
}

// The box of the pixels of `device` that IMGForEachRun hands on in runs; it takes all others out of a mask. The rows of
// an upright image all start at the same x, and each of them meets the source rows as a whole or not at all, so their
// runs are found without walking them: those that meet the rows held are one range of steps down, and a row held at
// the image's edge may join it.
inline PixelBox IMGRunsBox(const IMGSampling& sampling, const PixelBox& device, const PixelBox& held) {
  PixelBox box;
  if (sampling.stepRight.y != 0 || sampling.stepDown.x != 0) {
    IMGForEachRun(sampling, device, held, {}, [&](const IMGRun& run) {
      const int32_t y = device.y0 + run.row;
      box = box.Union({device.x0 + run.begin, y, device.x0 + run.end - 1, y});
    });
    return box;
  }
  const BasicPoint<IMGWide> from =
      sampling.At(device.x0, device.y0) - BasicPoint<IMGWide>{held.x0, held.y0} * kIMGFixedOne;
  int32_t begin = 0;
  int32_t end = device.width();
  IMGNarrowToInside(from.x, sampling.stepRight.x, held.width(), begin, end);
  if (begin >= end) return box;
  if (sampling.holdsFirstColumn && device.x0 + begin - 1 == sampling.anchor.x) --begin;
  const int32_t x0 = device.x0 + begin;
  const int32_t x1 = device.x0 + end - 1;
  int32_t top = 0;
  int32_t bottom = device.height();
  IMGNarrowToInside(from.y, sampling.stepDown.y, held.height(), top, bottom);
  if (top < bottom) box = {x0, device.y0 + top, x1, device.y0 + bottom - 1};
  if (sampling.holdsFirstRow && sampling.anchor.y >= device.y0 && sampling.anchor.y <= device.y1) {
    box = box.Union({x0, sampling.anchor.y, x1, sampling.anchor.y});
  }
  return box;
}

// A writer that can copy a pixel by a wider move, which also touches the byte after the pixel in both rows.
template <typename Writer, typename Row>
concept IMGWidens = requires(Writer write, Row row) {
  write.Wide(row, size_t{});
};

// Of a run along one source row, the pixels that may be written wide: all but the last one written, and those that
// show the row's last column, whose next byte may lie beyond the row. The positions only grow or only shrink, so the
// latter lie at one end.
inline std::pair<int32_t, int32_t> IMGWidePixels(IMGFixed from, IMGFixed step, int32_t count, int32_t columns) {
  const auto lastColumn = [&](int32_t i) { return IMGFixWhole(from + step * i) >= columns - 1; };
  int32_t first = 0;
  int32_t end = count - 1;
  if (step >= 0) {
    while (end > 0 && lastColumn(end - 1)) --end;
  } else {
    while (first < end && lastColumn(first)) ++first;
  }
  return {first, std::max(first, end)};
}

// Where each pixel of a run lies in its source row, in bytes. Every row of an upright cell samples the same columns, so
// worked out for the first row, they leave each later one a load and a store a pixel. Every row of a quarter-turned
// cell goes down one column, through the same source rows, which are kept as well.
class IMGColumnOffsets {
 public:
  // Pixels of the longest run whose places are kept. A run lies in one cell, 128 columns wide at the usual band
  // height, so this leaves room for taller bands in 6 KiB (an offset and a row a pixel) that stay in the nearest
  // cache beside the rows; a longer run works its places out as it goes.
  static constexpr int32_t kMaxPixels = 512;

  explicit IMGColumnOffsets(size_t pixelBytes) : pixelBytes_(pixelBytes) {}

  // Those of `count` pixels from position `from` on, `step` apart; null when there are more than it holds.
  const uint32_t* Of(IMGFixed from, IMGFixed step, int32_t count) {
    if (count > kMaxPixels) return nullptr;
    if (from != from_ || step != step_ || count > count_) {
      from_ = from;
      step_ = step;
      count_ = count;
      for (int32_t i = 0; i < count; ++i, from += step) {
        offsets_[i] = static_cast<uint32_t>(static_cast<size_t>(from >> kIMGFractionBits) * pixelBytes_);
      }
    }
    return offsets_.data();
  }

  // The rows that hold `count` pixels from position `from` on, `step` apart, down one column of `rows`, which are
  // the same at every call; null when there are more than it holds.
  template <typename Rows>
  const uint8_t* const* RowsOf(const Rows& rows, IMGFixed from, IMGFixed step, int32_t count) {
    if (count > kMaxPixels) return nullptr;
    if (from != rowsFrom_ || step != rowsStep_ || count > rowCount_) {
      rowsFrom_ = from;
      rowsStep_ = step;
      rowCount_ = count;
      for (int32_t i = 0; i < count; ++i, from += step) rows_[i] = rows[IMGFixWhole(from)];
    }
    return rows_.data();
  }

  // Where the column of position `x` lies in a row.
  size_t OffsetOf(IMGFixed x) const { return static_cast<size_t>(x >> kIMGFractionBits) * pixelBytes_; }

 private:
  const size_t pixelBytes_;
  IMGFixed from_ = 0;
  IMGFixed step_ = 0;
  int32_t count_ = 0;  // of the offsets known
  std::array<uint32_t, kMaxPixels> offsets_;
  IMGFixed rowsFrom_ = 0;
  IMGFixed rowsStep_ = 0;
  int32_t rowCount_ = 0;  // of the rows known
  std::array<const uint8_t*, kMaxPixels> rows_;
};

// A writer that can copy a pixel wide from where it lies.
template <typename Writer>
concept IMGWidensFrom = requires(Writer write, const uint8_t* pixel) {
  write.WideFrom(pixel);
};

// Copies `pixels` pixels wide from where `places` has them, along a row or down a column, and moves `at` past them;
// false, having done nothing, for a run that goes neither way or that is too long. It is part of the sampling loop.
template <typename Rows, typename Writer>
[[gnu::always_inline]] inline bool IMGCopyKnownPixels(const Rows& rows, Writer& write, IMGColumnOffsets& places,
                                                      BasicPoint<IMGFixed>& at, BasicPoint<IMGFixed> step,
                                                      int32_t pixels) {
  if (step.y == 0) {
    const uint32_t* offset = places.Of(at.x, step.x, pixels);
    if (!offset) return false;
    const auto row = rows[IMGFixWhole(at.y)];
#pragma GCC unroll 8
    for (int32_t i = 0; i < pixels; ++i) write.WideFrom(row + offset[i]);
    at.x += step.x * pixels;
    return true;
  }
  if constexpr (std::is_convertible_v<decltype(rows[0]), const uint8_t*>) {
    const uint8_t* const* held = step.x == 0 ? places.RowsOf(rows, at.y, step.y, pixels) : nullptr;
    if (!held) return false;
    const size_t column = places.OffsetOf(at.x);
#pragma GCC unroll 8
    for (int32_t i = 0; i < pixels; ++i) write.WideFrom(held[i] + column);
    at.y += step.y * pixels;
    return true;
  }
  return false;
}

// `rows[k]` is the k-th source row held. `offsets`, for a writer that copies wide, serves the runs of an upright or a
// quarter-turned image.
template <typename Rows, typename Writer>
void IMGSample(const IMGRun& run, Rows rows, Writer write, IMGColumnOffsets* offsets = nullptr) {
  BasicPoint<IMGFixed> at = run.from;
  const BasicPoint<IMGFixed> step = run.step;
  int32_t count = run.end - run.begin;
  if (run.edge) [[unlikely]] {
    write(rows[IMGFixWhole(run.edge->y)], run.edge->x >> kIMGFractionBits);
    --count;
  }
  // The pixels of the run along its rows, `rowAt` telling which row holds a position and `next` moving it by a step: an
  // upright image's run keeps to one row, and may then take its columns from `offsets`; a quarter-turned one keeps to
  // one column.
  const auto walk = [&](auto rowAt, auto next, IMGColumnOffsets* columns) {
    const auto narrow = [&](int32_t pixels) {
#pragma GCC unroll 4
      for (int32_t left = pixels; left > 0; --left, at = next(at)) write(rowAt(at), at.x >> kIMGFractionBits);
    };
    if constexpr (IMGWidens<Writer, decltype(rows[0])>) {
      const auto [first, end] = IMGWidePixels(at.x, step.x, count, run.columns);
      const auto wide = [&](int32_t pixels) {
        if constexpr (IMGWidensFrom<Writer>) {
          if (columns && IMGCopyKnownPixels(rows, write, *columns, at, step, pixels)) return;
        }
#pragma GCC unroll 4
        for (int32_t left = pixels; left > 0; --left, at = next(at)) write.Wide(rowAt(at), at.x >> kIMGFractionBits);
      };
      narrow(first);
      wide(end - first);
      narrow(count - end);
    } else {
      narrow(count);
    }
  };
  const auto rowOf = [rows](BasicPoint<IMGFixed> position) { return rows[IMGFixWhole(position.y)]; };
  const auto byStep = [step](BasicPoint<IMGFixed> position) { return position + step; };
  if (step.y == 0) {
    const auto row = rows[IMGFixWhole(at.y)];
    walk([row](BasicPoint<IMGFixed>) { return row; }, byStep, offsets);
  } else if (step.x == 0) {
    const auto down = [dy = step.y](BasicPoint<IMGFixed> point) { return BasicPoint<IMGFixed>{point.x, point.y + dy}; };
    walk(rowOf, down, offsets);
  } else {
    walk(rowOf, byStep, nullptr);
  }
  write.Finish();
}

// For planes whose pixels depend on nothing but the source.
template <typename Rows, typename Writer, typename... Planes>
void IMGSampleOrRepeat(const IMGRun& run, Rows rows, Writer write, IMGColumnOffsets* offsets, Planes... planes) {
  if (run.repeatsRowAbove) {
    (std::memcpy(planes.row(run.row), planes.row(run.row - 1), planes.rowBytes), ...);
  } else {
    IMGSample(run, rows, write, offsets);
  }
}
template <typename Rows, typename Writer, typename... Planes>
void IMGSampleOrRepeat(const IMGRun& run, Rows rows, Writer write, Planes... planes) {
  IMGSampleOrRepeat(run, rows, write, static_cast<IMGColumnOffsets*>(nullptr), planes...);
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
  void Wide(IMGRowsPair::Rows rows, size_t x) requires IMGWidens<First, const uint8_t*> {
    first_.Wide(rows.first, x);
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
