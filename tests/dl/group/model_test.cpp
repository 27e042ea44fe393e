// Seeded scenes through every group renderer, against a model that takes one pixel at a time and knows no shortcut.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>

#include "tests/dl/group/group_fixture.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/dl/group/blend.h"

namespace inkcount {
namespace {

// Corners are inclusive, so this is 150 pixels wide and 12 high.
constexpr PixelBox kBox{37, 5, 186, 16};  // Wider than two of the compositor's blocks, and not on a word's edge.

template <typename T>
using Field = std::function<T(int x, int y)>;
using BlendFn = std::function<Samples(const Samples& source, const Samples& backdrop)>;

// Coverage of two layers together, on a scale of 255. The division truncates, as in Union(128,
// 128) = 256 - 64 = 192. Results are compared for equality, so the rounding is part of the model.
int Union(int a, int b) { return a + b - a * b / 255; }

// In a non-isolated group the colour includes the backdrop from the start, while alpha and shape
// count just what the group itself has drawn. FinishedPixel relies on this split when it takes the
// backdrop out again.
struct Pixel {
  Samples color;
  int alpha = 0;
  int shape = 0;
};

// What a primitive brings to a pixel. Without colour it takes the current paint.
struct Mark {
  // An empty field differs from 255: without an alpha of its own the mark is also subject to the
  // pattern's alpha, and without a shape it counts as covering the whole pixel.
  std::optional<Samples> color = {};
  std::optional<int> alpha = {};
  std::optional<int> shape = {};
  bool showsBackdrop = false;  // The colour is a non-isolated group's over this pixel, and the alpha its own.
};

struct ModelGroup {
  PixelBox box;
  ModelGroup* parent = nullptr;
  bool isolated = true;
  bool knockout = false;
  // Set for a group whose parent is a knockout group or keeps shape itself. The parent then needs
  // to know where the group painted, apart from how opaquely.
  bool keepsShape = false;
  std::map<std::pair<int, int>, Pixel> pixels = {};

  // From here on the members are the graphics state. A nested group starts with these defaults;
  // PlayGroup hands over the paint and the pattern's alpha alone.
  int alpha = 255;
  bool alphaIsShape = false;
  BlendFn blend = {};
  // An empty function means no soft mask; an empty result means that the pixel lies outside the
  // mask's box, where `outside` applies.
  Field<std::optional<int>> softMask = {};
  int outside = 255;
  std::vector<Field<bool>> clips = {};
  Field<Samples> paint = {};
  Field<int> patternAlpha = {};

  // Reads the parent's pixels in place, which works because nothing draws on the parent while its
  // child is open. An isolated group gets alpha 0 and a colour with no samples at all, so a caller
  // has to look at the alpha before it indexes the colour.
  Pixel Backdrop(int x, int y) const { return isolated ? Pixel{} : parent->pixels.at({x, y}); }

  int Opacity(int level, int x, int y) const {
    const std::optional<int> masked = softMask ? softMask(x, y) : std::nullopt;
    // The order of the truncating divisions differs on purpose of equality. With level 200, alpha
    // 200 and a mask level of 2, the first form gives 156 and then 312 / 255 = 1; the second gives
    // 400 / 255 = 1 and then 200 / 255 = 0.
    return masked ? level * alpha / 255 * *masked / 255 : level * (alpha * outside / 255) / 255;
  }

  // Asks the primitive about each pixel of the group and composites where it answers and all clips
  // agree. `as` is the opacity that arrives and `sh` the shape; groups that track no shape work
  // with a shape of 255.
  void Draw(const Field<std::optional<Mark>>& primitive, int maxSample) {
    const bool tracksShape = knockout || keepsShape;
    for (auto& [at, pixel] : pixels) {
      const int x = at.first, y = at.second;
      const std::optional<Mark> mark = primitive(x, y);
      if (!mark || !std::all_of(clips.begin(), clips.end(), [&](auto& clip) { return clip(x, y); })) continue;
      int as = Opacity(mark->alpha.value_or(255), x, y);
      if (!mark->alpha && patternAlpha) as = as * patternAlpha(x, y) / 255;
      int sh = tracksShape ? mark->shape.value_or(255) : 255;
      // With alpha as shape, the constant alpha and the soft mask reduce the shape as well. A mark
      // without its own alpha takes over `as`, which already holds the pattern's alpha.
      if (tracksShape && alphaIsShape) sh = mark->alpha ? Opacity(sh, x, y) : as;
      // Zero opacity must not be skipped in the same way: in a knockout group, opacity 0 with
      // shape 255 still removes what was painted before.
      if (sh == 0) continue;
      if (mark->showsBackdrop) {
        CompositeGroup(pixel, Backdrop(x, y), *mark->color, *mark->alpha, std::min(as, sh), sh);
      } else {
        Composite(pixel, Backdrop(x, y), mark->color.value_or(paint(x, y)), std::min(as, sh), sh, maxSample);
      }
    }
  }

  // A group's colour c and alpha a over the pixel that was its backdrop: the mean that taking the backdrop out of c
  // and compositing the rest would come to in exact arithmetic.
  static void CompositeGroup(Pixel& p, const Pixel& backdrop, const Samples& c, int64_t a, int64_t as, int64_t sh) {
    // Saved before the alpha is overwritten below, because the weights need the old value.
    const int64_t ap = p.alpha;
    const int64_t b = Union(backdrop.alpha, ap);
    const int64_t groupWeight = as * Union(ap, a) * 255;
    // At as = a = 128 over an opaque pixel both products are equal and the weight is 0: the
    // group's colour already contains that pixel. At a = 255 and as = 128 the weights come to 128
    // parts group and 127 parts pixel.
    int64_t runWeight = std::max<int64_t>(a * (255 - as) * b - as * (255 - a) * ap, 0);
    // With both weights 0 the pixel keeps its colour, and the division below has a divisor.
    if (groupWeight + runWeight == 0) runWeight = 1;
    p.alpha = Union(ap, as);
    p.shape = Union(p.shape, sh);
    for (size_t i = 0; i < c.size(); ++i) {
      p.color[i] = (groupWeight * c[i] + runWeight * p.color[i]) / (groupWeight + runWeight);
    }
  }

  // Averages source, earlier paint and backdrop by their weights. Without knockout, 100 at opacity
  // 51 over an opaque 200 gives (51 * 100 + 204 * 200) / 255 = 180. The sums are 64-bit because
  // 255 * 255 * 65535 no longer fits 32 bits.
  void Composite(Pixel& p, const Pixel& backdrop, const Samples& cs, int64_t as, int64_t sh, int maxSample) const {
    const int64_t a0 = backdrop.alpha;
    // Has to be taken before the next line changes the alpha: it weighs the colour that was there.
    const int64_t ab = Union(a0, p.alpha);
    // In a knockout group a new object replaces earlier paint within its shape, so the old alpha
    // survives in proportion to 255 - sh.
    p.alpha = knockout ? as + p.alpha * (255 - sh) / 255 : Union(p.alpha, as);
    p.shape = Union(p.shape, sh);
    const int64_t divisor = Union(a0, p.alpha) * 255;
    const int64_t weight = knockout ? a0 : ab;
    // Knockout blends with the group's backdrop, otherwise with all that lies below. The test of
    // `weight` also keeps the blend function from reading the backdrop colour of an isolated
    // knockout group, which has no samples.
    const Samples blended = blend && weight ? blend(cs, knockout ? backdrop.color : p.color) : cs;
    for (size_t c = 0; c < cs.size() && divisor; ++c) {
      int64_t sum = as * ((255 - weight) * cs[c] + weight * blended[c]);
      sum += knockout ? (255 - sh) * ab * p.color[c] : (255 - as) * ab * p.color[c];
      // Within the shape, what the opacity leaves open shows the group's backdrop and not the
      // paint that was knocked out.
      if (knockout && a0) sum += (sh - as) * a0 * backdrop.color[c];
      // The truncated alpha can make the divisor too small. In an isolated knockout group with old
      // alpha 2, as = sh = 1 and all samples 255, the new alpha is 1 + 508 / 255 = 2, and 194565 /
      // 510 gives 381, which the limit brings back to 255.
      p.color[c] = std::min<int64_t>(sum / divisor, maxSample);
    }
  }
};

// Wraps a blend function of the renderers for the model's int samples. The model thus shares the
// blend arithmetic with the code it checks, and blend_test.cpp tests that part by hand-worked
// values. A mode without a function gives an empty BlendFn, which Composite treats as no blending.
template <typename Sample, int Channels>
BlendFn BlendOf(DLBlendMode mode, bool subtractive) {
  const DLXBlendFn<Sample> blend = DLXSelectBlend<Sample, Channels>(mode, subtractive);
  if (!blend) return nullptr;
  return [blend](const Samples& source, const Samples& backdrop) {
    const std::vector<Sample> s(source.begin(), source.end()), b(backdrop.begin(), backdrop.end());
    std::array<Sample, Channels> result;
    blend(s.data(), b.data(), result.data());
    return Samples(result.begin(), result.end());
  };
}

struct Variant {
  const char* name;
  ColorFormat format;
  BlendFn (*blendOf)(DLBlendMode, bool);

  // Otherwise the test's name is made of the record's bytes, the padding after the format among them.
  friend void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }
};

// Makes the same random calls on a renderer and on the model.
class Scene {
 public:
  // The seed also picks the kind of group: multiples of 4 knock out and multiples of 3 clear their
  // planes when read. Any 12 seeds in a row contain all four combinations.
  Scene(const Variant& variant, unsigned seed)
      : variant_(variant),
        random_(seed),
        knockout_(seed % 4 == 0),
        top_(context_, variant.format, kBox, knockout_, seed % 3 ? DLXClearing::kAtOnce : DLXClearing::kWhenRead) {}

  void PlayAndCompare() {
    ModelGroup model{kBox, nullptr, true, knockout_};
    Start(model);
    Play(*top_.renderer, model, 0);
    DLPixmap planes;
    Ok(top_->DLCopyOut(planes));  // Complete now, however the group was cleared.
    for (const auto& [at, pixel] : model.pixels) {
      ASSERT_EQ(top_.Alpha(at.first, at.second), pixel.alpha) << at.first << ", " << at.second;
      // A pixel with alpha 0 has no meaningful colour, so the two sides may differ there.
      if (pixel.alpha == 0) continue;
      ASSERT_EQ(top_.Color(at.first, at.second), pixel.color) << at.first << ", " << at.second;
    }
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % n); }
  // All four random numbers are drawn whichever entry is picked. The extremes 0 and 255 and the
  // levels below 4 come up far more often than an even spread would give, which exercises
  // shortcuts and truncation.
  int Level() { return std::array{0, 255, 255, Below(256), Below(256), Below(4)}[Below(6)]; }
  int maxSample() const { return top_.sampleBytes() == 1 ? 255 : 65535; }
  // ASSERT_EQ returns from this function alone, so after a failure the scene plays on. Being a
  // void call, it can stand in a conditional or a return statement.
  static void Ok(DLStatus status) { ASSERT_EQ(status, DLStatus::kOk); }

  Samples Color() {
    Samples color(top_.channels());
    for (int& sample : color) sample = Below(4) ? Below(maxSample() + 1) : maxSample();
    return color;
  }
  PixelBox Box() {
    // Boxes may hang over the edges of kBox or miss it: x0 = 20 with width 12 ends at 31, left of
    // its first column 37, and y may run from 0 to 26 where kBox has 5 to 16.
    return PixelBox::FromSize(20 + Below(90), Below(12), 1 + Below(Below(3) ? 170 : 12), 1 + Below(16));
  }

  // Stretches of equal levels, long and short, as real planes have them.
  std::vector<uint8_t> Levels(size_t count) {
    std::vector<uint8_t> levels;
    while (levels.size() < count) levels.insert(levels.end(), Below(3) ? 1 : 1 + Below(80), Level());
    levels.resize(count);
    return levels;
  }

  // Appends a plane of that many samples to the map; the result reads the one that a pixel of the map shows.
  Field<int> AddLevels(DLOwnedPixmap& map, DLPlaneId id, int width, int height) {
    const std::vector<uint8_t> levels = Levels(width * height);
    const DLPixmapPlane& plane = map.AddPlane({width, height, width, id});
    // The plane has no memory until this call, so the copy must follow it. The caller must have
    // set the map's box beforehand, since the result captures it by value along with the levels.
    Ok(map.Allocate(pool_));
    std::copy(levels.begin(), levels.end(), plane.data);
    return [=, box = map.box()](int x, int y) { return levels[SampleAt(box, width, height, x, y)]; };
  }
  Field<Samples> AddColors(DLOwnedPixmap& map, int width, int height, int pixelBytes) {
    const DLPixmapPlane& plane = map.AddPlane({width, height, width * pixelBytes, DLPlaneId::kRgb});
    Ok(map.Allocate(pool_));
    std::vector<Samples> colors;
    for (int i = 0; i < width * height; ++i) top_.Pack(colors.emplace_back(Color()), plane.data + i * pixelBytes);
    return [=, box = map.box()](int x, int y) { return colors[SampleAt(box, width, height, x, y)]; };
  }
  static int SampleAt(const PixelBox& box, int width, int height, int x, int y) {
    // Finds the nearest sample without leaving the row: with 4 samples over 10 pixels, the pixel
    // at offset 7 reads 28 / 10 = 2. The row is divided out before it is multiplied by `width`;
    // another order would give an index between row starts.
    return (y - box.y0) * height / box.height() * width + (x - box.x0) * width / box.width();
  }

  // Sets random bits in rows of words whose first bit is column x0 of row y0.
  Field<bool> SetBits(uint32_t* words, size_t rowWords, int rows, int x0, int y0) {
    const std::vector<uint8_t> levels = Levels(rowWords * 32 * rows);
    // Each word takes 32 shifts, so its first bit ends up on top and its former contents are
    // pushed out. Bits beyond the primitive's width are random too, and a renderer that painted
    // them would differ from the model.
    for (size_t i = 0; i < levels.size(); ++i) words[i / 32] = words[i / 32] << 1 | (levels[i] > 100);
    return [=](int x, int y) { return levels[(y - y0) * rowWords * 32 + (x - x0)] > 100; };
  }

  // Enters every pixel of the box in the map, which Draw walks and Backdrop looks up; a pixel
  // without an entry would make `at` throw.
  void Start(ModelGroup& model) {
    for (int y = model.box.y0; y <= model.box.y1; ++y) {
      for (int x = model.box.x0; x <= model.box.x1; ++x) {
        model.pixels[{x, y}].color = model.isolated ? Samples(top_.channels()) : model.Backdrop(x, y).color;
      }
    }
    // Draw evaluates the paint even for a mark with its own colour, so the function must never be
    // empty.
    if (!model.paint) model.paint = [black = Samples(top_.channels())](int, int) { return black; };
  }

  // The number of steps falls with depth, 24, 18, 12 and 6, and at depth 3 no more groups are
  // opened, so the recursion ends.
  void Play(DLRenderer& target, ModelGroup& model, int depth) {
    for (int step = 0; step < 24 - 6 * depth; ++step) {
      switch (Below(15)) {
        case 0: Ok(target.DLSetAlpha(model.alpha = Level())); break;
        case 1: SetModes(target, model); break;
        case 2: SetSoftMask(target, model); break;
        case 3: Below(2) ? SetShading(target, model) : SetPattern(target, model); break;
        case 4:
        case 5: SetColor(target, model); break;
        case 6: ChangeClip(target, model); break;
        case 7: FillMask(target, model); break;
        case 8: DrawImage(target, model); break;
        case 9:
        case 10:
          if (depth < 3) PlayGroup(target, model, depth);
          break;
        case 11: FillGradient(target, model); break;
        default: Fill(target, model);
      }
    }
    // Clips have to be balanced before the caller ends the group.
    for (; !model.clips.empty(); model.clips.pop_back()) Ok(target.DLPopClip());
  }

  void SetModes(DLRenderer& target, ModelGroup& model) {
    // Half of the draws or more give mode 0, and the rest run up to 18, so modes without a blend
    // function occur too.
    const auto mode = static_cast<DLBlendMode>(Below(2) * Below(19));
    Ok(target.DLSetBlendMode(mode));
    if (variant_.blendOf) model.blend = variant_.blendOf(mode, !IsAdditive(variant_.format));
    model.alphaIsShape = Below(2);
    Ok(target.DLSetAlphaMode(model.alphaIsShape ? DLAlphaMode::kShape : DLAlphaMode::kOpacity));
  }

  void SetSoftMask(DLRenderer& target, ModelGroup& model) {
    Ref<DLImage> image = Below(2) ? MakeRef<DLImage>(pool_) : nullptr;
    const int outside = Level();
    model.softMask = nullptr;
    // The level is passed to the renderer even without a mask, and the model then uses 255: it has
    // to have no effect.
    model.outside = image ? outside : 255;
    if (image) {
      const PixelBox box = Box();
      image->pixmap.SetBox(box);
      const Field<int> levels = AddLevels(image->pixmap, DLPlaneId::kAlpha, box.width(), box.height());
      model.softMask = [=](int x, int y) { return box.Contains(x, y) ? std::optional(levels(x, y)) : std::nullopt; };
    }
    Ok(target.DLSetSoftMask(DLSoftMaskListOf(image), outside));
  }

  void SetColor(DLRenderer& target, ModelGroup& model) {
    const Samples color = Color();
    const bool keep = Below(3) == 0;
    Ok(keep ? target.DLSetColorKeep(top_.Pack(color)) : target.DLSetColor(top_.Pack(color)));
    model.paint = [=](int, int) { return color; };
    // Keeping means that the new colour is painted through the pattern's alpha already set; a
    // plain colour ends the pattern altogether.
    if (!keep) model.patternAlpha = nullptr;
  }

  void SetShading(DLRenderer& target, ModelGroup& model) {
    const Samples color = Color();
    DLShading shading{Below(200), Below(20), {}, {}, top_.Pack(color)};
    for (auto* steps : {&shading.dx, &shading.dy}) {
      for (int32_t& step : *steps) step = (Below(2001) - 1000) * maxSample();
    }
    Ok(target.DLSetShading(shading));
    model.patternAlpha = nullptr;
    model.paint = [=, max = maxSample()](int x, int y) {
      Samples shaded = color;
      for (size_t c = 0; c < color.size(); ++c) {
        // Steps are in 1/65536 of a sample value per pixel. The products need 64 bits: at 16 bits
        // a sample, a step can reach 65535000, which overflows 32 bits after 33 pixels.
        const int64_t change = int64_t{x - shading.x} * shading.dx[c] + int64_t{y - shading.y} * shading.dy[c];
        // Adding half and rounding down rounds to the nearest value on both sides of zero: a
        // change of -0x9000 gives -1, where plain division would give 0. The clamp is needed
        // because a slope may leave the sample range within the box.
        shaded[c] = std::clamp<int64_t>(color[c] + FloorDiv<int64_t>(change + 0x8000, 0x10000), 0, max);
      }
      return shaded;
    };
  }

  void SetPattern(DLRenderer& target, ModelGroup& model) {
    const int width = 1 + Below(9), height = 1 + Below(5), shift = Below(3), originX = Below(200), originY = Below(20);
    const Ref<DLPatternCell> cell = MakeRef<DLPatternCell>(pool_, width, height, shift);
    DLOwnedPixmap& map = cell->pixmap.emplace();
    map.SetBox({0, 0, width - 1, height - 1});
    const auto tiled = [=](auto field) {
      return [=](int x, int y) {
        // Shifts each further row of tiles by `shift` more. With a 4 by 2 cell, shift 1 and origin
        // 0, pixel (5, 3) is in tile row 1 and reads column (5 + 1) mod 4 = 2 of row 1. FloorMod
        // keeps the indices in the cell for pixels left of or above the origin.
        return field(FloorMod(x - originX + (y - originY) / height * shift, width), FloorMod(y - originY, height));
      };
    };
    if (top_.space) model.paint = tiled(AddColors(map, width, height, top_.space->bytesPerPixel()));
    model.patternAlpha = nullptr;
    // An alpha-only group adds no colours, so its cell always gets an alpha plane; otherwise it
    // would have no plane at all.
    if (!top_.space || Below(3)) model.patternAlpha = tiled(AddLevels(map, DLPlaneId::kAlpha, width, height));
    Ok(target.DLSetPattern(cell));
    Ok(target.DLSetPatternOrigin(originX, originY));
  }

  void ChangeClip(DLRenderer& target, ModelGroup& model) {
    if (!model.clips.empty() && Below(3)) {
      model.clips.pop_back();
      return Ok(target.DLPopClip());
    }
    const PixelBox box = Box();
    const Ref<DLClip> clip = Below(2) ? DLClipCreateMasked(pool_, box) : DLClipCreate(pool_, box);
    Field<bool> bits = [](int, int) { return true; };
    if (clip->hasMask()) {
      const DLPixmapPlane plane = clip->maskPixmap().plane[0];
      bits = SetBits(plane.wordRow(0), plane.rowBytes / 4, box.height(), clip->maskX(), box.y0);
    }
    // The box is tested first because `bits` indexes its samples unchecked and covers just the
    // clip's own rows.
    model.clips.push_back([=](int x, int y) { return box.Contains(x, y) && bits(x, y); });
    Ok(target.DLPushClip(clip));
  }

  void Cover(ModelGroup& model, const Field<bool>& covers) {
    model.Draw([&](int x, int y) { return covers(x, y) ? std::optional(Mark{}) : std::nullopt; }, maxSample());
  }

  void Fill(DLRenderer& target, ModelGroup& model) {
    const PixelBox box = Box();
    const int left = Below(2) * (Below(7) - 3), right = Below(2) * (Below(7) - 3);
    Ok(left || right ? target.DLFillTrapezoid({box.y0, box.x0, box.x1, box.height(), left, right})
                     : target.DLFillRect(box));
    Cover(model, [&](int x, int y) {
      // Both edges move by a whole number of pixels a row. They may cross: 10 pixels wide with
      // slopes 3 and -3, row 2 would run from x0 + 6 to x0 + 3 and covers nothing.
      return y >= box.y0 && y <= box.y1 && x >= box.x0 + left * (y - box.y0) && x <= box.x1 + right * (y - box.y0);
    });
  }

  // Narrow boxes side by side over the same rows, each with its own colour and alpha, as a gradient comes.
  void FillGradient(DLRenderer& target, ModelGroup& model) {
    const PixelBox box = Box();
    const int step = 1 + Below(4);
    const bool leftward = Below(2);
    for (int i = 0; i < 12 && i * step < box.width(); ++i) {
      const int x0 = leftward ? box.x1 - (i + 1) * step + 1 : box.x0 + i * step;
      // The last strip is cut at the box. For x from 10 to 19, step 4 and leftward, the strips are
      // 16 to 19, 12 to 15 and, from 8 to 11, the part 10 to 11.
      const PixelBox part{std::max(x0, box.x0), box.y0, std::min(x0 + step - 1, box.x1), box.y1};
      SetColor(target, model);
      if (Below(2)) Ok(target.DLSetAlpha(model.alpha = Level()));
      Ok(target.DLFillRect(part));
      Cover(model, [&](int x, int y) { return part.Contains(x, y); });
    }
  }

  void FillMask(DLRenderer& target, ModelGroup& model) {
    const PixelBox box = Box();
    const Ref<DLMask> mask = DLMaskCreate(pool_, box.width(), box.height());
    const Field<bool> bits = SetBits(mask->data, mask->rowWords(), box.height(), box.x0, box.y0);
    Ok(target.DLFillMask(mask, box.x0, box.y0));
    Cover(model, [&](int x, int y) { return box.Contains(x, y) && bits(x, y); });
  }

  void DrawImage(DLRenderer& target, ModelGroup& model) {
    const PixelBox box = Box();
    // Samples are never more than the pixels of the box in either direction, so images are drawn
    // at their size or enlarged.
    const int width = Below(2) ? box.width() : 1 + Below(box.width()), height = 1 + Below(box.height());
    const Ref<DLImage> image = MakeRef<DLImage>(pool_);
    DLOwnedPixmap& map = image->pixmap;
    map.SetBox(box);
    const int pixelBytes = top_.channels() * top_.sampleBytes() + Below(2) * top_.sampleBytes();
    map.colorFormat =
        MakeColorFormat({std::max(top_.channels(), 1), 8 * top_.sampleBytes(), 8 * pixelBytes, true, true});
    const Field<Samples> colors = top_.space && Below(4) ? AddColors(map, width, height, pixelBytes) : nullptr;
    const Field<int> shape = Below(4) ? nullptr : AddLevels(map, DLPlaneId::kShape, width, height);
    // An image with a shape but no alpha plane uses the shape as its alpha too. A bit mask is
    // added below just when neither is there.
    const Field<int> alpha = Below(2) ? AddLevels(map, DLPlaneId::kAlpha, width, height) : shape;
    Field<bool> bits;
    if (!alpha && Below(2)) {
      const DLPixmapPlane& plane = map.AddPlane(DLBitPlane(DLPlaneId::kMask, width, height));
      Ok(map.Allocate(pool_, DLPlaneFill::kZero));
      bits = SetBits(plane.wordRow(0), plane.rowBytes / 4, height, 0, 0);
    }
    Ok(target.DLDrawImage(image));
    model.Draw(
        [&](int x, int y) -> std::optional<Mark> {
          if (!box.Contains(x, y)) return std::nullopt;
          const int sample = SampleAt(box, width, height, x, y);
          // Mask bits belong to samples and not to device pixels, so an enlarged image enlarges
          // its mask with it. The index is split back into column and row.
          if (bits && !bits(sample % width, sample / width)) return std::nullopt;
          const auto read = [&](auto& field) { return field ? std::optional(field(x, y)) : std::nullopt; };
          return Mark{read(colors), read(alpha), read(shape)};
        },
        maxSample());
  }

  void PlayGroup(DLRenderer& target, ModelGroup& model, int depth) {
    const DLGroupParams params{nullptr, Below(2) == 0, Below(2) == 0, Box()};
    // Cutting the child to its parent's box guarantees that Backdrop finds an entry for each of
    // its pixels. The isolated and knockout flags must agree with those sent to the renderer.
    ModelGroup child{params.box.Intersect(model.box), &model, params.isolated, params.knockout,
                     model.knockout || model.keepsShape};
    DLRenderer* inner = target.DLBeginGroup(params);
    ASSERT_NE(inner, nullptr);
    // Such a group paints nothing, so the model skips it, but it still has to be ended and to hand
    // back the enclosing renderer.
    if (inner->kind() == DLRendererKind::kNullGroup) {
      ASSERT_EQ(inner->DLEndGroup(), &target);
      return;
    }
    // Only colour groups hand their paint in and out.
    if (top_.space) child.paint = model.paint, child.patternAlpha = model.patternAlpha;
    Start(child);
    Play(*inner, child, depth + 1);
    ASSERT_EQ(inner->DLEndGroup(), &target);
    // In this case the group's colour goes to CompositeGroup with the backdrop still in it. A
    // blend mode or a knockout parent needs the group's colour alone, so FinishedPixel removes the
    // backdrop first.
    const bool showsBackdrop = child.knockout && !child.isolated && !model.knockout && !model.blend;
    model.Draw([&](int x, int y) { return FinishedPixel(child, x, y, showsBackdrop); }, maxSample());
    // Paint set inside the group stays in force after it, and so does the pattern's alpha.
    if (top_.space) model.paint = child.paint, model.patternAlpha = child.patternAlpha;
  }

  // A group over its backdrop as it is, or with the backdrop taken out.
  std::optional<Mark> FinishedPixel(const ModelGroup& group, int x, int y, bool showsBackdrop) const {
    if (!group.box.Contains(x, y)) return std::nullopt;
    Pixel pixel = group.pixels.at({x, y});
    const Pixel backdrop = group.Backdrop(x, y);
    for (size_t c = 0; !showsBackdrop && c < pixel.color.size() && pixel.alpha && backdrop.alpha; ++c) {
      // Undoes the compositing over the backdrop. With an opaque backdrop of 100, group alpha 51
      // and a result of 120, the factor is 1275 - 255 = 1020 and the sample becomes 120 + 20 *
      // 1020 / 255 = 200. The loop condition avoids a zero divisor and the colour of an empty
      // backdrop.
      const int64_t factor = backdrop.alpha * 255 / pixel.alpha - backdrop.alpha;
      int& sample = pixel.color[c];
      sample = std::clamp<int64_t>(sample + (sample - backdrop.color[c]) * factor / 255, 0, maxSample());
    }
    return Mark{pixel.color, pixel.alpha, group.keepsShape ? std::optional(pixel.shape) : std::nullopt, showsBackdrop};
  }

  const Variant& variant_;
  std::mt19937 random_;
  TestPool pool_;
  DLContext context_{pool_};
  bool knockout_;
  // Declared last because its constructor uses the context and the knockout flag, which must exist
  // by then.
  TestGroup top_;
};

class GroupModelTest : public testing::TestWithParam<Variant> {};

TEST_P(GroupModelTest, SeededScenesEqualTheModel) {
  // Stops after the first seed that fails; the trace names it, and with the variant it determines
  // the scene to replay.
  for (unsigned seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Scene(GetParam(), seed).PlayAndCompare();
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, GroupModelTest,
                         testing::Values(Variant{"Alpha", ColorFormat::kNone, nullptr},
                                         Variant{"Black", ColorFormat::kK8, BlendOf<uint8_t, 1>},
                                         Variant{"Rgb", ColorFormat::kRGB8i24, BlendOf<uint8_t, 3>},
                                         Variant{"Cmyk", ColorFormat::kCMYK8i32, BlendOf<uint8_t, 4>},
                                         Variant{"Rgb16", ColorFormat::kRGB16i48, BlendOf<uint16_t, 3>}),
                         [](const auto& variant) { return variant.param.name; });

}  // namespace
}  // namespace inkcount
