// A page must give the pixels and tags of drawing straight into one renderer, however it is cut into bands and asked.
#include "tests/dl/page/scene.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <random>

#include "tests/dl/fixture.h"
#include "tests/dl/page_colors.h"
#include "xpsrip/dl/filter/filter.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/pixel_row.h"

namespace inkcount {
namespace {

// 83 is prime, so no band height below except 1 divides it and the last band is cut short. 101 is
// no multiple of 8 or 32, which leaves every row with a partial end.
constexpr int32_t kWidth = 101;
constexpr int32_t kHeight = 83;
constexpr PixelBox kPageBox = PixelBox::FromSize(0, 0, kWidth, kHeight);
// The last entry is taller than the page and so gives a single band.
constexpr int32_t kBandHeights[] = {1, 5, 8, 13, 32, 128};

// Copies out as a host does, which fills in the uniform answers itself.
DLStatus Pull(DLRenderer& page, DLPixmap& request) {
  const DLStatus status = page.DLCopyOut(request);
  if (status != DLStatus::kAllZero && status != DLStatus::kAllOnes) return status;
  for (const DLPixmapPlane& plane : request.planes())
    std::memset(plane.data, status == DLStatus::kAllZero ? 0 : 0xFF, plane.size());
  return DLStatus::kOk;
}

// Compares where the tags are not 0, or everywhere without them.
testing::AssertionResult SamePixels(const DLPixmap& part, const DLPixmap& whole, const DLPixmap* tags = nullptr) {
  for (int plane = 0; plane < part.planeCount; ++plane) {
    for (int y = part.y; y < part.y + part.height; ++y) {
      for (int x = part.x; x < part.x + part.width; ++x) {
        if (tags && SampleAt(*tags, x, y) == 0) continue;
        if (SampleAt(part, x, y, plane) == SampleAt(whole, x, y, plane)) continue;
        return testing::AssertionFailure()
               << "format " << ToNumber(part.colorFormat) << " has " << SampleAt(part, x, y, plane) << " at " << x
               << ", " << y << " for " << SampleAt(whole, x, y, plane);
      }
    }
  }
  return testing::AssertionSuccess();
}

class DLScenes : public DLTest {
 protected:
  // What a thousand pages print would bury the test's own output, so it is shown only after a failure.
  DLScenes() { testing::internal::CaptureStdout(); }
  ~DLScenes() override {
    const std::string output = testing::internal::GetCapturedStdout();
    // Shows the last 2000 characters. With less output than that the start works out as 0 and all
    // of it appears.
    if (HasFailure()) std::cout << output.substr(output.size() - std::min<size_t>(output.size(), 2000));
  }

  static Ref<DLRenderer> MakePage(DLContext& owner, const SceneOptions& scene, int32_t bandHeight,
                                  bool earlyRender = true) {
    owner.transparency = scene.blendSpace != nullptr;
    return DLPageCreate(
        owner, {scene.format, kWidth, kHeight, bandHeight, scene.blendSpace, nullptr, scene.blendSpace, earlyRender});
  }

  void DrawStraight(const SceneOptions& scene) {
    pixels = Raster(scene.format, kPageBox);
    tags = Raster(ColorFormat::kTags, kPageBox);
    // Cleared for each scene, because Expected goes by its plane count and would otherwise compare
    // with the black page before.
    expanded = {};
    if (!scene.blendSpace) {
      ASSERT_OK(PlayScene(scene, *DLRenderCreate(context, pixels)));
      ASSERT_OK(PlayScene(scene, *DLRenderCreate(context, tags)));
      if (scene.format == ColorFormat::kK8 || scene.format == ColorFormat::kK1) Expand(scene.format);
      return;
    }
    DLOwnedPixmap group;
    ASSERT_OK(DLGroupPixmapCreate(scene.blendSpace->colorFormat, kPageBox, pool, group));
    const Ref<DLRenderer> renderer = DLXRenderCreate(context, group, scene.blendSpace);
    ASSERT_OK(PlayScene(scene, *renderer));
    ASSERT_OK(renderer->DLFinish());
    DLReverseRgb(group.plane[0].data, 3, pixels.plane[0].data, 4, kWidth * kHeight);
    // No tags are worked out for soft masks, so the checks must not compare them in such a scene.
    if (scene.softMasks) return;
    ASSERT_OK(PlayScene(scene, *DLObjectTypeFilterCreate(DLRenderCreate(context, tags), kPageBox)));
    ASSERT_OK(DLTagPlaneFromAlpha(context, group.plane[1], tags, DLObjectKind::kBlendedImage));
  }

  // A black page as the host takes it: ink v as 255 - v in each of red, green and blue, a set bit as black.
  void Expand(ColorFormat format) {
    expanded = Raster(ColorFormat::kRGB8i32, kPageBox);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t ink = SampleAt(pixels, x, y);
        // Ink 200 gives 55, and 55 * 0x010101 = 0x373737. The factor is at most 255, so nothing
        // reaches the top byte, which must be 0.
        expanded.plane[0].wordRow(y)[x] = format == ColorFormat::kK1 ? (ink ? 0 : 0xFFFFFF) : (255 - ink) * 0x010101u;
      }
    }
  }

  // Every band twice in a random order, and rectangles across them.
  void CheckPage(const SceneOptions& scene, int32_t bandHeight, bool earlyRender) {
    SCOPED_TRACE(testing::Message() << "seed " << scene.seed << ", bands of " << bandHeight << ", early "
                                    << earlyRender);
    const Ref<DLRenderer> page = MakePage(context, scene, bandHeight, earlyRender);
    ASSERT_OK(PlayScene(scene, *page));
    ASSERT_OK(page->DLFinish());

    std::mt19937 random(scene.seed);
    // The left edges are 0, 32 and 96, since a page refuses one like 1. The right edges are free,
    // and the third box takes just the last five columns.
    std::vector<PixelBox> boxes = {kPageBox, {32, 7, 70, 60}, {96, 30, 100, 82}};
    // Each band is put in twice. The intersection trims the column too many and the last band:
    // with 32 rows the third runs from 64 to 95 and is cut at 82.
    for (int y = 0; y < kHeight; y += bandHeight)
      boxes.insert(boxes.end(), 2, kPageBox.Intersect({0, y, kWidth, y + bandHeight - 1}));
    std::shuffle(boxes.begin(), boxes.end(), random);
    for (const PixelBox& box : boxes) {
      const bool tagsFirst = random() & 1;
      for (const DLPixmap* expected : {tagsFirst ? &tags : &pixels, tagsFirst ? &pixels : &tags}) {
        DLOwnedPixmap part = Raster(expected->colorFormat, box, 0x5A);
        ASSERT_OK(Pull(*page, part));
        // The tags are still asked for under soft masks and must succeed, but there is nothing to
        // compare them with.
        if (expected == &tags && scene.softMasks) continue;
        ASSERT_TRUE(SamePixels(part, *expected));
      }
      if (expanded.planeCount > 0) {
        DLOwnedPixmap part = Raster(ColorFormat::kRGB8i32, box, 0x5A);
        ASSERT_OK(Pull(*page, part));
        ASSERT_TRUE(SamePixels(part, expanded));
        for (int y = 0; y < part.height; ++y) {
          const uint32_t* row = part.plane[0].wordRow(y);
          // The fourth byte of each pixel must have been written as 0 over the 0x5A that the
          // buffer began with.
          ASSERT_TRUE(std::all_of(row, row + part.width, [](uint32_t pixel) { return pixel >> 24 == 0; }));
        }
      }
      PullWithTags(*page, scene, box);
      PullCells(*page, scene, box);
    }
  }

  // As the counter asks: it reads only the cells that were written, and learns each of the others from its sample.
  void PullCells(DLRenderer& page, const SceneOptions& scene, const PixelBox& box) {
    const DLPixmap& expected = Expected();
    DLOwnedPixmap part, partTags;
    DLPixmap request = Request(box, part, partTags);
    DLReach cells(box);
    ASSERT_OK(page.DLCopyOutCells(request, cells));

    // Counts how often each pixel is given, so that cuts which overlap are found as well as pixels
    // left out.
    std::vector<int> seen(static_cast<size_t>(box.width()) * box.height());
    const auto check = [&](const PixelBox& cut, int32_t sampleX, int32_t sampleY, bool written) {
      for (int32_t y = cut.y0; y <= cut.y1; ++y) {
        for (int32_t x = cut.x0; x <= cut.x1; ++x) {
          ++seen[(y - box.y0) * box.width() + (x - box.x0)];
          // In a written cut each pixel is read in its own place. In a uniform one the sample
          // stands for all of them, and the buffer elsewhere may still be noise.
          const uint32_t tag = SampleAt(partTags, written ? x : sampleX, written ? y : sampleY);
          if (!scene.softMasks) {
            ASSERT_EQ(tag, SampleAt(tags, x, y)) << x << ", " << y;
          }
          if (tag == 0) continue;
          ASSERT_EQ(SampleAt(part, written ? x : sampleX, written ? y : sampleY), SampleAt(expected, x, y))
              << x << ", " << y;
        }
      }
    };
    cells.ForEachBox(box, [&](const PixelBox& cut) { check(cut, 0, 0, true); });
    cells.ForEachUniform(box, [&](const PixelBox& cut, int32_t x, int32_t y) {
      // The sample has to lie in the box asked for, or it would be read from outside the buffers.
      ASSERT_TRUE(box.Contains(x, y));
      check(cut, x, y, false);
    });
    // Each pixel is given once, or not at all where nothing reached it.
    for (int32_t y = box.y0; y <= box.y1; ++y) {
      for (int32_t x = box.x0; x <= box.x1; ++x) {
        const int times = seen[(y - box.y0) * box.width() + (x - box.x0)];
        // A pixel may be left out only if its tag is 0. Under soft masks the right tags are not
        // known, so leaving one out cannot be judged.
        ASSERT_TRUE(times == 1 || (times == 0 && (scene.softMasks || SampleAt(tags, x, y) == 0))) << x << ", " << y;
      }
    }
  }

  // Black pages are compared in RGB here, so Request asks them for converted pixels and not for
  // ink.
  const DLPixmap& Expected() const { return expanded.planeCount > 0 ? expanded : pixels; }

  // Pixels and tags at once, over buffers of noise.
  DLPixmap Request(const PixelBox& box, DLOwnedPixmap& part, DLOwnedPixmap& partTags) {
    part = Raster(Expected().colorFormat, box, 0x5A);
    partTags = Raster(ColorFormat::kTags, box, 0x5A);
    DLPixmap request = part;
    request.AddPlane(partTags.plane[0]);
    return request;
  }

  // As the host asks: pixels and tags at once, the pixels only where a tag is set.
  void PullWithTags(DLRenderer& page, const SceneOptions& scene, const PixelBox& box) {
    const DLPixmap& expected = Expected();
    DLOwnedPixmap part, partTags;
    DLPixmap request = Request(box, part, partTags);
    ASSERT_OK(page.DLCopyOut(request));
    if (!scene.softMasks) {
      ASSERT_TRUE(SamePixels(partTags, tags));
    }
    // The tags that the page itself gave decide where to compare, which works under soft masks
    // too.
    ASSERT_TRUE(SamePixels(part, expected, &partTags));
  }

  DLOwnedPixmap pixels;
  DLOwnedPixmap tags;
  DLOwnedPixmap expanded;  // Of black pages alone.
};

TEST_F(DLScenes, OpaquePagesEqualOneRenderer) {
  constexpr ColorFormat kFormats[] = {ColorFormat::kRGB8i32, ColorFormat::kK8, ColorFormat::kK1, ColorFormat::kCMYK2,
                                      ColorFormat::kRGB8};
  for (uint32_t seed = 0; seed < 300 && !HasFailure(); ++seed) {
    // Five formats and six band heights have no common factor, so each of the 30 pairs comes up in
    // 10 of the 300 seeds. Every seventh seed plays only 6 steps, which leaves much of the page
    // bare.
    const ColorFormat format = kFormats[seed % std::size(kFormats)];
    const PageColors colors(context, format);
    const SceneOptions scene{seed, format, kWidth, kHeight, seed % 7 ? 150 : 6, nullptr, false, &colors.transforms};
    DrawStraight(scene);
    for (const bool earlyRender : {false, true})
      CheckPage(scene, kBandHeights[seed % std::size(kBandHeights)], earlyRender);
  }
}

TEST_F(DLScenes, BlendedPagesEqualOneGroup) {
  for (uint32_t seed = 0; seed < 400 && !HasFailure(); ++seed) {
    const SceneOptions scene{
        seed, ColorFormat::kRGB8i32, kWidth, kHeight, seed % 3 ? 25 : 120, Space(DLSpaceType::kBlend), seed % 4 == 0};
    DrawStraight(scene);
    // Each scene is checked cut into bands and as one band of the page's height. The index stops
    // short of the entry 128.
    for (const int32_t bandHeight : {kBandHeights[seed % 5], kHeight}) CheckPage(scene, bandHeight, true);
  }
}

// Whichever allocation is refused, the page fails or is right.
TEST_F(DLScenes, LackOfMemoryNeverPassesForAPicture) {
  for (const bool blends : {false, true}) {
    const SceneOptions scene{
        3, ColorFormat::kRGB8i32, kWidth, kHeight, 60, blends ? Space(DLSpaceType::kBlend) : nullptr};
    DrawStraight(scene);
    for (uint64_t n = 0; !HasFailure(); ++n) {
      // Pool and context are new for each n, so the count of allocations starts at 0 with the
      // page. They are declared before the page and therefore outlive it.
      TestPool failing;
      DLContext owner(failing);
      failing.FailOnce(n);
      const Ref<DLRenderer> page = MakePage(owner, scene, blends ? 32 : 8);
      bool complete = page && !Failed(PlayScene(scene, *page)) && !Failed(page->DLFinish());
      for (const DLPixmap* expected : {&pixels, &tags}) {
        DLOwnedPixmap copy = Raster(expected->colorFormat, kPageBox);
        // Once something has failed the page is not asked again, which also covers a page that was
        // never made.
        complete = complete && !Failed(Pull(*page, copy));
        EXPECT_TRUE(!complete || SamePixels(copy, *expected)) << failing.lastRefusal();
      }
      // A refusal means that n was still within the run, so the next allocation is tried. When
      // none was refused, n is past the last one, the run must be complete and the loop ends.
      if (failing.refusedAny()) continue;
      EXPECT_TRUE(complete);
      break;
    }
  }
}

}  // namespace
}  // namespace inkcount
