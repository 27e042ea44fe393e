// The unpackers of the direct path: they bring a cell's source pixels into the destination's layout and leave scaling
// and turning to the target. A target cannot mirror, so the rows of a mirrored image are stored in reverse.
#include <cstring>

#include "xpsrip/img/converters.h"
#include "xpsrip/img/pixel_writers.h"

namespace inkcount {
namespace {

// Calls `unpack(source row, index of its row in the cell's planes)`.
template <typename Unpack>
void ForEachRow(const PDIImage& image, const IMGRowRing& ring, const IMGCell& cell, Unpack unpack) {
  const uint8_t* const* rows = ring.window(cell.source.y0);
  const int32_t count = cell.source.height();
  const bool mirrored = image.flags.has(PDIImageFlag::kMirrored);
  for (int32_t y = 0; y < count; ++y) unpack(rows[y], mirrored ? count - 1 - y : y);
}

template <typename Writer>
void WriteColumns(const uint8_t* row, const IMGCell& cell, Writer write) {
  for (int32_t x = cell.source.x0, last = cell.source.x1; x <= last; ++x) write(row, x);
  write.Finish();
}

void CopyRows(const PDIImage& image, const IMGRowRing& ring, const IMGCell& cell, size_t pixelBytes, IMGPlane plane) {
  ForEachRow(image, ring, cell, [&](const uint8_t* row, int32_t y) {
    std::memcpy(plane.row(y), row + cell.source.x0 * pixelBytes, cell.source.width() * pixelBytes);
  });
}

void IMGUnpackAlpha(const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  if (planes.alpha) CopyRows(image, image.SMpixarray, cell, 1, planes.alpha);
}

void IMGUnpackCopy(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  CopyRows(image, image.pixarray, cell, image.samplesPerPixel(), planes.colors[0]);
  IMGUnpackAlpha(image, cell, planes);
}

// A one-bit image without colour planes is its own mask.
void IMGUnpackShift(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const IMGPlane plane = planes.colors[0] ? planes.colors[0] : planes.mask;
  ForEachRow(image, image.pixarray, cell, [&](const uint8_t* row, int32_t y) {
    WriteColumns(row, cell, IMGBitWriter(plane.words(y), 0, IMGSourceBit));
  });
  IMGUnpackAlpha(image, cell, planes);
}

void IMGUnpackRGBto32(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  ForEachRow(image, image.pixarray, cell, [&](const uint8_t* row, int32_t y) {
    WriteColumns(row, cell, IMGWordWriter(planes.colors[0].words(y), 0, 3));
  });
  IMGUnpackAlpha(image, cell, planes);
}

void IMGUnpackPlanar(const IMGConvertState&, const PDIImage& image, const IMGCell& cell, const IMGCellPlanes& planes) {
  const int components = image.samplesPerPixel();
  ForEachRow(image, image.pixarray, cell, [&](const uint8_t* row, int32_t y) {
    for (int k = 0; k < components; ++k)
      WriteColumns(row, cell, IMGComponentWriter(planes.colors[k].row(y), 0, k, components));
  });
  IMGUnpackAlpha(image, cell, planes);
}

}  // namespace

IMGConvertFn IMGSelectUnpacker(const PDIImage& image) {
  const ColorFormatFields format = FieldsOf(image.colorFormat);
  const int samples = image.samplesPerPixel();
  if (image.bitsPerSample() == 1) return samples == 1 && format.bitsPerPixel == 1 ? IMGUnpackShift : nullptr;
  if (!image.flags.has(PDIImageFlag::kColor) || format.bitsPerComponent != 8) return nullptr;
  if (!format.interleaved && samples > 1) return IMGUnpackPlanar;
  if (format.bitsPerPixel == 8 * samples) return IMGUnpackCopy;
  return samples == 3 && format.bitsPerPixel == 32 ? IMGUnpackRGBto32 : nullptr;
}

}  // namespace inkcount
