#include "xpsrip/xps/job/page_layout.h"

#include <algorithm>
#include <cmath>

namespace inkcount {
namespace {

using enum XPSTicketOption;

constexpr double kMaxDeviceSide = 30000;

// Counter-clockwise, in quarters.
enum class Turn { k0, k90, k180, k270 };

constexpr Turn TurnOf(int degrees) { return static_cast<Turn>(FloorMod(degrees / 90, 4)); }
constexpr bool IsSideways(Turn turn) { return turn == Turn::k90 || turn == Turn::k270; }
constexpr PDIPointD Turned(PDIPointD size, Turn turn) { return IsSideways(turn) ? PDIPointD{size.y, size.x} : size; }

constexpr PDIMatrixD Rotation(Turn turn) {
  constexpr PDIMatrixD kRotations[] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
  return kRotations[ToNumber(turn)];
}

// The corner of an area at which a turned page has its top left.
constexpr PDIPointD HomeCorner(PDIPointD area, Turn turn) {
  return {turn == Turn::k180 || turn == Turn::k270 ? area.x : 0, turn == Turn::k90 || turn == Turn::k180 ? area.y : 0};
}

constexpr PDIPointD Pair(double x, double y) { return {x, y}; }
constexpr PDIPointD Times(PDIPointD a, PDIPointD b) { return {a.x * b.x, a.y * b.y}; }
constexpr PDIPointD Over(PDIPointD a, PDIPointD b) { return {a.x / b.x, a.y / b.y}; }
PDIPointD Truncated(PDIPointD p) { return {std::trunc(p.x), std::trunc(p.y)}; }

constexpr bool IsCustom(XPSTicketOption scaling) { return scaling == kCustom || scaling == kCustomSquare; }
constexpr bool IsFit(XPSTicketOption scaling) {
  return scaling == kFitToPage ||
         (scaling >= kFitApplicationBleedSizeToPageImageableSize && scaling <= kFitApplicationMediaSizeToPageMediaSize);
}

Turn ChooseTurn(const XPSFixedPageFrame& frame, const XPSPageRequest& request, const XPSTicketPage& page) {
  if (!request.size && !request.rotation && frame.height < frame.width && IsFit(page.scaling)) {
    return Turn::k90;
  }
  if (request.rotation && *request.rotation % 90 == 0) return TurnOf(*request.rotation);
  const XPSTicketOption orientation = page.orientation;
  const int degrees = orientation == kLandscape          ? 90
                      : orientation == kReversePortrait  ? 180
                      : orientation == kReverseLandscape ? 270
                                                         : 0;
  return TurnOf(page.media.psOrientation ? degrees - 90 : degrees);
}

// The part of the page that is to be fitted.
XPSBox ContentOf(const XPSFixedPageFrame& frame, XPSTicketOption scaling) {
  const XPSBox &content = frame.contentBox, &bleed = frame.bleedBox;
  if (scaling == kFitApplicationContentSizeToPageImageableSize && content.x >= 0 && content.y >= 0 &&
      frame.width - content.x >= content.width && frame.height - content.y >= content.height) {
    return content;
  }
  if (scaling == kFitApplicationBleedSizeToPageImageableSize && bleed.x <= 0 && bleed.y <= 0 &&
      frame.width - bleed.x <= bleed.width && frame.height - bleed.y <= bleed.height) {
    return bleed;
  }
  return {0, 0, frame.width, frame.height};
}

// What it is fitted into, in microns.
PDIPointD AreaOf(const XPSTicketMedia& media, XPSTicketOption scaling) {
  if (scaling == kFitToPage && media.targetWidth && media.targetHeight)
    return Pair(media.targetWidth, media.targetHeight);
  if (scaling == kFitToPage || scaling == kFitApplicationMediaSizeToPageMediaSize)
    return Pair(media.width, media.height);
  return Pair(media.imageableWidth, media.imageableHeight);
}

PDIPointD PixelsPerMicron(const XPSTicketPage& page) {
  return Over(Pair(page.resolutionX, page.resolutionY), Pair(kMicronsPerInch, kMicronsPerInch));
}

// Sets the device size from the imageable area, to which `slack` pixels are added before truncating. Returns the factor
// by which the media had to shrink to keep the raster within its limit.
double SetDeviceSize(XPSTicketPage& page, double slack) {
  XPSTicketMedia& media = page.media;
  const PDIPointD density = PixelsPerMicron(page);
  PDIPointD pixels = Truncated(Times(Pair(media.imageableWidth, media.imageableHeight), density) + Pair(slack, slack));
  const double larger = std::max(pixels.x, pixels.y);
  if (larger > kMaxDeviceSide) {
    pixels = Truncated(Over(pixels * kMaxDeviceSide, {larger, larger}));
    media.imageableWidth = SaturateCast<uint32_t>(pixels.x / density.x);
    media.imageableHeight = SaturateCast<uint32_t>(pixels.y / density.y);
    media.width = SaturateCast<uint32_t>(media.imageableWidth + 2.0 * media.imageableOriginX);
    media.height = SaturateCast<uint32_t>(media.imageableHeight + 2.0 * media.imageableOriginY);
  }
  // A page that can be rendered at full size can be rendered reduced.
  media.deviceWidth = std::max(SaturateCast<uint32_t>(pixels.x), 1u);
  media.deviceHeight = std::max(SaturateCast<uint32_t>(pixels.y), 1u);
  return std::min(kMaxDeviceSide / larger, 1.0);
}

// The largest scale at which `content` fits `area`, both in microns. With a target size, margins are left out of both,
// unless the content fits as it is, that is at the scale `unit`.
double FitScale(PDIPointD content, PDIPointD area, const XPSTicketMedia& media, Turn turn, double unit) {
  const auto isUnit = [&](double scale) { return std::abs(scale / unit - 1) < 1e-4; };
  PDIPointD scale = Over(area, Turned(content, turn));
  if (media.targetWidth && media.targetHeight && media.marginX && media.marginY && !isUnit(scale.x) &&
      !isUnit(scale.y)) {
    const PDIPointD innerArea = area - Pair(media.targetOffsetX, media.targetOffsetY) * 2;
    const PDIPointD innerContent = Turned(content - Pair(media.marginX, media.marginY) * 2, turn);
    if (std::min({innerArea.x, innerArea.y, innerContent.x, innerContent.y}) > 0) scale = Over(innerArea, innerContent);
  }
  return std::min(scale.x, scale.y);
}

// A translation within a tenth of a whole pixel becomes that pixel.
double Snapped(double pixels) {
  const double whole = std::round(pixels);
  return std::abs(pixels - whole) < 0.1 ? whole : pixels;
}

// The shares of the free width and height of the device that lie before the content.
PDIPointD AlignmentShares(XPSTicketOption alignment, Turn turn) {
  const auto isAny = [&](auto... options) { return ((alignment == options) || ...); };
  const PDIPointD towards =
      Pair(isAny(kTopRight, kRightCenter, kBottomRight) - isAny(kTopLeft, kLeftCenter, kBottomLeft),
           isAny(kBottomLeft, kBottomCenter, kBottomRight) - isAny(kTopLeft, kTopCenter, kTopRight));
  return (Rotation(turn).MapDistance(towards) + Pair(1, 1)) * 0.5;
}

// From the page's units to pixels; `scale` is along the device's axes, `offset` in microns.
PDIMatrixD PageMatrix(const XPSTicketPage& page, Turn turn, PDIPointD scale, PDIPointD offset) {
  const PDIPointD translation = Times(Truncated(offset), PixelsPerMicron(page));
  return Rotation(turn).Then({scale.x * page.resolutionX / kUnitsPerInch, 0, 0,
                              scale.y * page.resolutionY / kUnitsPerInch, Snapped(translation.x),
                              Snapped(translation.y)});
}

PDIMatrixD CustomMatrix(const XPSTicketPage& page, Turn turn) {
  const PDIPointD corner = HomeCorner(Pair(page.media.imageableWidth, page.media.imageableHeight), turn);
  const PDIPointD offset = Rotation(turn).MapDistance(Pair(page.scaleOffsetWidth, page.scaleOffsetHeight));
  return PageMatrix(page, turn, Pair(page.scaleWidth / 100.0, page.scaleHeight / 100.0), corner + offset);
}

PDIMatrixD UniformMatrix(const XPSTicketPage& page, Turn turn, const XPSBox& content, PDIPointD area, double scale) {
  const XPSTicketMedia& media = page.media;
  const PDIPointD extent = Turned(Pair(content.width, content.height), turn) * (scale * kMicronsPerUnit);
  PDIPointD offset =
      HomeCorner(extent, turn) - Rotation(turn).MapDistance(Pair(content.x, content.y)) * (scale * kMicronsPerUnit);
  if (page.scaling == kFitToPage) offset = offset + (area - extent) * 0.5;
  if (page.scaling == kFitToPage || page.scaling == kNone || page.scaling == kFitApplicationMediaSizeToPageMediaSize) {
    offset = offset - Pair(media.imageableOriginX, media.imageableOriginY);  // These measure from the media's corner.
  }
  PDIMatrixD matrix = PageMatrix(page, turn, {scale, scale}, offset);
  if (page.scaling == kFitToPage || page.scaling == kNone) return matrix;

  const PDIBoxD placed = matrix.MapBox({content.x, content.y, content.x + content.width, content.y + content.height});
  const PDIPointD shares = AlignmentShares(page.scaleOffsetAlignment, turn);
  matrix.tx += shares.x * std::max(media.deviceWidth - placed.x1, 0.0);
  matrix.ty += shares.y * std::max(media.deviceHeight - placed.y1, 0.0);
  return matrix;
}

// Beyond the range of a float a coefficient is as useless as an infinite one, but converting it would be undefined.
PDIMatrix Narrowed(const PDIMatrixD& m) {
  const auto narrow = [](double value) {
    return static_cast<float>(std::isnan(value) ? 0 : std::clamp(value, -1e30, 1e30));
  };
  return {narrow(m.a), narrow(m.b), narrow(m.c), narrow(m.d), narrow(m.tx), narrow(m.ty)};
}

struct Grid {
  uint32_t pages;
  int columns;  // On portrait media, where a grid with more columns than rows lies turned.
  int rows;
};
constexpr Grid kGrids[] = {{1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {6, 3, 2}, {8, 4, 2}, {16, 4, 4}};

enum class Across : uint8_t { kLeftwards, kRightwards };
enum class Down : uint8_t { kUpwards, kDownwards };
// Which index of the grid steps first from one page to the next: the column, along a row, or the row, down a column.
enum class FirstStep : uint8_t { kAlongRow, kDownColumn };

struct Direction {
  Across across;
  Down down;
  FirstStep first;
};
// In the order of XPSPresentationDirection.
constexpr Direction kDirections[] = {
    {Across::kRightwards, Down::kDownwards, FirstStep::kAlongRow},
    {Across::kRightwards, Down::kUpwards, FirstStep::kAlongRow},
    {Across::kLeftwards, Down::kDownwards, FirstStep::kAlongRow},
    {Across::kLeftwards, Down::kUpwards, FirstStep::kAlongRow},
    {Across::kRightwards, Down::kDownwards, FirstStep::kDownColumn},
    {Across::kLeftwards, Down::kDownwards, FirstStep::kDownColumn},
    {Across::kRightwards, Down::kUpwards, FirstStep::kDownColumn},
    {Across::kLeftwards, Down::kUpwards, FirstStep::kDownColumn},
};

const Grid& FindGrid(XPSJob& job, uint32_t pages) {
  for (const Grid& grid : kGrids) {
    if (grid.pages == pages) return grid;
  }
  XPSNoteError(job, XPSErrorCode::kInvalidValue, "Unsupported PagesPerSheet: %d, only 1, 2, 4, 6, and 8 are supported",
               pages);
  return kGrids[0];
}

const Direction& FindDirection(XPSJob& job, XPSPresentationDirection direction) {
  if (ToNumber(direction) < std::size(kDirections)) return kDirections[ToNumber(direction)];
  XPSNoteError(job, XPSErrorCode::kInvalidValue, "Unsupported PresentationDirection");
  return kDirections[0];
}

}  // namespace

void XPSPageScalingSetup(XPSJob& job, const XPSFixedPageFrame& frame, const XPSPageRequest& request,
                         XPSTicketPage& page) {
  if (!IsCustom(page.scaling) && !IsFit(page.scaling) && page.scaling != kNone) {
    XPSNoteError(job, XPSErrorCode::kInvalidValue, "Unimplemented PageScaling \"%s\" treated as None",
                 XPSTicketKeywordName(page.scaling));
    page.scaling = kNone;
  }
  const Turn turn = ChooseTurn(frame, request, page);
  const double limited = SetDeviceSize(page, 0.1);
  // The host reduces a page by shrinking its media. A scale that does not follow the media must be reduced here.
  const double unit = 1.0 / (1 << request.reduceShift);

  if (IsCustom(page.scaling)) {
    // A percentage that the ticket left out must not shrink the page to nothing, which would count as blank.
    for (float* percent : {&page.scaleWidth, &page.scaleHeight}) {
      *percent = (*percent > 0 ? *percent : 100) * static_cast<float>(limited * unit);
    }
    page.pageMatrix = Narrowed(CustomMatrix(page, turn));
    return;
  }
  const XPSBox content = ContentOf(frame, page.scaling);
  const PDIPointD area =
      limited < 1 ? Pair(page.media.imageableWidth, page.media.imageableHeight) : AreaOf(page.media, page.scaling);
  const PDIPointD contentMicrons = Pair(content.width, content.height) * kMicronsPerUnit;
  const double scale = page.scaling == kNone ? unit : FitScale(contentMicrons, area, page.media, turn, unit);
  page.scaleWidth = page.scaleHeight = static_cast<float>(std::min(100 * scale, 1e30));
  page.pageMatrix = Narrowed(UniformMatrix(page, turn, content, area, scale));
}

void XPSSheetLayout::XPSPagesPerSheetSetup(XPSJob& job, const XPSTicketNUp& nUp, XPSTicketPage& sheet) {
  const Grid& grid = FindGrid(job, nUp.pagesPerSheet);
  const Direction& direction = FindDirection(job, nUp.direction);
  const bool landscape = sheet.orientation == kLandscape || sheet.orientation == kReverseLandscape;
  column_ = {landscape ? grid.rows : grid.columns, 0, direction.across == Across::kRightwards};
  row_ = {landscape ? grid.columns : grid.rows, 0, direction.down == Down::kDownwards};
  rowsFirst_ = direction.first == FirstStep::kDownColumn;
  column_.Restart();
  row_.Restart();
  job.ticket->pagesPerSheet = grid.pages;
  job.ticket->nUpColumns = column_.count;
  job.ticket->nUpRows = row_.count;

  SetDeviceSize(sheet, 0);
  const bool rotated = ((grid.columns != grid.rows) != landscape) != sheet.media.psOrientation;
  const Turn turn = rotated ? Turn::k90 : Turn::k0;
  const PDIPointD area = Pair(sheet.media.imageableWidth, sheet.media.imageableHeight);
  cellSize_ = Over(Turned(area, turn), Pair(column_.count, row_.count) * kMicronsPerUnit);
  toDevice_ = PageMatrix(sheet, turn, {1, 1}, HomeCorner(area, turn));
  sheet.pageMatrix = Narrowed(toDevice_);
}

void XPSSheetLayout::XPSNUpScalingSetup(const XPSFixedPageFrame& frame, XPSTicketPage& page) {
  PDIPointD scale = {1, 1};
  PDIPointD offset = Times(cellSize_, Pair(column_.index, row_.index));
  if (IsCustom(page.scaling)) {
    scale = Pair(page.scaleWidth, page.scaleHeight) * 0.01;
    offset = offset + Pair(page.scaleOffsetWidth, page.scaleOffsetHeight) * (1 / kMicronsPerUnit);
  } else if (IsFit(page.scaling)) {
    const XPSBox content = ContentOf(frame, page.scaling);
    scale.x = scale.y = std::min(cellSize_.x / content.width, cellSize_.y / content.height);
    const PDIPointD free = cellSize_ - Pair(content.width, content.height) * scale.x;
    offset = offset + Times(free, AlignmentShares(page.scaleOffsetAlignment, Turn::k0)) -
             Pair(content.x, content.y) * scale.x;
  }
  page.pageMatrix = Narrowed(PDIMatrixD{scale.x, 0, 0, scale.y, offset.x, offset.y}.Then(toDevice_));

  if ((rowsFirst_ ? row_ : column_).Step()) (rowsFirst_ ? column_ : row_).Step();
}

bool XPSSheetLayout::Axis::Step() {
  index += forwards ? 1 : -1;
  const bool ranOff = index < 0 || index >= count;
  if (ranOff) Restart();
  return ranOff;
}

}  // namespace inkcount
