// The converter for upright one-bit images that works from the source outwards: it places each source line (a row, or a
// column after a quarter turn) once and copies it into every device row that the line covers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "xpsrip/img/converters.h"
#include "xpsrip/img/pixel_writers.h"

namespace inkcount {
namespace {

// An upright image as lines that run along device x, with positions counted from the cell's corner.
struct Lines {
  bool turned;
  int32_t firstLine;
  int32_t lastLine;
  double lineHeight;  // in device rows
  double top;         // where line 0 begins
  int32_t firstSample;
  int32_t lastSample;
  double sampleWidth;  // in device pixels
  double left;         // where sample 0 begins
  IMGFixed start;      // the sample under the cell's first column
  IMGFixed step;
};

Lines LinesOf(const PDIImage& image, const IMGCell& cell) {
  constexpr double kZero = 1e-10;
  const PDIMatrixD& m = image.matrix;
  const double top = m.ty - cell.device.y0;
  const double left = m.tx - cell.device.x0;
  const PDIPointD start = image.inverse.Map({cell.device.x0 + 0.5, cell.device.y0 + 0.5});
  const PixelBox held = cell.source.Intersect({0, 0, image.width - 1, image.height - 1});
  if (std::abs(m.b) <= kZero) {
    return {false,
            held.y0,
            held.y1,
            m.d,
            top,
            0,
            image.width - 1,
            m.a,
            left,
            IMGFixFromDouble(start.x),
            IMGFixFromDouble(image.inverse.a)};
  }
  return {true,
          held.x0,
          held.x1,
          m.b,
          top,
          held.y0,
          held.y1,
          m.c,
          left,
          IMGFixFromDouble(start.y),
          IMGFixFromDouble(image.inverse.b)};
}

struct Range {
  int32_t begin;
  int32_t end;
};

// The device pixels, out of `count`, that the source pixels `first` to `last` cover.
Range Covered(int32_t first, int32_t last, double scale, double offset, int32_t count) {
  const auto nearest = [&](int32_t edge) {
    return std::clamp(SaturateCast<int32_t>(edge * scale + offset + 0.5), 0, count);
  };
  return scale >= 0 ? Range{nearest(first), nearest(last + 1)} : Range{nearest(last + 1), nearest(first)};
}

void KeepInMask(IMGPlane mask, const PixelBox& cell, Range columns, Range rows) {
  for (int32_t y = 0; y < cell.height(); ++y) {
    const bool inside = y >= rows.begin && y < rows.end;
    IMGClearMaskBits(mask.words(y), 0, columns.begin - 1);
    IMGClearMaskBits(mask.words(y), inside ? columns.end : 0, cell.width() - 1);
  }
}

}  // namespace

void IMGFloatConvert(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const Lines lines = LinesOf(image, cell);
  const auto rowsOf = [&](int32_t first, int32_t last) {
    return Covered(first, last, lines.lineHeight, lines.top, cell.device.height());
  };
  const Range columns =
      Covered(lines.firstSample, lines.lastSample, lines.sampleWidth, lines.left, cell.device.width());
  if (planes.mask) KeepInMask(planes.mask, cell.device, columns, rowsOf(lines.firstLine, lines.lastLine));

  const uint8_t* const* source = image.pixarray.window(cell.source.y0);
  const IMGPlane plane = planes.colors[0];
  const auto paints = [&](const uint8_t* row, size_t x) { return IMGSourceBit(row, x) == image.decodeSense; };
  for (int32_t line = lines.firstLine; line <= lines.lastLine; ++line) {
    const Range rows = rowsOf(line, line);
    if (rows.begin >= rows.end) continue;
    IMGBitWriter write(plane.words(rows.begin), columns.begin, paints);
    for (int32_t x = columns.begin; x < columns.end; ++x) {
      // The columns come from the matrix and the samples from its inverse, and the two may round apart at the edge.
      const IMGWide whole = (lines.start + IMGWide{lines.step} * x) >> kIMGFractionBits;
      const auto sample = static_cast<int32_t>(std::clamp<IMGWide>(whole, lines.firstSample, lines.lastSample));
      write(source[(lines.turned ? sample : line) - cell.source.y0], lines.turned ? line : sample);
    }
    write.Finish();
    for (int32_t y = rows.begin + 1; y < rows.end; ++y)
      std::memcpy(plane.row(y), plane.row(rows.begin), plane.rowBytes);
  }
}

}  // namespace inkcount
