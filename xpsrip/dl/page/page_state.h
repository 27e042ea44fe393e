// The drawing state of a page, as its bands have to catch up with it.
//
// A change is stored once and stamped with a revision, and a band remembers the revision that it has seen. Marking the
// change as pending in every band would cost more than the glyph that follows it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "xpsrip/dl/band/rop3.h"
#include "xpsrip/dl/list_element.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

// What marks are painted with. A colour means what it does in the space and under the transform that were current
// when it was set, so those are part of it.
struct DLPagePaint {
  enum class Kind { kSolid, kShading, kPattern, kColoredPattern };

  Kind kind = Kind::kSolid;
  DLColor color{};
  DLShading shading;
  Ref<DLPatternCell> pattern;
  Ref<DLColorSpace> space;
  Ref<RMData> transform;
};

struct DLSoftMaskPieces final : RefCounted {
  explicit DLSoftMaskPieces(PMPool& pool) : images(pool) {}

  PoolVector<Ref<DLImage>> images;
};

// How marks are composited into their group.
struct DLCompositing {
  uint8_t alpha = kDLOpaque;
  DLAlphaMode alphaMode = DLAlphaMode::kOpacity;
  DLBlendMode blendMode = DLBlendMode::kNormal;
  Ref<DLSoftMaskPieces> softMask;
  uint8_t outsideMask = kDLOpaque;

  // Marks simply replace what lies under them.
  bool Opaque() const { return alpha == kDLOpaque && blendMode == DLBlendMode::kNormal && !softMask; }

  // Beyond this box every mark has alpha 0.
  PixelBox Reach() const {
    if (alpha == 0) return {};
    if (!softMask || outsideMask != 0) return PixelBox::Unbounded();
    PixelBox reach;
    for (const Ref<DLImage>& piece : softMask->images) reach = piece ? reach.Union(piece->pixmap.box()) : reach;
    return reach;
  }
};

// The page itself, at depth 0, or a group that is open on it.
struct DLPageLevel {
  Ref<DLColorSpace> blendSpace;
  bool isolated = true;
  bool knockout = false;
  bool withinKnockout = false;  // This group or one around it is, so that marks of alpha 0 count.
  Ref<DLClip> clip;             // The top clip when the group began.
  PixelBox reach;               // What the page and the groups around it let show of it.
  DLCompositing compositing;
  int32_t firstBand = INT32_MAX;  // The bands that its marks have come to lie within these.
  int32_t lastBand = -1;
};

struct DLPageState {
  // Constant for the life of the page.
  ColorFormat colorFormat = ColorFormat::kRGB8i32;
  int32_t bandHeight = 0;
  bool composites = false;  // The page has a blend space; without one, bands never hear of groups or alpha.

  uint8_t rop = kRopPaint;
  DLPaintMode paintMode = DLPaintMode::kTransparent;
  DLAuxState auxState{};
  Ref<DLClip> clip;
  DLPagePaint paint;
  DLPointElement patternOrigin{};
  Ref<DLColorSpace> space;

  // A transform brings an object kind and, on a screened page, screens. Whichever was set last holds.
  Ref<RMData> transform;
  std::optional<DLObjectTagElement> kindOverTransform;
  DLScreenSet screens;
  bool screensOverTransform = false;

  std::array<DLPageLevel, kDLMaxOpenGroups + 1> levels;
  int depth = 0;

  uint64_t revision = 1;
  uint64_t paintRevision = 1;     // Of the last change to the paint.
  uint64_t otherRevision = 1;     // Of the last change to anything else.
  uint64_t overrideRevision = 0;  // Of the last change to the screens, or to what overrides the transform.

  DLPageLevel& level() { return levels[depth]; }
  const DLPageLevel& level() const { return levels[depth]; }

  void PaintChanged() { paintRevision = ++revision; }
  void OtherChanged() { otherRevision = ++revision; }
  void OverrideChanged() { overrideRevision = otherRevision = ++revision; }

  // The code as it acts on a fill, whose source is 0 throughout.
  uint8_t fillRop() const { return Rop3(rop).WithSource(false).code(); }

  // A fill leaves exactly the solid colour on its pixels, whatever lay there.
  bool FillsReplace() const {
    return paint.kind == DLPagePaint::Kind::kSolid && fillRop() == kRopCopyPaint &&
           paintMode != DLPaintMode::kTransparent && paintMode != DLPaintMode::kOpaqueSource;
  }
};

}  // namespace inkcount
