/*
 * Records drawing calls as a list of elements in one growing array of words, each a header word
 * with length and opcode, then its payload. Counted objects lie in a second array, and payloads
 * name them by index. Most calls pass through Append or AppendHolding and then Recorded, which
 * reports kListFull once the charged bytes exceed the limit. Positions of the last elements, the
 * last colour and the open group are kept as word indexes, since the array may move as it grows.
 * The merge methods use them to rewrite or void what a new mark would hide.
 */
#include "xpsrip/dl/recorder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

// A list is charged by the chunk, as if its elements lay in blocks of this size that each end in a link. The charge
// decides when a band is rendered, and so must not depend on how the array happens to grow.
constexpr size_t kChunkBytes = 624;
constexpr size_t kChunkRoom = 612;
// The header keeps the length above the opcode bits, so a longer element would lose its high bits.
constexpr size_t kMaxElementWords = UINT32_MAX >> kDLOpcodeBits;

struct NoPayload {};

}  // namespace

// Rows are inclusive, hence the -1. The sum is taken in 64 bits and clamped: a top row of
// 2147483600 with 100 rows ends at 2147483647. An empty list is already charged one chunk.
DLRecorder::DLRecorder(DLContext& context, ColorFormat format, uint64_t limit, int32_t topRow, int32_t bandHeight)
    : DLRenderer(context, DLRendererKind::kRecorder, format),
      words_(context.pool, PMFlag::kGeneral),
      objects_(context.pool, PMFlag::kGeneral),
      topRow_(topRow),
      bottomRow_(SaturateCast<int32_t>(int64_t{topRow} + bandHeight - 1)),
      colorBytes_(DLColorBytes(format)),
      limit_(limit),
      listBytes_(kChunkBytes),
      chunkRoom_(kChunkRoom) {}

Ref<DLRecorder> DLBuildCreate(DLContext& context, ColorFormat format, uint64_t limit, int32_t topRow,
                              int32_t bandHeight) {
  return MakeRef<DLRecorder>(context.pool, context, format, limit, topRow, bandHeight);
}

// Gives the place of the payload, or null.
inline uint32_t* DLRecorder::AllocateElement(DLOpcode opcode, size_t payloadBytes, size_t chargedBytes) {
  const size_t length = 1 + CeilDiv(payloadBytes, sizeof(uint32_t));
  const size_t element = words_.size();
  // Failing here leaves last_, beforeLast_ and the charge as they were.
  if (length > kMaxElementWords || !words_.ResizeUninitialized(element + length)) return nullptr;
  words_[element] = static_cast<uint32_t>(length << kDLOpcodeBits | ToNumber(opcode));
  beforeLast_ = std::exchange(last_, element);

  const size_t charge = sizeof(uint32_t) + AlignUp(chargedBytes, sizeof(uint32_t));
  // An element is not split over chunks, so the rest of the current one is lost. With 20 bytes
  // left, a charge of 24 adds 624 bytes and leaves 612 - 24 = 588. A charge of 1300 adds three
  // chunks and leaves no room.
  if (charge > chunkRoom_) {
    listBytes_ += kChunkBytes * CeilDiv(charge, kChunkRoom);
    chunkRoom_ = std::max(kChunkRoom, charge);
  }
  chunkRoom_ -= charge;
  return words_.data() + element + 1;
}

template <class Payload>
DLStatus DLRecorder::Append(DLOpcode opcode, const Payload& payload, size_t chargedBytes) {
  // The array moves its elements as plain words when it grows, and aligns them no more strictly
  // than a word.
  static_assert(std::is_trivially_copyable_v<Payload> && alignof(Payload) <= alignof(uint32_t));
  constexpr bool kEmpty = std::is_empty_v<Payload>;
  // An empty type still has a size of 1, which would cost a payload word.
  uint32_t* place = AllocateElement(opcode, kEmpty ? 0 : sizeof(Payload), kEmpty ? 0 : chargedBytes);
  if (!place) return DLStatus::kOutOfMemory;
  if constexpr (!kEmpty) ::new (place) Payload(payload);
  return DLStatus::kOk;
}

template <class Payload>
DLStatus DLRecorder::AppendHolding(Ref<RefCounted> object, DLOpcode opcode, Payload payload) {
  // The index is taken before the push, so it names the slot that the object is about to fill;
  // whatever the caller put there is overwritten. A null object takes a slot too.
  payload.object = static_cast<uint32_t>(objects_.size());
  if (objects_.size() >= UINT32_MAX || !objects_.Push(std::move(object))) return DLStatus::kOutOfMemory;
  return Append(opcode, payload);
}

template <class Payload>
Payload& DLRecorder::PayloadAt(size_t element) {
  // The caller must have checked the opcode, and must drop the reference before anything is
  // appended.
  return *std::launder(reinterpret_cast<Payload*>(words_.data() + element + 1));
}

DLOpcode DLRecorder::OpcodeAt(size_t element) const {
  // With nothing recorded this reads as a filler, so the merge methods need no test of their own
  // for an empty list.
  return element == kNowhere ? DLOpcode::kFiller : static_cast<DLOpcode>(words_[element]);
}

void DLRecorder::DLBuildVoidElement(size_t element) {
  // The length stays, so that a walk over the list still steps across the element and the
  // distances between groups hold. The payload is untouched and the charge is not given back.
  words_[element] = words_[element] >> kDLOpcodeBits << kDLOpcodeBits | ToNumber(DLOpcode::kFiller);
}

// A group's box lies within those of the groups around it, so the walk ends at the first that holds the mark.
void DLRecorder::WidenGroups(const PixelBox& mark) {
  for (size_t element = openGroup_; element != kNowhere;) {
    auto& group = PayloadAt<DLGroupElement>(element);
    if (group.box.Contains(mark)) return;
    group.box = group.box.Union(mark);
    // Distances count words back: a group at word 40 with a distance of 25 lies in the one at word
    // 15. Zero marks the outermost.
    element = group.toEnclosing ? element - group.toEnclosing : kNowhere;
  }
}

DLStatus DLRecorder::Recorded(DLStatus status) const {
  // The element is already in the list when this gives kListFull. Calls that skip this check still
  // add to the total, so the next one that makes it finds the excess.
  return status == DLStatus::kOk && totalBytes() > limit_ ? DLStatus::kListFull : status;
}

DLStatus DLRecorder::DLFinish() {
  finished_ = true;
  return DLStatus::kOk;
}

DLStatus DLRecorder::DLSetColor(const DLColor& color) {
  // DLBuildMergeRect asked for this: the rectangle already recorded stays and takes the new
  // colour, so the list does not grow. The flag serves one call.
  if (std::exchange(rewriteColor_, false)) {
    PayloadAt<DLColor>(lastColor_) = color;
  } else {
    RETURN_IF_FAILED(Append(DLOpcode::kColor, color, colorBytes_));
    lastColor_ = last_;
  }
  return Recorded(DLStatus::kOk);
}

DLStatus DLRecorder::DLSetShading(const DLShading& shading) {
  constexpr size_t kComponentBytes = 2 * sizeof(int32_t) + 1;  // Two slopes and a value.
  return Recorded(Append(DLOpcode::kShading, shading, sizeof(DLPointElement) + kComponentBytes * colorBytes_));
}

DLStatus DLRecorder::DLSetPattern(Ref<DLPatternCell> cell) {
  return Recorded(AppendHolding<DLObjectElement>(std::move(cell), DLOpcode::kPattern));
}

DLStatus DLRecorder::DLSetPatternOrigin(int32_t x, int32_t y) {
  return Recorded(Append(DLOpcode::kPatternOrigin, DLPointElement{x, y}));
}

DLStatus DLRecorder::DLSetColorKeep(const DLColor& color) {
  // lastColor_ is left alone, so DLBuildMergeRect never rewrites this colour in place.
  return Recorded(Append(DLOpcode::kColorKeep, color, colorBytes_));
}

DLStatus DLRecorder::DLSetScreens(DLScreenSet screens) {
  if (screens.count < 0 || screens.count > DLScreenSet::kMaxScreens) return DLStatus::kBadArgument;
  const DLScreensElement element{static_cast<uint32_t>(objects_.size()), screens.count};
  // Room for all screens is reserved first, so the pushes below cannot fail halfway. The element
  // holds the index of the first screen, and the others follow it.
  if (!objects_.ReserveMore(screens.count)) return DLStatus::kOutOfMemory;
  for (int i = 0; i < screens.count; ++i) objects_.pushReserved(std::move(screens.screen[i]));
  return Recorded(Append(DLOpcode::kScreens, element, sizeof(uint32_t) * (1 + screens.count)));
}

DLStatus DLRecorder::DLSetColorSpace(Ref<DLColorSpace> space) {
  // Colours recorded from here on are charged at the new space's size; a null space keeps the old
  // one. This must precede the move.
  if (space) colorBytes_ = space->bytesPerPixel();
  return AppendHolding<DLObjectElement>(std::move(space), DLOpcode::kColorSpace);
}

DLStatus DLRecorder::DLSetColorTransform(Ref<RMData> transform) {
  lastTag_.reset();  // The transform brings a kind of its own, so the last one is worth recording again.
  return AppendHolding<DLObjectElement>(std::move(transform), DLOpcode::kColorTransform);
}

DLStatus DLRecorder::DLSetObjectTag(DLObjectKind kind, uint8_t mode) {
  const DLObjectTagElement tag{kind, mode};
  if (lastTag_ == tag) return DLStatus::kOk;
  RETURN_IF_FAILED(Append(DLOpcode::kObjectTag, tag, 2 * sizeof(uint32_t)));
  // Set only after the append succeeded; otherwise a retry would be dropped as a repeat.
  lastTag_ = tag;
  return Recorded(DLStatus::kOk);
}

DLStatus DLRecorder::DLPushClip(Ref<DLClip> clip) {
  // The base class goes first, so a clip it refuses is not recorded. It gets a copy of the
  // reference, as the list takes the original.
  RETURN_IF_FAILED(DLRenderer::DLPushClip(clip));
  return Recorded(AppendHolding<DLObjectElement>(std::move(clip), DLOpcode::kPushClip));
}

DLStatus DLRecorder::DLPopClip() {
  RETURN_IF_FAILED(DLRenderer::DLPopClip());
  return Recorded(Append(DLOpcode::kPopClip, NoPayload{}));
}

// These three record what the base holds at the time, so the new value must be in place before the
// call.
DLStatus DLRecorder::OnROPChanged() { return Recorded(Append(DLOpcode::kROP, rop())); }
DLStatus DLRecorder::OnPaintModeChanged() { return Recorded(Append(DLOpcode::kPaintMode, paintMode())); }
DLStatus DLRecorder::OnAuxStateChanged() { return Recorded(Append(DLOpcode::kAuxState, auxState())); }

DLStatus DLRecorder::DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) {
  WidenGroups(mask->BoxAt(x, y));
  return Recorded(AppendHolding(std::move(mask), DLOpcode::kMask, DLMaskElement{0, x, y}));
}

DLStatus DLRecorder::DLFillRect(const PixelBox& box) {
  WidenGroups(box);
  return Recorded(Append(DLOpcode::kRect, box));
}

DLStatus DLRecorder::DLFillSpan(int32_t y, int32_t x0, int32_t x1) {
  // Boxes include their last row and column, so a span is a box with equal rows.
  WidenGroups({x0, y, x1, y});
  return Recorded(Append(DLOpcode::kSpan, DLSpanElement{y, x0, x1}));
}

DLStatus DLRecorder::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  // WidenGroups would return at once without a group; the test saves working out the bounds.
  if (openGroup_ != kNowhere) WidenGroups(trapezoid.Bounds());
  const size_t leftBytes = trapezoid.leftSteps ? trapezoid.stepBytes() : 0;
  const size_t rightBytes = trapezoid.rightSteps ? trapezoid.stepBytes() : 0;
  // The step bytes follow the fixed part directly, left edge before right. An edge without steps
  // takes no bytes, and the two flags tell a reader which are there.
  const size_t bytes = sizeof(DLTrapezoidElement) + leftBytes + rightBytes;
  uint32_t* place = AllocateElement(DLOpcode::kTrapezoid, bytes, bytes - sizeof(uint32_t));
  if (!place) return DLStatus::kOutOfMemory;

  auto* element = ::new (place) DLTrapezoidElement{trapezoid.y,   trapezoid.xl,  trapezoid.xr,  trapezoid.rows,
                                                   trapezoid.dxl, trapezoid.dxr, leftBytes > 0, rightBytes > 0};
  auto* steps = reinterpret_cast<uint8_t*>(element + 1);
  // The inner copy runs first and returns the end of the left steps, where the right ones begin. A
  // count of 0 reads nothing from a null edge.
  std::copy_n(trapezoid.rightSteps, rightBytes, std::copy_n(trapezoid.leftSteps, leftBytes, steps));
  return Recorded(DLStatus::kOk);
}

DLStatus DLRecorder::DLDrawImage(Ref<DLImage> image) {
  WidenGroups(image->pixmap.box());
  RETURN_IF_FAILED(AppendHolding<DLObjectElement>(image, DLOpcode::kImage));
  ++imageCount_;
  imageRecordBytes_ += sizeof(DLImage);
  bool produced = false;
  for (const DLPixmapPlane& plane : image->pixmap.planes()) {
    // Once a plane has a producer, it and the planes after it count as produced: for 1000, 500 and
    // 500 bytes with a producer on the second, 1000 are resident and 1000 produced.
    produced = produced || plane.producer;
    (produced ? producedPlaneBytes_ : residentPlaneBytes_) += plane.size();
  }
  return Recorded(DLStatus::kOk);
}

DLStatus DLRecorder::DLErase() { return Recorded(Append(DLOpcode::kErase, NoPayload{})); }

DLStatus DLRecorder::DLSetAlpha(uint8_t alpha) { return Append(DLOpcode::kAlpha, alpha); }
DLStatus DLRecorder::DLSetAlphaMode(DLAlphaMode mode) { return Append(DLOpcode::kAlphaMode, mode); }
DLStatus DLRecorder::DLSetBlendMode(DLBlendMode mode) { return Append(DLOpcode::kBlendMode, mode); }

DLStatus DLRecorder::DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) {
  // Only the front mask is recorded; an empty list records null.
  return AppendHolding(masks.empty() ? nullptr : masks.front(), DLOpcode::kSoftMask, DLSoftMaskElement{0, outside});
}

DLRenderer* DLRecorder::DLBeginGroup(const DLGroupParams& params) {
  // The new element will start at words_.size(), so this is its distance from the open group. It
  // has to be taken before the append.
  const size_t toEnclosing = openGroup_ == kNowhere ? 0 : words_.size() - openGroup_;
  const DLGroupElement group{0, {}, params.isolated, params.knockout, static_cast<uint32_t>(toEnclosing)};
  if (toEnclosing > UINT32_MAX || Failed(AppendHolding(params.blendSpace, DLOpcode::kBeginGroup, group))) {
    return nullptr;
  }
  openGroup_ = last_;
  return this;
}

void DLRecorder::LeaveGroup() {
  // A group must be open, as kNowhere has no payload to read.
  const uint32_t toEnclosing = PayloadAt<DLGroupElement>(openGroup_).toEnclosing;
  openGroup_ = toEnclosing ? openGroup_ - toEnclosing : kNowhere;
}

DLRenderer* DLRecorder::DLEndGroup() {
  if (openGroup_ == kNowhere) return this;
  LeaveGroup();
  return Failed(Append(DLOpcode::kEndGroup, NoPayload{})) ? nullptr : this;
}

void DLRecorder::DissolveGroup() {
  if (openGroup_ == kNowhere) return;
  // The marks stay and now belong to the enclosing group, whose box WidenGroups has already
  // stretched over them. LeaveGroup can still read the distance, because only the header changed.
  DLBuildVoidElement(openGroup_);
  LeaveGroup();
}

DLStatus DLRecorder::DLCopyOut(DLPixmap&) { return DLStatus::kNoRaster; }
DLStatus DLRecorder::DLReserved(const DLAuxState&) { return DLStatus::kNotImplemented; }

uint64_t DLRecorder::DLGetInfo(DLInfoKind kind) {
  switch (kind) {
    case DLInfoKind::kListBytes: return listBytes_;
    case DLInfoKind::kResidentPlaneBytes: return residentPlaneBytes_;
    case DLInfoKind::kProducedPlaneBytes: return producedPlaneBytes_;
    // The same total that Recorded holds against the limit.
    case DLInfoKind::kMemoryBytes: return totalBytes();
    case DLInfoKind::kImageCount: return imageCount_;
    default: return 0;
  }
}

DLMergeResult DLRecorder::DLBuildMergeRect(const PixelBox& box, bool colorPending) {
  // Both rectangles must have the same columns and fill the band from top to bottom. In a band of
  // rows 100 to 199, rows 90 to 210 qualify and rows 101 to 199 do not.
  if (OpcodeAt(last_) != DLOpcode::kRect) return DLMergeResult::kNone;
  const PixelBox& last = PayloadAt<PixelBox>(last_);
  if (last.x0 != box.x0 || last.x1 != box.x1 || std::max(last.y0, box.y0) > topRow_ ||
      std::min(last.y1, box.y1) < bottomRow_) {
    return DLMergeResult::kNone;
  }
  if (!colorPending) return DLMergeResult::kRedundant;
  // The colour directly before the rectangle has painted nothing else, so it can be replaced.
  // After colour, rectangle, rectangle the first rectangle still needs it, and the last one is
  // voided instead.
  if (beforeLast_ != kNowhere && beforeLast_ == lastColor_) {
    rewriteColor_ = true;
    return DLMergeResult::kRecolor;
  }
  DLBuildVoidElement(last_);
  return DLMergeResult::kTrimmed;
}

// Gradients arrive as strips with one stepped edge and one fixed, upright edge in common, each over the one before.
DLMergeResult DLRecorder::DLBuildMergeTrapezoid(const DLTrapezoid& next) {
  if (OpcodeAt(last_) != DLOpcode::kTrapezoid) return DLMergeResult::kNone;
  auto& element = PayloadAt<DLTrapezoidElement>(last_);
  const DLTrapezoid last = element.View();
  // Both strips must span exactly the band's rows, so that their edges can be compared row for
  // row.
  if (next.y != topRow_ || next.lastRow() != bottomRow_ || last.y != next.y || last.rows != next.rows) {
    return DLMergeResult::kNone;
  }
  const bool stepsLeft = next.leftSteps && last.leftSteps && !next.rightSteps && !last.rightSteps;
  const bool stepsRight = next.rightSteps && last.rightSteps && !next.leftSteps && !last.leftSteps;
  const DLTrapezoid nextEnd = next.Slice(bottomRow_, bottomRow_);

  if (stepsLeft && next.xr == last.xr && next.dxr == 0 && last.dxr == 0) {
    // From the further right of its first and last row's left edges, the new strip covers every
    // row up to the shared right edge. With edges at 40 and 46, an old strip reaching to 100 is
    // cut back to 46, or voided if it starts no further left than that.
    const int32_t coveredFrom = std::max(next.xl, nextEnd.xl);
    if (coveredFrom <= last.Bounds().x0) DLBuildVoidElement(last_);
    element.xr = std::min(element.xr, coveredFrom);
    return DLMergeResult::kTrimmed;
  }
  if (stepsRight && next.xl == last.xl && next.dxl == 0 && last.dxl == 0) {
    // The mirror case: right edges at 60 and 54 cover every row up to 54, so the old strip's left
    // edge moves up to there. The max keeps the strip from growing.
    const int32_t coveredTo = std::min(next.xr, nextEnd.xr);
    if (coveredTo >= last.Bounds().x1) DLBuildVoidElement(last_);
    element.xl = std::max(element.xl, coveredTo);
    return DLMergeResult::kTrimmed;
  }
  return DLMergeResult::kNone;
}

}  // namespace inkcount
