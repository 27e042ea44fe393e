// Draws one tile of an image brush: places the image on the device, and streams its rows through the image layer.
#pragma once

#include "xpsrip/img/image.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/image/decoder.h"
#include "xpsrip/xps/image/row_cache.h"
#include "xpsrip/xps/markup/values.h"
#include "xpsrip/xps/page/brush/image_color.h"

namespace inkcount {

struct XPSImageView {
  XPSBox viewbox;   // the part of the image that is shown, in 1/96 inch at the image's resolution
  XPSBox viewport;  // where it is shown, in brush space
};

class XPSImageTile final : private IMGClient {
 public:
  // The names are for the image part and the profile part; the latter may be null.
  XPSImageTile(XPSJob& job, const XPSImageDecoder& decoder, const char* imageURI, const char* profileURI);

  // Needs the image's header alone. The current matrix maps brush space to the device. kClippedOut when nothing of the
  // image can be seen.
  XPSErrorCode SetUp(const XPSImageView& view);

  // `rows` stands at the top of the same image. It is read no further than the last row that shows.
  XPSErrorCode Draw(XPSImageDecoder& rows);
  // The same from rows that are all kept.
  XPSErrorCode DrawKept(XPSImageCache& kept);

 private:
  // Whether source rows are lent to the rings where the decoder keeps them, or converted into rows of their own.
  enum class RowUse { kConverted, kLent };

  RowUse UseOfRows(const XPSImageDecoder& rows) const;
  XPSErrorCode ConvertCells(int32_t lastRow);
  XPSErrorCode Place(const XPSImageView& view);
  XPSErrorCode AllocateRows(IMGRowRing& ring, size_t rowBytes, const char* tableName, const char* rowsName);
  // Reads source row `y` into the rings where a cell samples it, and else only passes over it.
  XPSErrorCode TakeRow(XPSImageDecoder& rows, int32_t y, RowUse use);
  // Puts source row `y` in the rings, where the converters find it.
  XPSErrorCode KeepRow(const XPSImageRow& row, int32_t y, RowUse use);

  IMGVisibility ClipTest(const PixelBox& box) override;
  bool ClipCell(const PixelBox& cell, const PixelBox& covered, IMGPlane mask) override;
  bool CellDone(Ref<DLImage> cell) override;

  XPSJob& job_;
  PDIContext& engine_;
  const XPSImageInfo& info_;
  const bool uniformAlpha_;
  const char* imageURI_;
  const char* profileURI_;
  XPSImageColor color_;
  PDIImage image_;
};

}  // namespace inkcount
