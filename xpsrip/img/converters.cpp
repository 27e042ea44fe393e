// The converters of the sampled path: each device pixel takes the source pixel under its centre.
//
// A source position moves along a straight line, so the pixels of a device row that fall inside the image are one run,
// and its ends can be computed. That leaves the inner loops with no bounds test at all, and needs only two of them,
// where stepping up to the image's edge would want one for every combination of directions.
#include "xpsrip/img/converters.h"

#include <algorithm>
#include <cstring>

#include "xpsrip/img/pixel_writers.h"

namespace inkcount {
namespace {

// The pixels `begin` to `end` - 1 of one row of a cell.
struct Run {
  int32_t row;
  int32_t begin;
  int32_t end;
  BasicPoint<IMGFixed> from;  // of pixel `begin`; y counts from the cell's first source row
  BasicPoint<IMGFixed> step;
  bool repeatsRowAbove;  // It samples exactly the same source pixels, as most rows of an enlarged image do.
};

// Narrows [begin, end) to the steps i for which 0 <= from + i * step < size.
void NarrowToInside(IMGWide from, IMGFixed step, int32_t size, int32_t& begin, int32_t& end) {
  const IMGWide last = IMGWide{size} * kIMGFixedOne - 1;
  if (step < 0) return NarrowToInside(last - from, -step, size, begin, end);
  const IMGWide atBegin = from + IMGWide{step} * begin;
  const IMGWide atEnd = from + IMGWide{step} * (end - 1);
  if (begin >= end || atBegin > last || atEnd < 0) {
    end = begin;
    return;
  }
  if (atBegin < 0) begin = static_cast<int32_t>((step - 1 - from) / step);
  if (atEnd > last) end = static_cast<int32_t>((last - from) / step) + 1;
}

// Hands `convert` the run of each row that meets the image, and takes all other pixels out of the cell's mask. Runs are
// cut to the cell's source rows too, so no rounding can lead to a row that is not held.
template <typename Convert>
void ForEachRun(const PDIImage& image, const IMGCell& cell, IMGPlane mask, Convert convert) {
  const BasicPoint<IMGFixed> step = image.sampling.stepRight;
  const bool upright = step.y == 0 && image.sampling.stepDown.x == 0;
  const int32_t width = cell.device.width();
  int32_t sourceRowAbove = -1;
  for (int32_t row = 0; row < cell.device.height(); ++row) {
    BasicPoint<IMGWide> from = image.sampling.At(cell.device.x0, cell.device.y0 + row);
    from.y -= cell.source.y0 * kIMGFixedOne;
    int32_t begin = 0;
    int32_t end = width;
    NarrowToInside(from.x, step.x, image.width, begin, end);
    NarrowToInside(from.y, step.y, cell.source.height(), begin, end);
    if (mask) {
      IMGClearMaskBits(mask.words(row), 0, begin - 1);
      IMGClearMaskBits(mask.words(row), end, width - 1);
    }
    if (begin >= end) continue;
    const BasicPoint<IMGFixed> first = (from + step.As<IMGWide>() * begin).As<IMGFixed>();
    convert(Run{row, begin, end, first, step, upright && IMGFixWhole(first.y) == sourceRowAbove});
    sourceRowAbove = IMGFixWhole(first.y);
  }
}

template <typename Writer>
void Sample(const Run& run, const uint8_t* const* rows, Writer write) {
  BasicPoint<IMGFixed> at = run.from;
  const BasicPoint<IMGFixed> step = run.step;
  if (step.y == 0) {
    const uint8_t* row = rows[IMGFixWhole(at.y)];
    for (int32_t left = run.end - run.begin; left > 0; --left, at.x += step.x) write(row, IMGFixWhole(at.x));
  } else {
    for (int32_t left = run.end - run.begin; left > 0; --left, at = at + step) {
      write(rows[IMGFixWhole(at.y)], IMGFixWhole(at.x));
    }
  }
  write.Finish();
}

// For a plane whose pixels depend on nothing but the source.
template <typename Writer>
void SampleOrRepeat(const Run& run, const uint8_t* const* rows, IMGPlane plane, Writer write) {
  if (run.repeatsRowAbove) {
    std::memcpy(plane.row(run.row), plane.row(run.row - 1), plane.rowBytes);
  } else {
    Sample(run, rows, write);
  }
}

// From here on the alpha plane alone says which pixels the image covers.
void FoldMaskIntoAlpha(const Run& run, const IMGCellPlanes& planes) {
  const uint32_t* words = planes.mask.words(run.row);
  uint8_t* alpha = planes.alpha.row(run.row);
  for (int32_t x = run.begin - run.begin % kIMGWordBits; x < run.end; x += kIMGWordBits) {
    const uint32_t word = words[x / kIMGWordBits];
    if (word == ~0u) continue;
    for (int32_t bit = 0; bit < kIMGWordBits; ++bit)
      alpha[x + bit] = word << bit >> (kIMGWordBits - 1) ? alpha[x + bit] : 0;
  }
}

// Pixels as they are, with alpha; `Components` is 0 for an unusual number.
template <int Components>
void IMG88tConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const uint8_t* const* alphaRows = planes.alpha ? image.SMpixarray.window(cell.source.y0) : nullptr;
  const IMGPlane color = planes.colors[0];
  ForEachRun(image, cell, planes.mask, [&](const Run& run) {
    SampleOrRepeat(run, rows, color, IMGCopyWriter<Components>(color.row(run.row), run.begin, image.samplesPerPixel()));
    if (!alphaRows) return;
    const IMGCopyWriter<1> alphaWriter(planes.alpha.row(run.row), run.begin);
    if (!planes.mask) return SampleOrRepeat(run, alphaRows, planes.alpha, alphaWriter);
    Sample(run, alphaRows, alphaWriter);
    FoldMaskIntoAlpha(run, planes);
  });
}

// To interleaved pixels of 32 bits.
void IMG8c8iConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const IMGPlane plane = planes.colors[0];
  ForEachRun(image, cell, planes.mask, [&](const Run& run) {
    SampleOrRepeat(run, rows, plane, IMGWordWriter(plane.words(run.row), run.begin, image.samplesPerPixel()));
  });
}

// To a plane of bytes for each component.
void IMG8c8pConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const int components = image.samplesPerPixel();
  ForEachRun(image, cell, planes.mask, [&](const Run& run) {
    for (int k = components - 1; k >= 0; --k) {
      const IMGPlane plane = planes.colors[image.colorantMap[k]];
      SampleOrRepeat(run, rows, plane, IMGComponentWriter(plane.row(run.row), run.begin, k, components));
    }
  });
}

// To a screened plane of bits for each component.
void IMG8c1pConvert(const IMGConvertState& state, const PDIImage& image, const IMGCell& cell,
                    const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const int components = image.samplesPerPixel();
  ForEachRun(image, cell, planes.mask, [&](const Run& run) {
    const auto at = BasicPoint<int32_t>{cell.device.x0 + run.begin, cell.device.y0 + run.row} - image.origin;
    for (int k = components - 1; k >= 0; --k) {
      const int colorant = image.colorantMap[k];
      const IMGThresholdTest test(state.screens[colorant], at, k, components);
      Sample(run, rows, IMGBitWriter(planes.colors[colorant].words(run.row), run.begin, test));
    }
  });
}

// From bits to bits, inverted.
void IMG1k1Convert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const IMGPlane plane = planes.colors[0];
  const auto isClear = [](const uint8_t* row, size_t x) { return !IMGSourceBit(row, x); };
  ForEachRun(image, cell, planes.mask, [&](const Run& run) {
    SampleOrRepeat(run, rows, plane, IMGBitWriter(plane.words(run.row), run.begin, isClear));
  });
}

// With one colorant, the general converters do what is needed.
constexpr IMGConvertFn IMG8k8Convert = IMG88tConvert<1>;
constexpr IMGConvertFn IMG8k1Convert = IMG8c1pConvert;

IMGConvertFn SelectTransparent(int components) {
  switch (components) {
    case 1: return IMG88tConvert<1>;
    case 3: return IMG88tConvert<3>;
    case 4: return IMG88tConvert<4>;
    default: return IMG88tConvert<0>;
  }
}

bool HasScreens(const IMGConvertState& state, const PDIImage& image) {
  return std::all_of(image.colorantMap.begin(), image.colorantMap.begin() + image.samplesPerPixel(),
                     [&](uint8_t colorant) { return state.screens[colorant].data != nullptr; });
}

}  // namespace

IMGConvertFn IMGSelectConverter(const IMGConvertState& state, const PDIImage& image) {
  if (image.sourceKind == IMGSourceKind::kTransparent) return SelectTransparent(image.samplesPerPixel());

  const ColorFormatFields format = FieldsOf(image.colorFormat);
  const bool single = image.samplesPerPixel() == 1;
  const bool knownModel = format.components == 3 || (format.components == 4 && !format.additive);
  if (!single && !knownModel) return nullptr;

  if (format.bitsPerPixel == 1) {
    if (image.sourceKind == IMGSourceKind::kOneBit) return IMG1k1Convert;
    if (image.sourceKind == IMGSourceKind::kFloat) return single ? IMGFloatConvert : nullptr;
    if (!HasScreens(state, image)) return nullptr;
    return single ? IMG8k1Convert : IMG8c1pConvert;
  }
  if (image.sourceKind != IMGSourceKind::kEightBit) return nullptr;
  if (single) return IMG8k8Convert;
  if (!format.interleaved) return IMG8c8pConvert;
  return format.components == 4 || format.additive ? IMG8c8iConvert : nullptr;
}

}  // namespace inkcount
