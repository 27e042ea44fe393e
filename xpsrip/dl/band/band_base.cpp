// The band renderer's planes and clip, erasing, and the ways to read a band.
#include "xpsrip/dl/band/band_base.h"

#include <algorithm>
#include <utility>

#include "xpsrip/dl/band/word_row.h"

namespace inkcount {
namespace {

// Leaves room to round a row up to whole words and to count its bits in an int.
constexpr int32_t kMaxWidth = 1 << 25;
constexpr int32_t kMaxColumn = INT32_MAX - 64;

// Rows are read and written as 32-bit words, hence the multiples of 4. A plane may be wider or
// taller than the band, and an empty band accepts even one without data.
bool Holds(const DLPixmapPlane& plane, ColorFormat format, const PixelBox& band) {
  return band.empty() || (plane.data && reinterpret_cast<uintptr_t>(plane.data) % 4 == 0 && plane.rowBytes % 4 == 0 &&
                          plane.rowBytes >= DLRowBytes(format, band.width()) && plane.height >= band.height());
}

// The bits of a row's last word that belong to pixels.
uint32_t LastWordMask(int bits, int32_t width) {
  // Five 2-bit pixels use 10 bits: unused is 22 and the mask 0xFFC00000, since narrow pixels fill
  // a word from its high end. Five 8-bit pixels use 40 bits: unused is 24 and the mask 0xFF, the
  // lowest byte. A full last word has 0 unused bits and is kept whole.
  const int unused = -(width * bits) & 31;
  return bits < 8 ? ~0u << unused : ~0u >> unused;
}

}  // namespace

DLRenderBandBase::DLRenderBandBase(DLContext& context, const DLBandFormat& format)
    : DLRenderer(context, format.kind, format.colorFormat), format_(format), planes_(context.pool) {}

bool DLRenderBandBase::Attach(const DLPixmap& pixmap) {
  band_ = clipBox_ = pixmap.box();
  if (band_.width() > kMaxWidth || band_.x1 > kMaxColumn) return false;

  const size_t width = band_.width();
  const size_t rowWords = DLRowBytes(colorFormat(), band_.width()) / 4 + 1;
  const size_t bitWords = width / 32 + 1;
  // One byte per column, so the 32 columns of a bit word take 8 words. A width of 100 gives 4 bit
  // words and 32 value words, and clearedWords is 3 * 4 + 2 * 32 = 76.
  const size_t valueWords = bitWords * 8;
  const size_t clearedWords = 3 * bitWords + 2 * valueWords;
  if (!scratchWords_.Allocate(pool(), clearedWords + width + (2 + pixmap.planeCount) * rowWords)) return false;

  uint32_t* next = scratchWords_.data();
  const auto take = [&next](size_t words) { return std::exchange(next, next + words); };
  // Clears the first five buffers taken below, so those have to stay ahead of the others and agree
  // with clearedWords.
  std::fill_n(next, clearedWords, 0u);
  scratch_.gateBits = take(bitWords);
  scratch_.maskBits = take(bitWords);
  scratch_.sampleBits = take(bitWords);
  scratch_.colorValues = reinterpret_cast<uint8_t*>(take(valueWords));
  scratch_.sampleValues = reinterpret_cast<uint8_t*>(take(valueWords));
  scratch_.sampleOffsets = reinterpret_cast<int32_t*>(take(width));
  scratch_.source = take(rowWords);
  scratch_.mask = take(rowWords);
  return AttachPlanes(pixmap, next, rowWords) && !Failed(ApplyColor());
}

bool DLRenderBandBase::AttachPlanes(const DLPixmap& pixmap, uint32_t* colorRows, size_t rowWords) {
  if (!planes_.Reserve(pixmap.planeCount)) return false;
  for (const DLPixmapPlane& plane : pixmap.planes()) {
    const bool isCoverage = plane.id == DLPlaneId::kMask;
    if (!Holds(plane, isCoverage ? ColorFormat::kK1 : colorFormat(), band_)) return false;
    if (isCoverage) {
      coverage_ = plane;
    } else {
      // planes_.size() is the index that this plane is about to get, so each has a colour row of
      // its own, while colorValues is shared. A coverage plane takes no index.
      const DLPlaneColor color(format_.bits(), band_.x0, colorRows + planes_.size() * rowWords, scratch_.colorValues);
      planes_.pushReserved({plane, format_.ColorantOf(plane.id), color});
    }
  }
  return true;
}

// A fill comes down to storing one word only with a single plane and no coverage, clip mask,
// stencil or opaque mask to heed. Even then there is no word where the code and colour give no
// constant result. The answer goes stale when the plan or the colour changes.
void DLRenderBandBase::NotePlainWord() {
  plainPlan_ =
      planes_.size() == 1 && !coverage_ && !plan_.clipMasked && !plan_.stencilled && plan_.maskUse == DLMaskUse::kLimit;
  plainWord_ = plainPlan_ ? ConstantResult(plan_.fillRop, planes_[0].color.solidWord()) : std::nullopt;
}

DLStatus DLRenderBandBase::OnROPChanged() {
  SelectOps();
  return DLStatus::kOk;
}

DLStatus DLRenderBandBase::OnPaintModeChanged() { return OnROPChanged(); }

DLPaintState DLRenderBandBase::paintState() const {
  return {.rop = Rop3(rop()),
          .additive = format_.additive(),
          .paintMode = paintMode(),
          .planeState = planeState_,
          .colorMarks = colorMarks_,
          .clipMask = clip_ && clip_->hasMask(),
          .stencil = stencil_.has_value()};
}

DLStatus DLRenderBandBase::DLPushClip(Ref<DLClip> clip) {
  PushAnyClip(std::move(clip));
  UseClip(clipTop());
  return DLStatus::kOk;
}

DLStatus DLRenderBandBase::DLPopClip() {
  if (clipTop()) setClipTop(clipTop()->parentRef());
  UseClip(clipTop());
  return DLStatus::kOk;
}

// clip_ is a plain pointer into the clip stack, so this has to follow every change of clipTop. A
// null clip opens the whole band.
void DLRenderBandBase::UseClip(const DLClip* clip) {
  clip_ = clip;
  clipBox_ = clip ? band_.Intersect(clip->box()) : band_;
  SelectOps();
}

DLBitRow DLRenderBandBase::CombineGate(int32_t y, DLRun run, DLBitRow mask, DLMaskUse use) {
  // With the band at column 100 and the clip's mask at 96, run column 0 reads bit 4 of the mask's
  // row.
  const DLBitRow clip = plan_.clipMasked ? DLBitRow{clip_->maskRow(y), band_.x0 - clip_->maskX()} : DLBitRow{};
  if (!plan_.stencilled && !mask) return clip;

  if (plan_.stencilled) stencil_->ReadBits(band_.x0 + run.x0, y, run, scratch_.gateBits);
  ForEachChunk(run, [&](DLRun chunk) {
    uint32_t& gate = scratch_.gateBits[chunk.x0 / 32];
    if (!plan_.stencilled) gate = ~0u;
    // With gate 1100 and mask 1010, an opaque mask gives 1101, as its clear pixels pass whatever
    // the stencil says; any other use gives 1000. The clip comes last and limits both.
    if (mask) gate = use == DLMaskUse::kOpaque ? gate | ~mask.Read(chunk) : gate & mask.Read(chunk);
    if (clip) gate &= clip.Read(chunk);
  });
  return {scratch_.gateBits};
}

// Gate may refill the scratch bits, so FillRun calls this after its planes are painted.
void DLRenderBandBase::Cover(int32_t y, DLRun run, DLBitRow mask) {
  DLWordRow<1>::Fill(RowOf(*coverage_, y), run, ~0u, Gate(y, run, mask));
}

// A colour of all zeros or all ones floods the band whatever the clip and the code. Any other paint fills the clip's
// box under the code, through no mask.
DLStatus DLRenderBandBase::DLErase() {
  if (!plan_.erases) return DLStatus::kOk;
  const DLPlaneState state = paintState().planeState;
  if (state != DLPlaneState::kMixed) {
    if (std::exchange(bandState_, state) != state) Flood(state == DLPlaneState::kOnes ? 0xFF : 0);
  } else if (!clipBox_.empty()) {
    bandState_ = DLPlaneState::kMixed;
    ForEachErased(clipBox_, [&](const PixelBox& box) {
      const DLRun run = RunOf(box.x0, box.x1);
      ForEachRow(box, [&](int32_t y) {
        for (DLRenderPlane& plane : planes_) PaintRun(plane, y, run, plan_.fillRop, nullptr, {});
      });
    });
    if (coverage_) {
      const DLRun run = RunOf(clipBox_.x0, clipBox_.x1);
      ForEachRow(clipBox_, [&](int32_t y) { DLWordRow<1>::Fill(RowOf(*coverage_, y), run, 0); });
    }
  }
  return DLStatus::kOk;
}

void DLRenderBandBase::Flood(uint8_t value) {
  unerasedFilled_ = {};
  ForEachErased(band_, [&](const PixelBox& box) {
    // With 2-bit pixels, a box 16 columns in starts 16 * 2 / 8 = 4 bytes on. The division drops a
    // remainder, so a box has to start on a byte boundary.
    const ptrdiff_t offset = ptrdiff_t{box.x0 - band_.x0} * format_.bits() / 8;
    for (const DLRenderPlane& each : planes_) {
      DLPixmapPlane window = each.plane;
      window.data = window.row(box.y0 - band_.y0) + offset;
      DLFloodPlane(window, colorFormat(), box, value);
    }
  });
  if (coverage_) DLFloodPlane(*coverage_, ColorFormat::kK1, band_, 0);
}

DLStatus DLRenderBandBase::DLCopyOut(DLPixmap& pixmap) {
  if (pixmap.box() != band_) return DLStatus::kPixmapMismatch;
  for (DLPixmapPlane& target : pixmap.planes()) {
    // Whole planes are copied, so id, row size and height must all agree. The coverage plane is
    // not among planes_, so asking for it is a mismatch.
    DLRenderPlane* own = std::find_if(planes_.begin(), planes_.end(), [&](const DLRenderPlane& each) {
      return each.plane.id == target.id && each.plane.rowBytes == target.rowBytes && each.plane.height == target.height;
    });
    if (own == planes_.end()) return DLStatus::kPixmapMismatch;

    DLPixmapPlane source = own->plane;
    RETURN_IF_FAILED(DLProducePlane(context(), source, own->produced));
    // A target without memory is handed the source's, uncopied, and is valid only as long as that
    // memory.
    if (!target.data) target.data = source.data;
    if (target.data == source.data) {
      bandState_ = DLPlaneState::kMixed;  // The caller may write to what it shares.
    } else {
      std::copy_n(source.data, target.size(), target.data);
    }
  }
  return DLStatus::kOk;
}

uint32_t DLRenderBandBase::DLHash() {
  const uint32_t words = DLRowBytes(colorFormat(), band_.width()) / 4;
  const uint32_t lastMask = LastWordMask(format_.bits(), band_.width());
  uint32_t hash = 0;
  for (const DLRenderPlane& each : planes_) {
    for (int32_t row = 0; row < band_.height(); ++row) {
      for (uint32_t i = 0; i < words; ++i) {
        const uint32_t word = each.plane.wordRow(row)[i] & (i + 1 == words ? lastMask : ~0u);
        // The word 0xF0, third in page row 3, adds 0xF0 ^ 8 ^ 3 = 0xFB. Blank words add nothing.
        // As a sum ignores order and rows count from the page, the hashes of equally wide bands,
        // one above another, add up to that of the whole, modulo 2^32.
        if (word != 0) hash += word ^ (4 * i) ^ static_cast<uint32_t>(band_.y0 + row);
      }
    }
  }
  return hash;
}

DLStatus DLRenderBandBase::DLQuery(DLQueryRef query) {
  return DLQueryRenderer(colorFormat(), DLColorHandling::kDevice, query);
}

// Counts the planes and the coverage but not the scratch words; any other kind gives 0.
uint64_t DLRenderBandBase::DLGetInfo(DLInfoKind kind) {
  if (kind != DLInfoKind::kMemoryBytes) return 0;
  uint64_t bytes = coverage_ ? coverage_->size() : 0;
  for (const DLRenderPlane& each : planes_) bytes += each.plane.size();
  return bytes;
}

}  // namespace inkcount
