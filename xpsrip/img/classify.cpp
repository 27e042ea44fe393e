// Decides whether the target can be left to scale an image.
#include <cmath>

#include "xpsrip/dl/query.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/img/axis_map.h"
#include "xpsrip/img/image.h"
#include "xpsrip/img/orientation.h"

namespace inkcount {
namespace {

// A question that the target does not know keeps its preset answer.
template <typename Query>
auto Ask(DLRenderer& target, Query query = {}) {
  static_cast<void>(target.DLQuery(query));
  return query.value;
}

bool TargetTakesSamples(DLRenderer& target, const PDIImage& image) {
  const bool takesDepth = (BitsPerComponent(image.colorFormat) > 1 && Ask<DLDeepImagesQuery>(target)) ||
                          (image.bitsPerSample() == 1 && Ask<DLOneBitImagesQuery>(target));
  const int samples = image.samplesPerPixel();
  return takesDepth && (samples == 1 || samples == 3 || samples == 4) && image.maskKind == IMGSeparateMask::kNone;
}

// The cuts are found in fixed point, which an absurdly enlarged image would saturate.
bool FitsFixedPoint(const PDIImage& image) {
  constexpr double kReach = 1 << 28;
  const PDIBoxD whole{0, 0, static_cast<double>(image.width), static_cast<double>(image.height)};
  return PDIBoxD{}.Grown(kReach).Contains(image.matrix.MapBox(whole));
}

// A target only enlarges. An image that falls short by a tenth at most may still do, once it is rounded to pixels.
bool IsLargeEnough(DLRenderer& target, const PDIImage& image) {
  const float least = Ask(target, DLMinSampleSizeQuery{1.0f});
  const PDIMatrixD& m = image.matrix;
  const auto scale = static_cast<float>(std::min(std::abs(m.a + m.b), std::abs(m.c + m.d)));
  if (scale >= least) return true;
  if (scale * 1.1 < least) return false;
  IMGAxisMaps maps(image.pool);
  return IMGBuildAxisMaps(image, maps) && IMGAxisMapsFit(maps, SaturateCast<int32_t>(least));
}

// A cell has either alpha or a mask, and alpha at the source's size cannot express a clip.
bool AlphaNeedsNoMask(const PDIImage& image) {
  return !image.hasAlpha || (!image.flags.has(PDIImageFlag::kMaskEveryCell) &&
                             image.client.ClipTest(image.device) != IMGVisibility::kPartly);
}

// An image without colours is its own mask, and a mask is neither turned nor scaled.
bool FitsItsPlanes(const PDIImage& image) {
  return image.flags.has(PDIImageFlag::kColor) || (image.matrix.a == 1 && std::abs(image.matrix.d) == 1);
}

}  // namespace

void PDIImageClassify(DLRenderer& target, PDIImage& image) {
  image.flags.clear({PDIImageFlag::kDirect, PDIImageFlag::kTargetClips, PDIImageFlag::kMirrored});
  const auto upright = IMGOrientation(image.matrix);
  if (image.device.empty() || !upright || !FitsItsPlanes(image) || !TargetTakesSamples(target, image)) return;
  if (upright->quarterTurns != 0 && !Ask<DLTurnedImagesQuery>(target)) return;
  if (!FitsFixedPoint(image) || !IsLargeEnough(target, image) || !AlphaNeedsNoMask(image)) return;

  image.flags.set(PDIImageFlag::kDirect);
  image.flags.set(PDIImageFlag::kTargetClips, Ask<DLClipsCellsQuery>(target));
  image.flags.set(PDIImageFlag::kMirrored, upright->mirrored);
  image.rowAlignment = std::max(Ask(target, DLRowAlignmentQuery{1}), 1);
}

}  // namespace inkcount
