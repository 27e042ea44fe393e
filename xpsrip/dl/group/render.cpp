// The five group renderers, and the factory that chooses among them.
#include <limits>
#include <utility>

#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/group/blend.h"
#include "xpsrip/dl/group/composite.h"
#include "xpsrip/dl/group/render_base.h"

namespace inkcount {
namespace {

// Binds the byte-based calls of the base class to the compositor for one sample type and channel
// count. Zero channels make an alpha-only group.
template <typename Sample, int Channels>
class DLXRender final : public DLXRenderBase {
 public:
  DLXRender(DLContext& context, DLRendererKind kind, const char* name, DLXGroupSetup setup)
      : DLXRenderBase(context, kind, name, std::move(setup)) {}

  // An alpha-only group accepts every mode but keeps a null function. The base learns only whether
  // there is a function; the function itself goes to Composite.
  DLStatus DLSetBlendMode(DLBlendMode mode) override {
    if constexpr (Channels > 0) blendFn_ = DLXSelectBlend<Sample, Channels>(mode, subtractive());
    setBlends(blendFn_ != nullptr);
    return DLStatus::kOk;
  }

 private:
  using Compositor = DLXCompositor<Sample, Channels>;

  // Only reinterprets the pointer, so rows of a 16-bit group must be aligned for uint16_t. Null
  // stays null.
  static const Sample* Samples(const uint8_t* bytes) { return reinterpret_cast<const Sample*>(bytes); }
  // The values are matched to the fields of DLXRun by position, so the order must follow that
  // struct. Alpha and shape remain bytes even when the colours have 16 bits.
  static DLXRun<Sample> Typed(const Run& run) {
    return {reinterpret_cast<Sample*>(run.color), run.alpha,         run.shape,
            Samples(run.backdropColor),           run.backdropAlpha, run.count};
  }

  void Composite(const Run& run, const uint8_t* source, const DLXCoverage& coverage) const override {
    Compositor::Composite(Typed(run), Samples(source), coverage, knockout(), blendFn_);
  }
  void RemoveBackdrop(const Run& run) const override { Compositor::RemoveBackdrop(Typed(run)); }
  void CompositeGroup(const Run& run, const uint8_t* groupColor, const uint8_t* groupAlpha,
                      const DLXCoverage& coverage) const override {
    Compositor::CompositeGroup(Typed(run), Samples(groupColor), groupAlpha, coverage);
  }
  void Flatten(const Run& run, const uint8_t* background) const override {
    Compositor::Flatten(Typed(run), Samples(background));
  }

  // Null until DLSetBlendMode selects a function.
  DLXBlendFn<Sample> blendFn_ = nullptr;
};

// Moves from `setup` although it is passed by plain reference, so a caller must not use it
// afterwards. DLXRenderCreateVariant reaches at most one of these calls.
template <typename Sample, int Channels>
Ref<DLXRenderBase> Make(DLContext& context, DLRendererKind kind, const char* name, DLXGroupSetup& setup) {
  return MakeRef<DLXRender<Sample, Channels>>(context.pool, context, kind, name, std::move(setup));
}

// How a colour plane's id translates into a channel count and a sense, additive or subtractive.
struct ColorPlaneKind {
  DLPlaneId id;
  int channels;
  bool subtractive;
};

// The sense cannot be told from the channel count: kAdditive4 and kCmyk both have four channels.
// Sample depth is not listed here; DLXRenderCreate compares it through the colour formats.
constexpr ColorPlaneKind kColorPlanes[] = {
    {DLPlaneId::kGray, 1, false},     {DLPlaneId::kGroupGray, 1, false},  {DLPlaneId::kGroupGray16, 1, false},
    {DLPlaneId::kBlack, 1, true},     {DLPlaneId::kRgb, 3, false},        {DLPlaneId::kGroupRgb, 3, false},
    {DLPlaneId::kRgb16, 3, false},    {DLPlaneId::kGroupRgb16, 3, false}, {DLPlaneId::kCmy, 3, true},
    {DLPlaneId::kGroupCmy, 3, true},  {DLPlaneId::kAdditive4, 4, false},  {DLPlaneId::kCmyk, 4, true},
    {DLPlaneId::kGroupCmyk, 4, true},
};

// False when a plane that the group needs is missing or too small.
bool AdoptPlanes(const DLPixmap& pixmap, DLXGroupSetup& setup) {
  // With 0 channels no entry of the table matches, so an alpha-only group ignores colour planes.
  const int channels = setup.blendSpace ? ComponentCount(setup.blendSpace->colorFormat) : 0;
  for (const DLPixmapPlane& plane : pixmap.planes()) {
    if (plane.id == DLPlaneId::kAlpha) setup.alpha = plane;
    if (plane.id == DLPlaneId::kShape) setup.shape = plane;
    // A plane whose channel count differs from the blend space's is passed over. If several match,
    // the last one stays.
    for (const ColorPlaneKind& kind : kColorPlanes) {
      if (kind.id != plane.id || kind.channels != channels) continue;
      setup.color = plane;
      setup.subtractive = kind.subtractive;
    }
  }
  const auto fits = [&](const DLPixmapPlane& plane, int pixelBytes) {
    // Counts the whole pixels that fit into a row instead of multiplying the width, which could
    // overflow. At 6 bytes a pixel, 600 row bytes hold 100 pixels, so a width of 101 is refused.
    return plane.data && plane.height >= pixmap.height && plane.rowBytes / pixelBytes >= pixmap.width;
  };
  // Alpha is required, colour only with a blend space. A shape plane may be absent, but one with
  // data must fit as well.
  return fits(setup.alpha, 1) && (!setup.shape.data || fits(setup.shape, 1)) &&
         (channels == 0 || fits(setup.color, setup.pixelBytes()));
}

}  // namespace

// Yields null for a combination without a renderer, such as 16-bit gray or 16-bit with four
// channels.
Ref<DLXRenderBase> DLXRenderCreateVariant(DLContext& context, DLXGroupSetup setup) {
  using Kind = DLRendererKind;
  if (!setup.blendSpace) return Make<uint8_t, 0>(context, Kind::kGroupAlpha, "DLXRenderAlpha", setup);
  const int bits = BitsPerComponent(setup.blendSpace->colorFormat);
  const int channels = ComponentCount(setup.blendSpace->colorFormat);
  if (bits == 8 && channels == 1) return Make<uint8_t, 1>(context, Kind::kGroup1c8, "DLXRender1c8", setup);
  if (bits == 8 && channels == 3) return Make<uint8_t, 3>(context, Kind::kGroup3c8, "DLXRender3c8", setup);
  if (bits == 8 && channels == 4) return Make<uint8_t, 4>(context, Kind::kGroup4c8, "DLXRender4c8", setup);
  if (bits == 16 && channels == 3) return Make<uint16_t, 3>(context, Kind::kGroup3c16, "DLXRender3c16", setup);
  return nullptr;
}

Ref<DLRenderer> DLXRenderCreate(DLContext& context, const DLPixmap& pixmap, Ref<DLColorSpace> blendSpace,
                                DLXKnockout knockout, DLXClearing clearing) {
  DLXGroupSetup setup;
  setup.box = pixmap.box();
  setup.colorFormat = pixmap.colorFormat;
  setup.blendSpace = std::move(blendSpace);
  setup.knockout = knockout == DLXKnockout::kYes;
  setup.clearsLate = clearing == DLXClearing::kWhenRead;
  constexpr int32_t kLastCoordinate = std::numeric_limits<int32_t>::max() / 8;  // Row bytes stay within 32 bits.
  // The limit is 268435455, at which 8 bytes a pixel make 2147483640. Boxes that reach into
  // negative coordinates are refused too.
  if (setup.box.empty() || !PixelBox{0, 0, kLastCoordinate, kLastCoordinate}.Contains(setup.box)) return nullptr;
  if (setup.blendSpace) {
    const ColorFormat format = setup.blendSpace->colorFormat;
    // The renderer reads the pixmap's samples as those of the blend space, so count and depth must
    // agree. An alpha-only group takes a pixmap of any colour format.
    if (ComponentCount(format) != ComponentCount(pixmap.colorFormat) ||
        BitsPerComponent(format) != BitsPerComponent(pixmap.colorFormat)) {
      return nullptr;
    }
  }
  if (!AdoptPlanes(pixmap, setup)) return nullptr;

  setup.ownedStorage = MakePooled<DLXStorage>(context.pool);
  // `storage` points at the object that `ownedStorage` keeps alive. Moving the setup hands over
  // the ownership without moving the object, so the pointer stays good in the renderer.
  setup.storage = setup.ownedStorage.get();
  if (!setup.storage || !setup.storage->bytes.Allocate(context.pool, setup.scratchBytes())) return nullptr;
  return DLXRenderCreateVariant(context, std::move(setup));
}

}  // namespace inkcount
