// The record through which an image is handed to the image layer, and the calls that draw it:
//
//   fill in a PDIImage; PDIImageClassify; PDIImageRender; allocate rowsPerBatch rows in the rings;
//   while (image.pendingCell()): store the source rows up to that cell's last; IMGConvertBand.
//
// There are two paths. On the direct one, cells carry source pixels and the target enlarges them, which keeps the
// display list as small as the image. Everything else (rotated, skewed, reduced or screened) is sampled here.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/color_format.h"
#include "xpsrip/base/flags.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/img/cell.h"
#include "xpsrip/img/row_ring.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class DLRenderer;
class DLImage;
struct PDIImage;

enum class [[nodiscard]] IMGStatus : int32_t;
enum class IMGStatus : int32_t {
  kOk = 0,
  kOutOfMemory,
  kUnsupportedFormat,  // no converter for the destination, or no screen for one of its colorants
  kRowLimit,           // no grid keeps its cells within `rowLimit`
  kClientFailed,
};

enum class PDIImageFlag : uint32_t {
  kColor = 2,  // Without it, cells consist of their coverage mask alone.
  kMaskEveryCell = 4,
  kAlphaOnly = 64,  // The target keeps alpha alone: one sample stands for the colours of every cell.
  // Set by PDIImageClassify.
  kTargetClips = 8,
  kDirect = 16,
  kMirrored = 32,
};

enum class IMGSourceKind {
  kOneBit = 1,       // packed rows; a clear bit paints
  kFloat = 2,        // packed rows that are placed a whole row or column at a time; upright images only
  kEightBit = 3,     // samples in the destination's colour space
  kTransparent = 4,  // 8-bit samples, perhaps with alpha, that stay as they are until they are composited
};

// A mask that is described apart from the image. It keeps the image off the direct path.
enum class IMGSeparateMask { kNone, kRowByRow, kAfterAllRows };

enum class IMGVisibility { kOutside, kPartly, kInside };

// Whoever draws the image: it knows the clip and the target.
class IMGClient {
 public:
  virtual IMGVisibility ClipTest(const PixelBox& box) = 0;
  // Sets the bits of the zeroed mask, which covers `cell`, where both the clip and `covered` let a pixel through.
  virtual bool ClipCell(const PixelBox& cell, const PixelBox& covered, IMGPlane mask) = 0;
  virtual bool CellDone(Ref<DLImage> cell) = 0;

 protected:
  ~IMGClient() = default;
};

// Fills the planes of one cell from the rows `cell.source.y0` to `cell.source.y1` of the image's rings.
using IMGConvertFn = void (*)(const IMGConvertState& state, const PDIImage& image, const IMGCell& cell,
                              const IMGCellPlanes& planes);

struct PDIImage {
  // Keeps every source position, and every sum of a few, inside an IMGFixed.
  static constexpr int32_t kMaxSide = 1 << 24;

  PDIImage(PMPool& inPool, IMGClient& inClient)
      : pool(inPool), client(inClient), cells(inPool), pixarray(inPool), SMpixarray(inPool) {}

  int samplesPerPixel() const { return components + extraComponents; }
  int bitsPerSample() const {
    return sourceKind == IMGSourceKind::kOneBit || sourceKind == IMGSourceKind::kFloat ? 1 : 8;
  }
  // The cell that is converted next; no later one needs an earlier source row. Null when the image is done.
  const IMGCell* pendingCell() const { return nextCell < cells.size() ? &cells[nextCell] : nullptr; }
  // Whether source row `y`, the next to arrive, has to be stored. Of a reduced image, most rows are never sampled.
  bool NeedsRow(int32_t y) const {
    return y >= pendingCell()->source.y0 && (sourceKind == IMGSourceKind::kFloat || !sampling.SkipsRow(y));
  }
  // The rows from `y` on that NeedsRow wants, `y` being at or below the pending cell's first.
  IMGSampledRows NeededRowsFrom(int32_t y) const { return {sampling, y, sourceKind != IMGSourceKind::kFloat}; }

  PMPool& pool;
  IMGClient& client;

  // The source. Image space has one unit a pixel and its origin at the top-left corner.
  Flags<PDIImageFlag> flags = PDIImageFlag::kColor;
  int32_t width = 0;
  int32_t height = 0;
  IMGSourceKind sourceKind = IMGSourceKind::kEightBit;
  bool decodeSense = true;  // for kFloat: whether a set bit paints
  int components = 1;       // as many as `colorFormat` has
  int extraComponents = 0;
  bool hasAlpha = false;
  bool uniformAlpha = false;  // every pixel's alpha is the same
  IMGSeparateMask maskKind = IMGSeparateMask::kNone;

  // The destination. PDIImageRender turns `colorFormat` into the format of the cells.
  ColorFormat colorFormat = ColorFormat::kK8;
  std::array<uint8_t, kIMGMaxComponents> colorantMap = {0, 1, 2, 3, 4, 5, 6, 7};  // the plane of each component
  PixelBox device;                                                                // already cut to the clip's box
  BasicPoint<int32_t> origin;                                                     // of the target, in device pixels
  PDIMatrixD matrix;                                                              // image to device
  PDIMatrixD inverse;

  // The grid, in device pixels. Rows of cells follow the target's bands, so that a cell is recorded in one band only.
  BasicPoint<int32_t> phase;
  int32_t cellWidth = 128;
  int32_t cellHeight = 128;
  int32_t gridHeight = 128;
  int32_t rowLimit = 0;  // most source rows that a cell may need; 0 for no limit

  int32_t rowAlignment = 1;  // in bytes; what the target asks of direct cells

  // Built by PDIImageRender.
  PoolVector<IMGCell> cells;  // by first source row
  size_t nextCell = 0;
  int32_t rowsPerBatch = 1;  // most source rows that a cell needs
  IMGSampling sampling;
  IMGConvertFn convert = nullptr;

  IMGRowRing pixarray;
  IMGRowRing SMpixarray;  // alpha, a byte a pixel
};

// Decides whether the image takes the direct path.
void PDIImageClassify(DLRenderer& target, PDIImage& image);

// Builds the grid and chooses the converter.
IMGStatus PDIImageRender(const IMGConvertState& state, PDIImage& image);

// Converts, and hands to the client, the pending cells that need no source row beyond `lastRow`.
IMGStatus IMGConvertBand(const IMGConvertState& state, PDIImage& image, int32_t lastRow);

}  // namespace inkcount
