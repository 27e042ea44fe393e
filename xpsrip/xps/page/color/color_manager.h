// The job's bridge between the colours of the markup, the colour layer and the display list.
//
// It is set up for a page's colour settings, and stays as it is from page to page while those do not change. All that
// is declared here needs a page that has been set up, and reports its own failures.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/ccm/convert.h"
#include "xpsrip/dl/color_space.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/xps/core/job.h"

namespace inkcount {

// The page's colour context for text, graphics or images; any other class gets the page's own. It lasts until the end
// of the page. Wherever a context is asked for below, a clone of one of these will do.
RMInfo& XPSGetRMInfo(XPSJob& job, RMObjectClass objectClass);

// Makes the colour, in its own role and space, the engine's current one, and multiplies the constant alpha by the
// colour's. The object class of the following marks is the context's.
XPSErrorCode XPSSetColor(XPSJob& job, RMInfo& context, const RMColorSpec& color);

// The last colour of a run of colours of one kind (id, role, profile and count), as it came and as it was bound.
struct XPSBoundKind {
  // With `bindsAsThen`, a colour of the kind takes over its binding and only brings its alpha and components; any
  // other colour is taken as it comes, to be bound, and gives false.
  bool Take(const RMColorSpec& color, bool bindsAsThen);

  RMColorSpec kind;
  RMColorSpec bound;
};

// Sets many colours, as XPSSetColor does, when most of them share their id, role, profile and count, as the bands of
// one gradient do: the first of a kind binds its space and prepares the target, and the next of the same kind only
// converts and sets, while the context binds the same spaces and the engine paints into the same target as then.
class XPSColorSetter {
 public:
  XPSColorSetter(XPSJob& job, RMInfo& context) : job_(job), context_(context) {}
  XPSErrorCode Set(const RMColorSpec& color);

 private:
  // What binding the colour and preparing the target read, as they left it. The objects are known by their serial
  // numbers, 0 for none: one that has gone may leave its address to another.
  struct Prepared {
    uint64_t bound = 0;
    uint64_t output = 0;
    uint64_t device = 0;
    uint64_t target = 0;
    ColorFormat targetFormat = ColorFormat::kNone;
    bool transparency = false;

    bool operator==(const Prepared&) const = default;
  };
  Prepared Now() const;

  XPSJob& job_;
  RMInfo& context_;
  bool ready_ = false;
  Prepared prepared_;
  XPSBoundKind colors_;
  Ref<DLColorSpace> space_;
};

// Binds the space that the colour names to the colour's role in the context, and gives the colour that space's id.
XPSErrorCode XPSSetColorSpaceFromColorSpec(XPSJob& job, RMInfo& context, RMColorSpec& color);

// `output` brings the id and role to convert into (see RMColorSpecSet), which differs from the role of `input`.
XPSErrorCode XPSColorConv(XPSJob& job, RMInfo& context, const RMColorSpec& input, RMColorSpec& output);

// A colour as XPSColorsEquivalent compares it. Whoever compares many colours with one converts that one only once.
struct XPSComparableColor {
  float alpha = 1;
  std::array<float, 3> lab = {};
};
XPSErrorCode XPSMakeComparable(XPSJob& job, RMInfo& context, const RMColorSpec& color, XPSComparableColor& comparable);

// The Lab values of colours made comparable one way, kept by the colours' components: a document paints the same stops
// again and again, in gradients whose steps come out alike, and the periods of one gradient repeat their steps. A
// two-way set-associative cache: a colour has a set of two slots, which hold the last two that came to it, so the
// memory is bounded and no colour is searched for.
class XPSComparableCache {
 public:
  using Lab = std::array<float, 3>;

  // Forgets every colour unless the colours were made comparable the way `route` makes them.
  void Follow(const RMColorRoute& route);
  // Forgets the colours and lets go of the spaces of the way they were made.
  void Forget();
  // Gives the memory back as well; whether there was any.
  bool Release();

  // Whether the colour's Lab values are kept. Only its count and components are read.
  bool Find(const RMColorSpec& color, Lab& lab) const;
  // Without memory for the slots, it keeps nothing and makes no fuss.
  void Keep(PMPool& pool, const RMColorSpec& color, const Lab& lab);

 private:
  using Components = std::array<uint32_t, kMaxColorChannels>;
  struct Slot {
    uint32_t generation;  // Of the way it was kept for; 0 for none.
    int count;
    Components components;
    Lab lab;
  };
  static constexpr size_t kSlotBits = 10;
  static constexpr size_t kWays = 2;

  static Components BitsOf(const RMColorSpec& color);
  // The first of the colour's slots.
  static size_t SlotOf(int count, const Components& components);

  RMColorRoute route_;
  bool following_ = false;
  uint32_t generation_ = 1;
  bool allocated_ = false;  // The slots were asked for, whether or not they came.
  PoolBuffer<Slot> slots_;
};

// Makes many colours comparable, as XPSMakeComparable does, when most of them share their id, role, profile and count,
// as the steps of one gradient do: the space of the first is bound and its way into Lab found, and the next of the same
// kind only converts while the context still binds what was found, unless the job's cache has its Lab values already.
class XPSComparer {
 public:
  XPSComparer(XPSJob& job, RMInfo& context);
  XPSErrorCode MakeComparable(const RMColorSpec& color, XPSComparableColor& comparable);

 private:
  // Binds the space of a colour unlike the last, and readies the Lab colour that it converts into.
  XPSErrorCode BindNewKind();
  // The Lab values of the bound colour, from the cache when it has them, else converted and kept there.
  XPSErrorCode LabOfBound(XPSComparableCache::Lab& lab);

  XPSJob& job_;
  RMInfo& context_;
  XPSComparableCache* cache_;  // None without a colour manager.
  bool ready_ = false;
  XPSBoundKind colors_;
  RMColorSpec lab_;
  RMColorRoute route_;
};

// Whether the eye could not tell them apart; `tolerance` is in hundredths of the range of alpha and of Lab.
bool XPSColorsEquivalent(const XPSComparableColor& a, const XPSComparableColor& b, float tolerance);

// The id of the space that the context has for a role.
XPSErrorCode XPSGetColorSpace(XPSJob& job, RMInfo& context, RMRole role, RMColorSpaceId& id);

// Three ways to choose the source space for an image. A profile that is invalid, or that has not `components` channels,
// is replaced by the default space for that many: gray, RGB or CMYK.
XPSErrorCode XPSSetSrcColorSpaceId(XPSJob& job, RMInfo& context, RMColorSpaceId id);
XPSErrorCode XPSSetSrcColorSpaceWithICCStream(XPSJob& job, RMInfo& context, Bytes profile, int components);
XPSErrorCode XPSSetSrcColorSpaceWithProfileURI(XPSJob& job, RMInfo& context, const char* partName, int components);

// Whether the page's ticket names this part as the device's own profile, so that its colours need no conversion.
bool XPSIsDeviceProfile(const XPSJob& job, const char* partName);

// The display list's view of the space that the context has for a role; the comparison role counts as a source.
XPSErrorCode XPSGetDLColorSpaces(XPSJob& job, RMInfo& context, RMRole role, Ref<DLColorSpace>& space);

// Prepares the current target for colours or pixels of the context's `role`, and gives it the context's device record.
// `chosen` is the space in which the target wants them: the role's own if it converts for itself, else the output
// space.
XPSErrorCode XPSSetDLColorSpace(XPSJob& job, RMInfo& context, RMRole role, Ref<DLColorSpace>& chosen);

XPSErrorCode XPSMapRMError(RMStatus status);
XPSErrorCode XPSMapDLError(DLStatus status);

}  // namespace inkcount
