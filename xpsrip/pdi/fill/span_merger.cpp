// Growing trapezoids row by row.
#include "xpsrip/pdi/fill/span_merger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace inkcount {
namespace {

// A trapezoid's smaller step is a signed byte.
constexpr int32_t kLeastFirstStep = -127;
constexpr int32_t kGreatestFirstStep = 126;

// From this many equal rows on, a rectangle of their own is cheaper than more steps of a trapezoid.
constexpr int32_t kRowsWorthARectangle = 16;

}  // namespace

void PDITrapCandidate::Side::Start(int32_t column) {
  firstX = x = column;
  firstStep = otherStep = smallerStep = 0;
  stepSpread = 0;
}

bool PDITrapCandidate::Side::CanTakeFirstStepTo(int32_t column) const {
  const int32_t step = column - x;
  return step >= kLeastFirstStep && step <= kGreatestFirstStep;
}

void PDITrapCandidate::Side::TakeFirstStepTo(int32_t column) {
  firstStep = otherStep = smallerStep = column - x;
  x = column;
}

// With d the step's difference from the first and o that of the other step, both lie in -1..1 and must not differ
// in sign; one test for all cases, since no predictor can guess which step comes next.
bool PDITrapCandidate::Side::CanStepTo(int32_t column) const {
  const int32_t d = column - x - firstStep;
  return static_cast<uint32_t>(d + 1) <= 2 && d * (otherStep - firstStep) >= 0;
}

// Until a side has taken its other step its bits are left as they were and never read; a step like the first only
// adds a zero bit to them.
void PDITrapCandidate::Side::StepTo(int32_t column, uint32_t bit) {
  const int32_t d = column - x - firstStep;
  x = column;
  if (d != 0 && otherStep == firstStep) {
    otherStep = firstStep + d;
    smallerStep = std::min(firstStep, otherStep);
    stepSpread = 1;
    tookOther = {};
  }
  tookOther[bit / 8] |= static_cast<uint8_t>((d != 0) << bit % 8);
}

bool PDITrapCandidate::Side::CanTakeOverflows(int32_t step) const {
  return stepSpread == 0 ? static_cast<uint32_t>(firstStep - step) <= 1 : smallerStep == step;
}

// A bit is set where the step differs from the first, as StepTo sets it; the bits are cleared when the other step
// is met first, and those before it in the word are clear.
void PDITrapCandidate::Side::TakeOverflows(int32_t step, int32_t rows, uint64_t overflows, uint32_t firstBit) {
  const uint64_t rowBits = rows == 64 ? ~uint64_t{0} : (uint64_t{1} << rows) - 1;
  const bool firstGreater = firstStep != step;
  const uint64_t other = firstGreater ? overflows ^ rowBits : overflows;
  if (other == 0) return;
  if (stepSpread == 0) {
    otherStep = firstGreater ? step : step + 1;
    smallerStep = step;
    stepSpread = 1;
    tookOther = {};
  }
  // The stream as little-endian words; 7 + 505 bits reach no further than its end.
  const auto orWord = [&](size_t word, uint64_t bits) {
    uint64_t value;
    std::memcpy(&value, tookOther.data() + 8 * word, 8);
    value |= bits;
    std::memcpy(tookOther.data() + 8 * word, &value, 8);
  };
  const uint32_t shift = firstBit % 64;
  orWord(firstBit / 64, other << shift);
  if (shift != 0 && (other >> (64 - shift)) != 0) orWord(firstBit / 64 + 1, other >> (64 - shift));
}

const uint8_t* PDITrapCandidate::Side::FinishSteps(uint32_t firstBit, size_t bytes) {
  if (firstStep == otherStep) return nullptr;
  if (firstStep > otherStep) {
    for (size_t i = 0; i < bytes; ++i) tookOther[i] = static_cast<uint8_t>(~tookOther[i]);
    tookOther[0] &= static_cast<uint8_t>(0xFF << firstBit);
  }
  return tookOther.data();
}

void PDITrapCandidate::Start(int32_t y, PDISpan span) {
  y_ = y;
  rows_ = 1;
  left_.Start(span.x0);
  right_.Start(span.x1);
}

bool PDITrapCandidate::AppendOther(PDISpan span) {
  if (rows_ == 1) {
    if (!left_.CanTakeFirstStepTo(span.x0) || !right_.CanTakeFirstStepTo(span.x1)) return false;
    left_.TakeFirstStepTo(span.x0);
    right_.TakeFirstStepTo(span.x1);
    rows_ = 2;
    return true;
  }
  if (rows_ >= kMaxSlantedRows) {
    if (!isUpright() || span != lastSpan()) return false;
    ++rows_;
    return true;
  }
  if (!left_.CanStepTo(span.x0) || !right_.CanStepTo(span.x1)) return false;
  const auto bit = static_cast<uint32_t>((y_ & 7) + rows_++ - 1);
  left_.StepTo(span.x0, bit);
  right_.StepTo(span.x1, bit);
  return true;
}

void PDITrapCandidate::Repeat(int32_t rows) { rows_ += rows; }

void PDITrapCandidate::AppendOverflows(int32_t rows, int32_t leftStep, uint64_t left, int32_t rightStep, uint64_t right,
                                       PDISpan last) {
  const auto firstBit = static_cast<uint32_t>((y_ & 7) + rows_ - 1);
  left_.TakeOverflows(leftStep, rows, left, firstBit);
  right_.TakeOverflows(rightStep, rows, right, firstBit);
  left_.x = last.x0;
  right_.x = last.x1;
  rows_ += rows;
}

// Past the first step and short of the streams' end, Append takes every row whose steps both sides have taken, and
// those that bring a side its other step.
int32_t PDITrapCandidate::RowsOfOverflows(int32_t leftStep, int32_t rightStep) const {
  const bool fit = left_.CanTakeOverflows(leftStep) && right_.CanTakeOverflows(rightStep);
  return rows_ > 1 && fit ? std::max(kMaxSlantedRows - rows_, 0) : 0;
}

DLStatus PDITrapCandidate::Emit(DLRenderer& target) {
  if (rows_ == 1) return target.DLFillSpan(y_, left_.x, right_.x);
  if (isUpright()) return target.DLFillRect({left_.x, y_, right_.x, y_ + rows_ - 1});
  DLTrapezoid trapezoid{.y = y_,
                        .xl = left_.firstX,
                        .xr = right_.firstX,
                        .rows = rows_,
                        .dxl = std::min(left_.firstStep, left_.otherStep),
                        .dxr = std::min(right_.firstStep, right_.otherStep)};
  trapezoid.leftSteps = left_.FinishSteps(y_ & 7, trapezoid.stepBytes());
  trapezoid.rightSteps = right_.FinishSteps(y_ & 7, trapezoid.stepBytes());
  return target.DLFillTrapezoid(trapezoid);
}

PDISpanMerger::PDISpanMerger(PMPool& pool)
    : candidates_(pool, PMFlag::kEngine),
      open_(pool, PMFlag::kEngine),
      stillOpen_(pool, PMFlag::kEngine),
      unused_(pool, PMFlag::kEngine) {}

void PDISpanMerger::Begin(DLRenderer& target, BasicPoint<int32_t> origin) {
  target_ = &target;
  origin_ = origin;
  candidates_.clear();
  open_.clear();
  unused_.clear();
}

PDIError PDISpanMerger::Add(const PDIRows& rows) {
  const int32_t y0 = rows.y0 - origin_.y;
  const int32_t y1 = rows.y1 - origin_.y;
  if (y0 != nextRow_) RETURN_IF_FAILED(Flush());
  nextRow_ = y1 + 1;
  if (unused_.size() < rows.spans.size()) RETURN_IF_FAILED(MakeRoom(rows.spans.size()));
  RETURN_IF_FAILED(AddRow(y0, rows.spans));
  if (y0 == y1) return PDIError::kOk;
  for (Slot slot : open_) RETURN_IF_FAILED(Lengthen(candidates_[slot], y0 + 1, y1));
  return PDIError::kOk;
}

// Afterwards every span of a row can start a candidate, and no list needs to grow.
PDIError PDISpanMerger::MakeRoom(size_t spanCount) {
  const size_t oldCount = candidates_.size();
  const size_t count = std::max(2 * oldCount, oldCount + spanCount);
  if (!candidates_.ResizeUninitialized(count) || !open_.Reserve(count) || !stillOpen_.Reserve(count) ||
      !unused_.Reserve(count)) {
    return PDIError::kOutOfMemory;
  }
  for (size_t slot = oldCount; slot < count; ++slot) unused_.pushReserved(static_cast<Slot>(slot));
  return PDIError::kOk;
}

PDIError PDISpanMerger::AddRow(int32_t y, std::span<const PDISpan> spans) {
  // In most rows each span continues the one above it, and the lists stay as they are.
  const Slot* above = open_.begin();
  for (; above != open_.end() && !spans.empty(); ++above, spans = spans.subspan(1)) {
    const PDISpan span = OnTarget(spans.front());
    const PDISpan last = candidates_[*above].lastSpan();
    if (last.x1 + 1 < span.x0 || span.x1 + 1 < last.x0) break;
    RETURN_IF_FAILED(Continue(candidates_[*above], y, span));
  }
  if (above == open_.end() && spans.empty()) return PDIError::kOk;
  return Regroup(y, above, spans);
}

PDIError PDISpanMerger::Regroup(int32_t y, const Slot* above, std::span<const PDISpan> spans) {
  stillOpen_.clear();
  for (const Slot* slot = open_.begin(); slot != above; ++slot) stillOpen_.pushReserved(*slot);
  for (const PDISpan deviceSpan : spans) {
    const PDISpan span = OnTarget(deviceSpan);
    RETURN_IF_FAILED(CloseEndingBefore(above, span.x0));
    if (above != open_.end() && candidates_[*above].lastSpan().x0 <= span.x1 + 1) {
      RETURN_IF_FAILED(Continue(candidates_[*above], y, span));
      stillOpen_.pushReserved(*above++);
    } else {
      candidates_[unused_.back()].Start(y, span);
      stillOpen_.pushReserved(unused_.back());
      unused_.pop_back();
    }
  }
  while (above != open_.end()) RETURN_IF_FAILED(Close(*above++));
  open_.swap(stillOpen_);
  return PDIError::kOk;
}

// Those that end more than a pixel short of the column touch no span from it on.
PDIError PDISpanMerger::CloseEndingBefore(const Slot*& above, int32_t x) {
  for (; above != open_.end() && candidates_[*above].lastSpan().x1 + 1 < x; ++above) RETURN_IF_FAILED(Close(*above));
  return PDIError::kOk;
}

PDIError PDISpanMerger::Continue(PDITrapCandidate& candidate, int32_t y, PDISpan span) {
  if (candidate.Append(span)) return PDIError::kOk;
  RETURN_IF_FAILED(PDIMapTargetStatus(candidate.Emit(*target_)));
  candidate.Start(y, span);
  return PDIError::kOk;
}

// Repeats the candidate's last row on the rows y0 to y1.
PDIError PDISpanMerger::Lengthen(PDITrapCandidate& candidate, int32_t y0, int32_t y1) {
  const PDISpan span = candidate.lastSpan();
  int32_t y = y0;
  if (!candidate.isUpright() && y1 - y0 >= kRowsWorthARectangle) {
    RETURN_IF_FAILED(PDIMapTargetStatus(candidate.Emit(*target_)));
    candidate.Start(y++, span);
  }
  while (y <= y1 && !candidate.isUpright()) RETURN_IF_FAILED(Continue(candidate, y++, span));
  candidate.Repeat(y1 + 1 - y);
  return PDIError::kOk;
}

PDIError PDISpanMerger::Close(Slot slot) {
  unused_.pushReserved(slot);
  return PDIMapTargetStatus(candidates_[slot].Emit(*target_));
}

PDIError PDISpanMerger::Flush() {
  for (Slot slot : open_) RETURN_IF_FAILED(Close(slot));
  open_.clear();
  return PDIError::kOk;
}

}  // namespace inkcount
