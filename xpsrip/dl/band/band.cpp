// Spans, rectangles, trapezoids and masks, and the painting of one run.
#include "xpsrip/dl/band/band.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <type_traits>

#include "xpsrip/dl/band/word_row.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Merges the word into `rows` rows of a 2-bit plane, from `row` on, under a mask's doubled rows, which have
// `doubledWords` words each and whose first column lands on the run's first. A row of the plane takes the words of
// its doubled row moved right by the run's place in its first word, and the pixels that the last one pushes out.
void StoreDoubledRows(uint32_t* row, ptrdiff_t rowWords, int rows, DLRun run, const uint32_t* doubled,
                      size_t doubledWords, uint32_t word) {
  using Row = DLWordRow<2>;
  const int shift = 2 * Row::PlaceOf(run.x0);
  // A mask of up to 16 columns, as a glyph of text sizes has, lies within a word and the next wherever it starts: a
  // row is then merged as one pair of words, the first the low half in memory, where that next word is in the row.
  // Past the last column the doubled row is 0, so a word that the run misses is written back unchanged.
  if (doubledWords == 1 && Row::WordOf(run.x0) + 1 < rowWords) {
    const uint64_t pairWord = uint64_t{word} << 32 | word;
    for (uint32_t* to = row + Row::WordOf(run.x0); rows > 0; --rows, to += rowWords, ++doubled) {
      const uint64_t mask = std::rotl((uint64_t{*doubled} << 32) >> shift, 32);
      uint64_t pair;
      std::memcpy(&pair, to, sizeof pair);
      pair ^= (pair ^ pairWord) & mask;
      std::memcpy(to, &pair, sizeof pair);
    }
    return;
  }
  const size_t count = static_cast<size_t>(Row::WordCount(run));  // doubledWords or one more
  for (int done = 0; done < rows; ++done, row += rowWords, doubled += doubledWords) {
    uint32_t* const to = row + Row::WordOf(run.x0);
    uint64_t pair = 0;
    for (size_t i = 0; i < count; ++i) {
      pair = pair << 32 | (i < doubledWords ? doubled[i] : 0);
      MergeWord(to[i], word, static_cast<uint32_t>(pair >> shift));
    }
  }
}

// Whether the stretches of a mask are cut to the columns that are visible, as a tag for the loop that stores them.
enum class StretchCut { kNone, kToColumns };
template <StretchCut kCut>
constexpr std::integral_constant<StretchCut, kCut> kStretchCut{};

}  // namespace

template <int Bits>
void DLRenderBand<Bits>::PaintRun(DLRenderPlane& plane, int32_t y, DLRun run, Rop3 rop, const uint32_t* source,
                                  DLBitRow gate) {
  using Row = DLWordRow<Bits>;
  uint32_t* row = RowOf(plane.plane, y);
  if (const auto word = ConstantResult(rop, plane.color.solidWord())) return Row::Fill(row, run, *word, gate);

  const uint32_t* pattern = rop.usesPattern() ? plane.color.Row(y, run) : nullptr;
  if (rop == kRop3Source || rop == kRop3Pattern) return Row::Copy(row, run, pattern ? pattern : source, gate);

  DLRenderMaskRow<Bits>(gate, run, scratch_.mask);
  Rop3KernelTable[rop.code()]({row + Row::WordOf(run.x0), source, pattern, scratch_.mask, Row::WordCount(run)});
}

template <int Bits>
void DLRenderBand<Bits>::PaintBits(DLRenderPlane& plane, int32_t y, DLRun run, Rop3 rop, DLBitRow source,
                                   DLBitRow gate) {
  if (rop.usesSource()) DLRenderMaskRow<Bits>(source, run, scratch_.source);
  PaintRun(plane, y, run, rop, scratch_.source, gate);
}

template <int Bits>
void DLRenderBand<Bits>::FillRows(DLRenderPlane& plane, int32_t y, int rows, DLRun run, uint32_t word) {
  DLWordRow<Bits>::FillRows(RowOf(plane.plane, y), plane.plane.rowBytes / 4, rows, run, word);
}

template <int Bits>
void DLRenderBand<Bits>::FillRun(int32_t y, DLRun run, DLBitRow mask) {
  pool().work().Charge(cost::PaintedRun(run.length(), Bits));
  const DLMaskUse use = mask ? plan_.maskUse : DLMaskUse::kLimit;
  const DLBitRow gate = Gate(y, run, mask, use);
  for (DLRenderPlane& plane : planes_) {
    if (use == DLMaskUse::kOpaque) {
      PaintBits(plane, y, run, plan_.maskRop, mask, gate);
    } else {
      PaintRun(plane, y, run, plan_.fillRop, nullptr, gate);
    }
  }
  if (coverage_) Cover(y, run, mask);
}

template <int Bits>
bool DLRenderBand<Bits>::LeavesBandAlone(std::optional<uint32_t> word) {
  // Many documents begin each page by painting it white, some more than once.
  if (bandState_ != DLPlaneState::kMixed && word == (bandState_ == DLPlaneState::kOnes ? ~0u : 0)) return true;
  bandState_ = DLPlaneState::kMixed;
  return false;
}

// forEachRun(fill) calls fill(y, rows, run, mask) for each run of a mark, which stands on the rows from y on; a run
// with a mask stands on one. What a page mostly does, storing one word into one plane with nothing else to heed, gets a
// loop of its own with every decision made beforehand.
template <int Bits>
template <typename ForEachRun, typename ForEachLeft>
void DLRenderBand<Bits>::FillRuns(ForEachRun forEachRun, ForEachLeft forEachLeft) {
  const std::optional<uint32_t> word = PlainWord();
  const bool leftAlone = LeavesBandAlone(word);
  if (word) {
    uint64_t steps = 0;
    const DLPixmapPlane plane = planes_[0].plane;
    const auto store = [&](int32_t y, int rows, DLRun run, DLBitRow mask) {
      if (mask) {
        steps += cost::PaintedRun(run.length(), Bits);
        return DLWordRow<Bits>::Fill(RowOf(plane, y), run, *word, mask);
      }
      steps += cost::StoredRows(rows, run.length(), Bits);
      // Spans and the rows of trapezoids come one by one.
      if (rows == 1) return DLWordRow<Bits>::Fill(RowOf(plane, y), run, *word);
      DLWordRow<Bits>::FillRows(RowOf(plane, y), plane.rowBytes / 4, rows, run, *word);
    };
    leftAlone ? forEachLeft(store) : forEachRun(store);
    pool().work().Charge(steps);
  } else {
    forEachRun([this](int32_t y, int rows, DLRun run, DLBitRow mask) {
      for (int row = 0; row < rows; ++row) FillRun(y + row, run, mask);
    });
  }
}

// A span is stored whole where it is the plain store of a word: the cells of the reach that it meets are its own, and
// it covers none of them whole, so it has none that the reach could spare it.
template <int Bits>
DLStatus DLRenderBand<Bits>::DLFillSpan(int32_t y, int32_t x0, int32_t x1) {
  const std::optional<uint32_t> word = plan_.paintsFills ? PlainWord() : std::nullopt;
  if (!word || y < clipBox_.y0 || y > clipBox_.y1) return DLFillRect({x0, y, x1, y});
  const int32_t from = std::max(x0, clipBox_.x0);
  const int32_t to = std::min(x1, clipBox_.x1);
  if (from > to) return DLStatus::kOk;
  // An erase of the same colour left the cells that later marks cover to the span.
  if (LeavesBandAlone(word)) return DLFillRect({x0, y, x1, y});
  const DLRun run = RunOf(from, to);
  pool().work().Charge(cost::StoredRun(run.length(), Bits));
  DLWordRow<Bits>::Fill(RowOf(planes_[0].plane, y), run, *word);
  return DLStatus::kOk;
}

template <int Bits>
DLStatus DLRenderBand<Bits>::DLFillRect(const PixelBox& box) {
  const PixelBox area = box.Intersect(clipBox_);
  if (!plan_.paintsFills || area.empty()) return DLStatus::kOk;
  const auto runsOf = [&](auto fill) {
    return [&, fill](const PixelBox& part) { fill(part.y0, part.height(), RunOf(part.x0, part.x1), DLBitRow{}); };
  };
  // An erase of the same colour left to the rectangle the cells that it covers. Pages are painted white more than once.
  FillRuns([&](auto fill) { ForEachFilled(area, runsOf(fill)); },
           [&](auto fill) {
             if (unerasedFilled_.Contains(area)) return;
             ForEachUnerased(area, runsOf(fill));
             if (area.Contains(unerasedFilled_)) unerasedFilled_ = area;
           });
  return DLStatus::kOk;
}

// The plain store is what thousands of trapezoids come to, so the loops of the others stay out of its way.
template <int Bits>
DLStatus DLRenderBand<Bits>::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  if (!plan_.paintsFills || clipBox_.empty()) return DLStatus::kOk;
  const std::optional<uint32_t> word = PlainWord();
  if (!word) {
    FillTrapezoidRuns(trapezoid);
  } else if (!LeavesBandAlone(word)) {
    StoreTrapezoid(trapezoid, *word);
  }
  return DLStatus::kOk;
}

template <int Bits>
void DLRenderBand<Bits>::FillTrapezoidRuns(const DLTrapezoid& trapezoid) {
  FillRuns([&](auto fill) {
    trapezoid.ForEachSpan(clipBox_, [&](int32_t y, int32_t x0, int32_t x1) { fill(y, 1, RunOf(x0, x1), DLBitRow{}); });
  });
}

namespace {

// How the bounds of a trapezoid's rows are found.
enum class RowBounds {
  kCut,    // both edges stepped, and each row cut to the clip
  kUncut,  // both edges stepped, every row within the clip
  kStrip,  // within the clip and between parallel edges: the left edge stepped, every row of one length
};

// How the words of each row are stored.
enum class RowWords {
  kAny,   // a run of any length
  kFew,   // a few words, with no loop and no call
  kPair,  // within a word and the next, as one pair of words
};

// What the rows of one trapezoid's plain store share, in band columns.
struct TrapezoidStore {
  uint32_t* row;  // the first row's words
  ptrdiff_t rowWords;
  int64_t origin;  // the band's first column
  int64_t first;   // the clip's first and last columns
  int64_t last;
  int64_t length;     // of every row between parallel edges
  uint64_t pairMask;  // of such a row, when its words are a pair
  RowBounds bounds;
  RowWords words;
};

// The words of a row that is stored by a loop of its own: a row within a word and the next, where that next word is
// in the row, is a pair; one whose reach lies within a few words is few. The rows of a strip are as narrow as one of
// its length is wherever it starts in a word; those of other trapezoids, as the columns that all their rows lie in.
template <int Bits>
RowWords WordsOf(const TrapezoidStore& store, int64_t leftmost, int64_t rightmost) {
  using Row = DLWordRow<Bits>;
  const bool strip = store.bounds == RowBounds::kStrip;
  const bool nextInRow = Row::WordOf(static_cast<int>(rightmost)) + 1 < store.rowWords;
  const int64_t span = strip ? store.length : rightmost - leftmost + 1;
  if (store.bounds != RowBounds::kCut && Row::FitsPair(span) && nextInRow) return RowWords::kPair;
  const DLRun reached =
      strip
          ? DLRun{Row::kPixelsPerWord - 1, static_cast<int>(Row::kPixelsPerWord - 1 + store.length - 1)}
          : DLRun{static_cast<int>(std::max(leftmost, store.first)), static_cast<int>(std::min(rightmost, store.last))};
  static_assert(3 * 32 < cost::kShortRunBits);  // A narrow run lies within three words, a pair within two.
  return reached.x0 > reached.x1 || Row::IsNarrow(reached) ? RowWords::kFew : RowWords::kAny;
}

// The store of the rows of `part`, whose first row's words are `row`, under the clip, with the band's first column at
// `origin`; nothing when they are the empty rows of a strip.
template <int Bits>
std::optional<TrapezoidStore> PlanStore(const DLTrapezoid& part, const PixelBox& clip, int64_t origin, uint32_t* row,
                                        ptrdiff_t rowWords) {
  TrapezoidStore store{
      .row = row, .rowWords = rowWords, .origin = origin, .first = clip.x0 - origin, .last = clip.x1 - origin};
  // An edge moves by its delta, or by one more where it steps, so its extremes lie on the first and the last row.
  const int64_t rest = int64_t{part.rows} - 1;
  const int64_t leftmost = part.xl - origin + std::min<int64_t>(rest * part.dxl, 0);
  const int64_t rightmost =
      part.xr - origin + std::max<int64_t>(rest * (int64_t{part.dxr} + (part.rightSteps ? 1 : 0)), 0);
  const bool inside = leftmost >= store.first && rightmost <= store.last;
  store.bounds = !inside ? RowBounds::kCut : part.HasParallelEdges() ? RowBounds::kStrip : RowBounds::kUncut;
  store.length = int64_t{part.xr} - part.xl + 1;
  if (store.bounds == RowBounds::kStrip && store.length < 1) return std::nullopt;
  store.words = WordsOf<Bits>(store, leftmost, rightmost);
  const bool pairedStrip = store.bounds == RowBounds::kStrip && store.words == RowWords::kPair;
  store.pairMask = pairedStrip ? DLWordRow<Bits>::PairMask(static_cast<int>(store.length)) : 0;
  return store;
}

// Stores one row and returns its charge; the rows of a strip, all of one length, are charged together.
template <int Bits, RowBounds Bounds, RowWords Words>
[[gnu::always_inline]] inline uint64_t StoreRow(uint32_t* row, DLRun run, const TrapezoidStore& store, uint32_t word) {
  using Row = DLWordRow<Bits>;
  constexpr bool kStrip = Bounds == RowBounds::kStrip;
  if constexpr (Words == RowWords::kPair) {
    Row::FillPair(row, run.x0, kStrip ? store.pairMask : Row::PairMask(run.length()), word);
    return kStrip ? 0 : cost::StoredRun<cost::RunBits::kFewerThanShort>(run.length(), Bits);
  } else if constexpr (Words == RowWords::kFew) {
    // A strip of single pixels, as a gradient's steps across the rows are, is a store a row.
    if (Bits == 32 && kStrip && store.length == 1) {
      row[run.x0] = word;
    } else {
      Row::FillNarrow(row, run, word);
    }
    return kStrip ? 0 : cost::StoredRun<cost::RunBits::kFewerThanShort>(run.length(), Bits);
  } else {
    Row::FillAny(row, run, word);
    return kStrip ? 0 : cost::StoredRun(run.length(), Bits);
  }
}

// Stores the rows and returns their charge. Everything stays in locals, where no store into the plane can change it.
template <int Bits, RowBounds Bounds, RowWords Words>
[[gnu::always_inline]] inline uint64_t StoreRows(const DLTrapezoid& part, const TrapezoidStore& store, uint32_t word) {
  constexpr bool kStrip = Bounds == RowBounds::kStrip;
  uint32_t* row = store.row;
  uint64_t steps = 0;
  part.ForEachRow<kStrip ? DLTrapezoid::Edges::kParallel : DLTrapezoid::Edges::kBoth>(
      store.origin, [&](int64_t left, int64_t right) {
        int64_t x0 = left;
        int64_t x1 = right;
        if constexpr (Bounds == RowBounds::kCut) {
          x0 = std::max(x0, store.first);
          x1 = std::min(x1, store.last);
        }
        if (kStrip || x0 <= x1) {
          steps += StoreRow<Bits, Bounds, Words>(row, {static_cast<int>(x0), static_cast<int>(x1)}, store, word);
        }
        row += store.rowWords;
      });
  if constexpr (kStrip) steps = cost::StoredRows(part.rows, static_cast<uint64_t>(store.length), Bits);
  return steps;
}

// No row that is cut to the clip, nor one of 32-bit pixels, is stored as a pair.
template <int Bits, RowBounds Bounds>
uint64_t StoreRowsByWords(const DLTrapezoid& part, const TrapezoidStore& store, uint32_t word) {
  if constexpr (Bits < 32 && Bounds != RowBounds::kCut) {
    if (store.words == RowWords::kPair) return StoreRows<Bits, Bounds, RowWords::kPair>(part, store, word);
  }
  if (store.words == RowWords::kFew) return StoreRows<Bits, Bounds, RowWords::kFew>(part, store, word);
  return StoreRows<Bits, Bounds, RowWords::kAny>(part, store, word);
}

// The loop that the store's bounds and words ask for.
template <int Bits>
uint64_t StoreRowsByBounds(const DLTrapezoid& part, const TrapezoidStore& store, uint32_t word) {
  switch (store.bounds) {
    case RowBounds::kStrip: return StoreRowsByWords<Bits, RowBounds::kStrip>(part, store, word);
    case RowBounds::kUncut: return StoreRowsByWords<Bits, RowBounds::kUncut>(part, store, word);
    case RowBounds::kCut: break;
  }
  return StoreRowsByWords<Bits, RowBounds::kCut>(part, store, word);
}

}  // namespace

// The plain store of a trapezoid's rows. A gradient is thousands of trapezoids of a few rows of a few pixels each, so
// the row is what costs: its edges are stepped, cut to the clip and stored in band columns. A trapezoid whose rows all
// lie within a few words is stored by a loop that has only the stores of so few; those of a word and the next, as the
// pieces of a ring are, are each stored as one pair of words. Within the clip no row is cut, and the strips between
// parallel edges, most of a gradient, have rows of one length: only their left edge is stepped. The same pixels and
// charge as storing its spans one by one.
template <int Bits>
void DLRenderBand<Bits>::StoreTrapezoid(const DLTrapezoid& trapezoid, uint32_t word) {
  const PixelBox clip = clipBox_;
  const DLTrapezoid part =
      trapezoid.y >= clip.y0 && trapezoid.lastRow() <= clip.y1 ? trapezoid : trapezoid.Slice(clip.y0, clip.y1);
  if (part.rows < 1) return;
  const DLPixmapPlane& plane = planes_[0].plane;
  const std::optional<TrapezoidStore> store =
      PlanStore<Bits>(part, clip, band_.x0, RowOf(plane, part.y), plane.rowBytes / 4);
  if (store) pool().work().Charge(StoreRowsByBounds<Bits>(part, *store, word));
}

template <int Bits>
DLStatus DLRenderBand<Bits>::DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) {
  const PixelBox area = mask->BoxAt(x, y).Intersect(clipBox_);
  if (!plan_.paintsMasks || area.empty()) return DLStatus::kOk;
  if (plan_.masksAreBoxes) return DLFillRect(area);
  if (const std::optional<uint32_t> word = PlainWord()) {
    if (const DLMaskSpans spans = mask->Spans(pool()); spans.spans) {
      if (!LeavesBandAlone(word)) FillSpans(*mask, spans, x, y, area, *word);
      return DLStatus::kOk;
    }
  }

  PoolBuffer<uint32_t> produced;
  const uint32_t* bits = nullptr;
  RETURN_IF_FAILED(mask->GetBits(pool(), produced, bits));
  const size_t rowWords = mask->rowWords();
  const DLRun run = RunOf(area.x0, area.x1);
  const int offset = (area.x0 - x) - run.x0;
  FillRuns([&](auto fill) {
    ForEachRow(area, [&](int32_t row) { fill(row, 1, run, DLBitRow{bits + (row - y) * rowWords, offset}); });
  });
  return DLStatus::kOk;
}

// The plain store of a mask's rows from its stretches: a mask is clipped by the band's columns at most, so each
// stretch is cut to the visible run and stored. The same pixels as storing under the bits as a gate, and the same
// charge. The rows' stretches lie one after another, so a single pointer walks them all and a row's end is the next
// row's start; a glyph mostly lies within the band's columns, and then its stretches are stored uncut, or in a plane
// of 2-bit pixels its doubled rows are merged a word at a time.
template <int Bits>
void DLRenderBand<Bits>::FillSpans(const DLMask& mask, const DLMaskSpans& spans, int32_t x, int32_t y,
                                   const PixelBox& area, uint32_t word) {
  const DLPixmapPlane& plane = planes_[0].plane;
  const DLRun run = RunOf(area.x0, area.x1);
  // The visible columns of the mask, and what takes one of them to a band column; neither can overflow.
  const int first = area.x0 - x;
  const int last = area.x1 - x;
  const int shift = run.x0 - first;
  const int rows = area.height();
  const ptrdiff_t rowWords = plane.rowBytes / 4;
  const auto store = [&](auto cut) {
    uint32_t* words = RowOf(plane, area.y0);
    const uint32_t* start = spans.starts + (area.y0 - y);
    const DLMaskSpan* span = spans.spans + *start;
    for (int row = 0; row < rows; ++row, words += rowWords) {
      for (const DLMaskSpan* const end = spans.spans + *++start; span != end; ++span) {
        int x0 = span->x0;
        int x1 = span->x1;
        if constexpr (cut == StretchCut::kToColumns) {
          x0 = std::max(x0, first);
          x1 = std::min(x1, last);
          if (x0 > x1) continue;
        }
        DLWordRow<Bits>::Fill(words, {x0 + shift, x1 + shift}, word);
      }
    }
  };
  const bool whole = first == 0 && last == mask.width - 1;
  if (const uint32_t* doubled = Bits == 2 && whole ? mask.DoubledRows(pool()) : nullptr) {
    const size_t doubledWords = mask.doubledRowWords();
    StoreDoubledRows(RowOf(plane, area.y0), rowWords, rows, run, doubled + (area.y0 - y) * doubledWords, doubledWords,
                     word);
  } else if (whole) {
    store(kStretchCut<StretchCut::kNone>);
  } else {
    store(kStretchCut<StretchCut::kToColumns>);
  }
  pool().work().Charge(cost::PaintedRows(rows, run.length(), Bits));
}

template class DLRenderBand<1>;
template class DLRenderBand<2>;
template class DLRenderBand<4>;
template class DLRenderBand<8>;
template class DLRenderBand<32>;

}  // namespace inkcount
