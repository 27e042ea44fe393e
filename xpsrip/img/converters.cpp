// The converters of the sampled path: one walk over a cell (runs.h), and a writer for each layout of pixels.
#include "xpsrip/img/converters.h"

#include <algorithm>

#include "xpsrip/base/vectorize.h"
#include "xpsrip/img/pixel_writers.h"
#include "xpsrip/img/runs.h"

namespace inkcount {
namespace {

// The rings hold whole rows.
PixelBox HeldPixels(const PDIImage& image, const IMGCell& cell) {
  return {0, cell.source.y0, image.width - 1, cell.source.y1};
}

template <typename Convert>
void ForEachRun(const PDIImage& image, const IMGCell& cell, IMGPlane mask, Convert convert) {
  IMGForEachRun(image.sampling, cell.device, HeldPixels(image, cell), mask, convert);
}

// Clears the first `count` alphas, 1 to 32, where the word's bits, the first on top, are clear. Only those bits are
// looked at, so that a row's last word, whose bits beyond the cell are clear, is passed over where all the others are
// set.
inline void KeepWhereSet(uint32_t word, uint8_t* alpha, int32_t count) {
  const uint32_t used = ~0u << (kIMGWordBits - count);
  word &= used;
  if (word == 0) std::fill_n(alpha, count, 0);
  if (word == 0 || word == used) return;
  for (int32_t bit = 0; bit < count; ++bit) alpha[bit] = word << bit >> (kIMGWordBits - 1) ? alpha[bit] : 0;
}

// From here on the alpha plane alone says which pixels the image covers. A cell that has been narrowed to the pixels
// that show may end within a word.
INKCOUNT_VECTOR_CLONES void FoldMaskIntoAlpha(const PixelBox& cell, const IMGCellPlanes& planes) {
  const int32_t wholeWords = cell.width() / kIMGWordBits;
  const int32_t rest = cell.width() % kIMGWordBits;
  for (int32_t y = 0; y < cell.height(); ++y) {
    const uint32_t* words = planes.mask.words(y);
    uint8_t* alpha = planes.alpha.row(y);
    for (int32_t left = wholeWords; left > 0; --left, alpha += kIMGWordBits)
      KeepWhereSet(*words++, alpha, kIMGWordBits);
    if (rest != 0) KeepWhereSet(*words, alpha, rest);
  }
}

// Pixels as they are, with alpha; `Components` is 0 for an unusual number. Either plane may be left out.
template <int Components>
void IMG88tConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const uint8_t* const* alphaRows = planes.alpha ? image.SMpixarray.window(cell.source.y0) : nullptr;
  const IMGPlane color = planes.colors[0];
  const IMGPlane alpha = planes.alpha;
  const int size = image.samplesPerPixel();
  const auto colorWriter = [&](const IMGRun& run) {
    return IMGCopyWriter<Components>(color.row(run.row), run.begin, size);
  };
  const auto alphaWriter = [&](const IMGRun& run) { return IMGCopyWriter<1>(alpha.row(run.row), run.begin); };
  if (color && alpha) {
    const IMGRowsPair both{rows, alphaRows};
    ForEachRun(image, cell, planes.mask, [&](const IMGRun& run) {
      IMGSampleOrRepeat(run, both, IMGWriterPair(colorWriter(run), alphaWriter(run)), color, alpha);
    });
  } else if (color) {
    IMGColumnOffsets offsets(size);
    IMGColumnOffsets* const columns = image.sampling.upright() || image.sampling.turned() ? &offsets : nullptr;
    ForEachRun(image, cell, planes.mask,
               [&](const IMGRun& run) { IMGSampleOrRepeat(run, rows, colorWriter(run), columns, color); });
  } else if (alpha) {
    ForEachRun(image, cell, planes.mask,
               [&](const IMGRun& run) { IMGSampleOrRepeat(run, alphaRows, alphaWriter(run), alpha); });
  } else {
    ForEachRun(image, cell, planes.mask, [](const IMGRun&) {});  // A flat cell's mask still ends at the image.
  }
  if (alpha && planes.mask) FoldMaskIntoAlpha(cell.device, planes);
}

// To interleaved pixels of 32 bits.
void IMG8c8iConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const IMGPlane plane = planes.colors[0];
  ForEachRun(image, cell, planes.mask, [&](const IMGRun& run) {
    IMGSampleOrRepeat(run, rows, IMGWordWriter(plane.words(run.row), run.begin, image.samplesPerPixel()), plane);
  });
}

// To a plane of bytes for each component.
void IMG8c8pConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const int components = image.samplesPerPixel();
  ForEachRun(image, cell, planes.mask, [&](const IMGRun& run) {
    for (int k = components - 1; k >= 0; --k) {
      const IMGPlane plane = planes.colors[image.colorantMap[k]];
      IMGSampleOrRepeat(run, rows, IMGComponentWriter(plane.row(run.row), run.begin, k, components), plane);
    }
  });
}

// To a screened plane of bits for each component.
void IMG8c1pConvert(const IMGConvertState& state, const PDIImage& image, const IMGCell& cell,
                    const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const int components = image.samplesPerPixel();
  ForEachRun(image, cell, planes.mask, [&](const IMGRun& run) {
    const auto at = BasicPoint<int32_t>{cell.device.x0 + run.begin, cell.device.y0 + run.row} - image.origin;
    for (int k = components - 1; k >= 0; --k) {
      const int colorant = image.colorantMap[k];
      const IMGThresholdTest test(state.screens[colorant], at, k, components);
      IMGSample(run, rows, IMGBitWriter(planes.colors[colorant].words(run.row), run.begin, test));
    }
  });
}

// From bits to bits, inverted.
void IMG1k1Convert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const uint8_t* const* rows = image.pixarray.window(cell.source.y0);
  const IMGPlane plane = planes.colors[0];
  const auto isClear = [](const uint8_t* row, size_t x) { return !IMGSourceBit(row, x); };
  ForEachRun(image, cell, planes.mask, [&](const IMGRun& run) {
    IMGSampleOrRepeat(run, rows, IMGBitWriter(plane.words(run.row), run.begin, isClear), plane);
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

PixelBox IMGSampledBox(const PDIImage& image, const IMGCell& cell) {
  return IMGRunsBox(image.sampling, cell.device, HeldPixels(image, cell));
}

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
