// A top-level group over planes of its own, for the tests of the group renderers.
#pragma once

#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include <cstring>
#include <vector>

#include "tests/support/test_pool.h"
#include "xpsrip/dl/factories.h"

namespace inkcount {

using Samples = std::vector<int>;

class TestGroup {
 public:
  // kNone makes an alpha-only group. One that clears its planes only as it needs them gets planes full of rubbish,
  // which valgrind's memcheck is told that nothing wrote, so that it reports whatever the group reads of them.
  TestGroup(DLContext& context, ColorFormat format, const PixelBox& box, bool knockout = false,
            DLXClearing clearing = DLXClearing::kAtOnce)
      : format_(format) {
    if (format == ColorFormat::kNone) {
      if (Failed(DLAlphaPixmapCreate(box.width(), box.height(), context.pool, planes_))) return;
      planes_.SetBox(box);
    } else {
      space = DLColorSpaceCreate(context, DLSpaceType::kBlend, format, RMColorSpaceId::kSRGB, nullptr);
      if (!space || Failed(DLGroupPixmapCreate(format, box, context.pool, planes_))) return;
    }
    if (clearing == DLXClearing::kWhenRead) {
      for (const DLPixmapPlane& plane : planes_.planes()) {
        std::memset(plane.data, 0xA5, plane.size());
        VALGRIND_MAKE_MEM_UNDEFINED(plane.data, plane.size());
      }
    }
    renderer = DLXRenderCreate(context, planes_, space, knockout ? DLXKnockout::kYes : DLXKnockout::kNo, clearing);
  }

  DLRenderer* operator->() const { return renderer.get(); }
  int channels() const { return space ? space->componentCount() : 0; }
  int sampleBytes() const { return space ? BytesPerComponent(format_) : 1; }

  int Alpha(int x, int y) const { return planes_.planes().back().row(y - planes_.y)[x - planes_.x]; }
  Samples Color(int x, int y) const {
    Samples color(channels());
    for (int c = 0; c < channels(); ++c) {
      const uint8_t* at = planes_.plane[0].row(y - planes_.y) + ((x - planes_.x) * channels() + c) * sampleBytes();
      std::memcpy(&color[c], at, sampleBytes());
    }
    return color;
  }

  void Pack(const Samples& color, uint8_t* out) const {
    for (size_t c = 0; c < color.size(); ++c) std::memcpy(out + c * sampleBytes(), &color[c], sampleBytes());
  }
  DLColor Pack(const Samples& color) const {
    DLColor packed{};
    Pack(color, packed.data());
    return packed;
  }

  // Paints the whole of `target`, which is this group or one nested in it.
  void Fill(DLRenderer& target, const Samples& color, int alpha) const {
    EXPECT_EQ(target.DLSetColor(Pack(color)), DLStatus::kOk);
    EXPECT_EQ(target.DLSetAlpha(alpha), DLStatus::kOk);
    EXPECT_EQ(target.DLFillRect(PixelBox::Unbounded()), DLStatus::kOk);
    EXPECT_EQ(target.DLSetAlpha(kDLOpaque), DLStatus::kOk);
  }

 private:
  ColorFormat format_;
  DLOwnedPixmap planes_;

 public:
  Ref<DLColorSpace> space;
  Ref<DLRenderer> renderer;
};

}  // namespace inkcount
