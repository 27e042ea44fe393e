/*
 * Plays a run of random state changes and marks into a renderer, using nothing but the options and
 * a generator seeded from them. Play sets up the paint and the paper, then Steps picks one action
 * after another and calls itself again through Clipped and Grouped. The choices must not depend on
 * how a target answers, short of a failure, or two targets would get different drawings from one
 * seed. Drawing goes through target_, which changes at both ends of a group, so it has to be read
 * anew after each step. The first failed call ends the scene.
 */
#include "tests/dl/page/scene.h"

#include <algorithm>
#include <random>
#include <vector>

#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/recorder.h"

namespace inkcount {
namespace {

class Scene {
 public:
  // The pool is taken once from the first target and serves the whole scene, also while a group
  // has put another renderer in target_.
  Scene(const SceneOptions& options, DLRenderer& target)
      : options_(options), random_(options.seed), target_(&target), pool_(target.pool()) {}

  DLStatus Play() {
    RETURN_IF_FAILED(target_->DLSetPaintMode(DLPaintMode::kCovering));
    RETURN_IF_FAILED(target_->DLSetColorSpace(options_.blendSpace));
    if (BitsPerComponent(options_.format) < 8 && OneIn(2)) RETURN_IF_FAILED(SetScreens());
    RETURN_IF_FAILED(target_->DLSetColor(Color()));
    RETURN_IF_FAILED(target_->DLErase());
    return Steps(options_.steps, PixelBox::FromSize(0, 0, options_.width, options_.height), 0);
  }

 private:
  bool blends() const { return options_.blendSpace != nullptr; }
  // Both ends are included: Between(-2, 1) takes the remainder by 4, which is 0 to 3, and adds -2.
  // The upper end must not be below the lower, since the divisor could then be 0.
  int Between(int low, int high) { return low + static_cast<int>(random_() % (high - low + 1)); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  // Mostly 0 or 255, where the shortcuts are.
  uint8_t Level() { return static_cast<uint8_t>(OneIn(2) ? 255 * Between(0, 1) : Between(0, 255)); }

  DLColor Color() {
    DLColor color{};
    const bool gray = OneIn(3);
    // A gray colour draws one level and repeats it. Components beyond the format's count stay 0.
    for (int c = 0; c < ComponentCount(options_.format); ++c) color[c] = gray && c > 0 ? color[0] : Level();
    return color;
  }

  // A box is never empty, but it may begin 10 pixels before the page or just past its last column
  // or row, so some marks are cut and some miss the page.
  PixelBox Box(int maxSize = 45) {
    return PixelBox::FromSize(Between(-10, options_.width), Between(-10, options_.height), Between(1, maxSize),
                              Between(1, maxSize));
  }

  void Randomize(uint8_t* bytes, size_t count) {
    std::generate_n(bytes, count, [&] { return static_cast<uint8_t>(random_()); });
  }

  DLStatus Steps(int count, const PixelBox& clip, int depth) {
    for (int i = 0; i < count; ++i) {
      const int choice = Between(0, 19);
      // Choices 0 and 1 nest, up to four levels deep, which keeps far below the 31 groups that a
      // page takes. At the fourth level they fall through to a state change, as 2 to 8 do. The
      // other 11 of 20 are marks.
      if (choice < 2 && depth < 4) {
        RETURN_IF_FAILED(choice == 0 ? Clipped(clip, depth + 1) : Grouped(clip, depth + 1));
      } else {
        RETURN_IF_FAILED(choice < 9 ? ChangeState() : Mark());
      }
    }
    return DLStatus::kOk;
  }

  DLStatus Clipped(const PixelBox& outer, int depth) {
    const PixelBox box = Box(90);
    // A page answers kEmptyClip to a clip that leaves nothing, so such a box is dropped before it
    // is pushed. Steps gets the intersection, which lets deeper levels test against all the clips
    // around them.
    if (box.Intersect(outer).empty()) return DLStatus::kOk;
    Ref<DLClip> clip = OneIn(2) ? DLClipCreateMasked(pool_, box) : DLClipCreate(pool_, box);
    if (!clip) return DLStatus::kOutOfMemory;
    if (clip->hasMask()) Randomize(clip->maskPixmap().plane[0].data, clip->maskPixmap().plane[0].size());
    RETURN_IF_FAILED(target_->DLPushClip(clip));
    RETURN_IF_FAILED(Steps(Between(0, 8), box.Intersect(outer), depth));
    return target_->DLPopClip();
  }

  // Sets the paint on both sides of each end, as the interpreter does.
  DLStatus Grouped(const PixelBox& clip, int depth) {
    // Whatever DLBeginGroup returns is the target until DLEndGroup gives the next one. A null ends
    // the scene at once, before target_ is used again.
    if (!(target_ = target_->DLBeginGroup({options_.blendSpace, OneIn(5), !OneIn(3), PixelBox::Unbounded()}))) {
      return DLStatus::kOutOfMemory;
    }
    RETURN_IF_FAILED(target_->DLSetColor(Color()));
    RETURN_IF_FAILED(Steps(Between(0, 8), clip, depth));
    if (!(target_ = target_->DLEndGroup())) return DLStatus::kOutOfMemory;
    return target_->DLSetColor(Color());
  }

  DLStatus ChangeState() {
    switch (Between(0, 11)) {
      case 0: return OneIn(2) ? SetPattern() : SetShading();
      case 1:
        // Without transforms, or on the other side of the coin, this goes on to set a bare object
        // tag.
        if (options_.transforms && OneIn(2)) return SetTransform();
        [[fallthrough]];
      case 2: return target_->DLSetObjectTag(static_cast<DLObjectKind>(Between(1, 5)), 0);
      case 3:
      case 4:
      case 5: return blends() ? ChangeCompositing() : ChangeCode();
      default: return target_->DLSetColor(Color());
    }
  }

  DLStatus ChangeCode() {
    switch (Between(0, 9)) {
      case 0: return target_->DLSetROP(static_cast<uint8_t>(Between(0, 255)));
      case 1: return target_->DLSetPaintMode(static_cast<DLPaintMode>(Between(0, 4)));
      case 2: return OneIn(4) ? target_->DLErase() : target_->DLSetColorKeep(Color());
      case 3: return BitsPerComponent(options_.format) < 8 ? SetScreens() : DLStatus::kOk;
      // Six of ten choices end here and restore plain painting, so that odd codes and modes do not
      // last long.
      default: RETURN_IF_FAILED(target_->DLSetPaintMode(DLPaintMode::kCovering)); return target_->DLSetROP(kRopPaint);
    }
  }

  DLStatus ChangeCompositing() {
    const int choice = Between(0, 9);
    if (choice == 0) return target_->DLSetBlendMode(OneIn(3) ? DLBlendMode::kMultiply : DLBlendMode::kNormal);
    if (choice < 3) return target_->DLSetAlpha(Level());
    // Choices 4 to 9, and 3 in a scene without soft masks, go back to opaque with no mask. The
    // blend mode is left as it is.
    if (choice > 3 || !options_.softMasks) {
      RETURN_IF_FAILED(target_->DLSetSoftMask({}, kDLOpaque));
      return target_->DLSetAlpha(kDLOpaque);
    }
    const PixelBox box = Box(90);
    DLOwnedPixmap alpha;
    RETURN_IF_FAILED(DLAlphaPixmapCreate(box.width(), box.height(), pool_, alpha));
    std::generate_n(alpha.plane[0].data, alpha.plane[0].size(), [&] { return Level(); });
    const Ref<DLImage> mask = DLImageFromPixmap(std::move(alpha), box.x0, box.y0, pool_);
    return mask ? target_->DLSetSoftMask(DLSoftMaskListOf(mask), 255 * Between(0, 1)) : DLStatus::kOutOfMemory;
  }

  DLStatus SetScreens() {
    DLScreenSet screens{ComponentCount(options_.format)};
    for (int i = 0; i < screens.count; ++i) {
      std::array<uint8_t, 15> thresholds;
      Randomize(thresholds.data(), thresholds.size());
      if (!(screens.screen[i] = DLScreenCreate(pool_, {5, 3, 0, thresholds}))) return DLStatus::kOutOfMemory;
    }
    RETURN_IF_FAILED(target_->DLSetScreens(screens));
    return target_->DLSetColor(Color());
  }

  // The paint follows, as it does screens: a renderer that gets new screens paints its colour again, in place of a
  // pattern, where a page keeps the pattern.
  DLStatus SetTransform() {
    const DLObjectKind kinds[] = {DLObjectKind::kText, DLObjectKind::kGraphics, DLObjectKind::kImage};
    RETURN_IF_FAILED(target_->DLSetColorTransform((*options_.transforms)[ToNumber(kinds[Between(0, 2)])]));
    return target_->DLSetColor(Color());
  }

  DLStatus SetShading() {
    DLShading shading{.x = Between(0, options_.width), .y = Between(0, options_.height), .color = Color()};
    for (int c = 0; c < ComponentCount(options_.format); ++c) {
      shading.dx[c] = Between(-0x30000, 0x30000);
      shading.dy[c] = Between(-0x30000, 0x30000);
    }
    return target_->DLSetShading(shading);
  }

  DLStatus SetPattern() {
    DLContext& context = target_->context();
    const int width = Between(1, 12);
    Ref<DLPatternCell> cell = MakeRef<DLPatternCell>(pool_, width, Between(1, 12));
    if (!cell || !(cell->list = DLBuildCreate(context, options_.format))) return DLStatus::kOutOfMemory;
    const Ref<DLRenderer> drawing = DLPatternCreate(context, options_.format, cell);
    if (!drawing) return DLStatus::kOutOfMemory;
    for (int i = 0; i < 2; ++i) {
      RETURN_IF_FAILED(drawing->DLSetColor(Color()));
      RETURN_IF_FAILED(drawing->DLFillRect(Box(6)));
    }
    const int x = Between(-20, 20);
    RETURN_IF_FAILED(target_->DLSetPatternOrigin(x, Between(-20, 20)));
    return target_->DLSetPattern(std::move(cell));
  }

  DLStatus Mark() {
    const PixelBox box = Box();
    switch (Between(0, 6)) {
      case 0: return target_->DLFillSpan(box.y0, box.x0, box.x1);
      case 1: return target_->DLFillRect(box);
      case 2:
        return FillTrapezoid({box.y0, box.x0, box.x1, box.height(), Between(-2, 1), Between(-2, 1)}, OneIn(2),
                             OneIn(2));
      case 3: return FillMask(box);
      case 4: return DrawImage(box);
      default: return OneIn(6) ? Strips(box) : target_->DLFillRect(Box(8));
    }
  }

  // The streams have not a byte to spare, so that the sanitizers see any read beyond them.
  DLStatus FillTrapezoid(DLTrapezoid trapezoid, bool stepsLeft, bool stepsRight) {
    std::vector<uint8_t> left(trapezoid.stepBytes());
    std::vector<uint8_t> right(trapezoid.stepBytes());
    for (std::vector<uint8_t>* steps : {&left, &right}) {
      Randomize(steps->data(), steps->size());
      // Clears the low y & 7 bits of the first byte: for y = 3 the mask is 0xF8, and for y = -10
      // it is 0xC0, as -10 & 7 is 6.
      if (!steps->empty()) steps->front() &= 0xFF << (trapezoid.y & 7);
    }
    // Both vectors are gone when this returns, so a target that draws later cannot go on reading
    // them.
    trapezoid.leftSteps = stepsLeft ? left.data() : nullptr;
    trapezoid.rightSteps = stepsRight ? right.data() : nullptr;
    return target_->DLFillTrapezoid(trapezoid);
  }

  // Marks of the page's height over one another, which is what the merge tests look for.
  DLStatus Strips(const PixelBox& box) {
    const int form = Between(0, 2);
    for (int i = 0; i < 4; ++i) {
      if (OneIn(2)) RETURN_IF_FAILED(ChangeState());
      const int shift = Between(-12, 12);
      const int delta = Between(-1, 0);
      const int rows = options_.height;
      // From row -1 to one row past the last, so the rectangle covers the page's full height and
      // is cut at both ends.
      RETURN_IF_FAILED(form == 0   ? target_->DLFillRect({box.x0, -1, box.x1, rows})
                       : form == 1 ? FillTrapezoid({0, box.x0 + shift, box.x1, rows, delta, 0}, true, false)
                                   : FillTrapezoid({0, box.x0, box.x1 + shift, rows, 0, delta}, false, true));
    }
    return DLStatus::kOk;
  }

  DLStatus FillMask(const PixelBox& box) {
    Ref<DLMask> mask = DLMaskCreate(pool_, box.width(), box.height());
    if (!mask) return DLStatus::kOutOfMemory;
    Randomize(reinterpret_cast<uint8_t*>(mask->data), mask->size());
    return target_->DLFillMask(std::move(mask), box.x0, box.y0);
  }

  DLStatus DrawImage(const PixelBox& box) {
    Ref<DLImage> image = MakeRef<DLImage>(pool_);
    if (!image) return DLStatus::kOutOfMemory;
    image->quarterTurns = Between(0, 3);
    // An odd number of turns swaps the sides. For a box 40 wide and 10 high the picture is then at
    // most 10 wide and 40 high, so it is never larger than its place on the page.
    const bool sideways = image->quarterTurns & 1;
    const int width = Between(1, sideways ? box.height() : box.width());
    const int height = Between(1, sideways ? box.width() : box.height());

    DLOwnedPixmap& pixmap = image->pixmap;
    pixmap.SetBox(box);
    DLCellFormatQuery deep{ColorFormat::kNone};
    RETURN_IF_FAILED(DLQueryFormat(options_.format, deep));
    pixmap.colorFormat = blends() && OneIn(2) ? ColorFormat::kRGB8i24 : deep.value;
    RETURN_IF_FAILED(DLPixmapInitPlanes(pixmap, width, height, DLRowBytes(pixmap.colorFormat, width)));
    const bool hasAlpha = blends() && OneIn(2);
    if (hasAlpha) {
      pixmap.AddPlane({width, height, width, DLPlaneId::kAlpha});
    } else if (OneIn(2)) {
      // The bit mask has the size of the box on the page, whereas the alpha plane above has that
      // of the picture.
      pixmap.AddPlane(DLBitPlane(DLPlaneId::kMask, box.width(), box.height()));
    }
    RETURN_IF_FAILED(pixmap.Allocate(pool_));
    for (const DLPixmapPlane& plane : pixmap.planes()) Randomize(plane.data, plane.size());
    // Form 0 makes the alpha all clear, 1 all opaque and 2 a mix of both extremes. Form 3 keeps
    // the random bytes.
    if (const int form = Between(0, 3); hasAlpha && form < 3) {
      const DLPixmapPlane& alpha = pixmap.planes().back();
      std::generate_n(alpha.data, alpha.size(), [&] { return 255 * (form < 2 ? form : Between(0, 1)); });
    }

    // The image needs the copy code, so the scene's own code is kept and put back for the marks
    // that follow.
    const uint8_t code = target_->rop();
    RETURN_IF_FAILED(target_->DLSetROP(kRopCopySource));
    RETURN_IF_FAILED(target_->DLDrawImage(std::move(image)));
    return target_->DLSetROP(code);
  }

  const SceneOptions& options_;
  std::mt19937 random_;
  DLRenderer* target_;
  PMPool& pool_;
};

}  // namespace

// A new Scene starts the generator from the seed again, so each call with the same options repeats
// the same drawing.
DLStatus PlayScene(const SceneOptions& options, DLRenderer& target) { return Scene(options, target).Play(); }

}  // namespace inkcount
