// The colour manager's state, and how it is set up for a page. color_manager.h has what the page's content calls.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/pdi/state/context.h"
#include "xpsrip/pm/hash_map.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/color/uri_pool.h"
#include "xpsrip/xps/ticket/settings.h"

namespace inkcount {

// All that the colour contexts depend on. Each page's are read from its ticket alone, so that no page's colours depend
// on the pages before it.
struct XPSColorSettings {
  // The name of a profile part, compared by its text.
  struct ProfileURI {
    std::string_view text() const { return uri ? uri->text.view() : std::string_view(); }
    bool operator==(const ProfileURI& other) const { return text() == other.text(); }

    Ref<XPSTicketText> uri;
  };

  enum class DeviceUsage {
    kDefault,
    kMatchToDefault,  // The default output space, into which colours in the device's profile pass unconverted.
    kOverride,
  };

  bool operator==(const XPSColorSettings&) const = default;

  ColorFormat pageColorFormat = ColorFormat::kNone;
  RMIntent intent = RMIntent::kPerceptual;
  uint32_t mediaClass = 1;
  PDIPoint resolution;
  DeviceUsage deviceUsage = DeviceUsage::kDefault;
  ProfileURI deviceProfile;
  RMColorSpaceId blendSpace = RMColorSpaceId::kSRGB;
  ProfileURI blendProfile;
};

class XPSColMgr final : private RMColorHost {
 public:
  // Enters itself in the job, whose graphics context must be there. Nothing is built before the first page.
  explicit XPSColMgr(XPSJob& job);
  XPSColMgr(const XPSColMgr&) = delete;
  XPSColMgr& operator=(const XPSColMgr&) = delete;
  ~XPSColMgr();

  // Agrees on the page's pixel format with the host, sets the engine's transparency and resolution, pads the device
  // width, and rebuilds the contexts if a setting has changed.
  XPSErrorCode XPSSetPageRenderInfo(XPSTicketPage& page);

  RMInfo& context(RMObjectClass objectClass) const;
  XPSURIPool& uriPool() { return uriPool_; }

  // Whether colours in this profile are device colours already.
  bool IsDeviceProfile(int32_t uri) const { return uri != XPSURIPool::kNone && uri == matchedDeviceProfile_; }

  // The source space that a profile part stands for, read on first use; null when the part is no usable profile.
  XPSErrorCode SourceSpaceOf(RMInfo& context, int32_t uri, Ref<RMColorSpace>& space);

  // Reads a profile part and binds it to the role. `usable` tells whether the colour layer took it.
  XPSErrorCode InstallProfilePart(RMInfo& context, RMRole role, const char* partName, bool& usable);

  // The display list's record for a space in a role; null when memory runs out.
  Ref<DLColorSpace> XPSCreateDLXColorSpace(RMRole role, const Ref<RMColorSpace>& space);

  // Of the colours made comparable under these contexts; made on first use, and null without the memory for it.
  XPSComparableCache* comparables();

 private:
  XPSErrorCode Configure(XPSTicketPage& page);
  XPSErrorCode XPSColMgrInit(const XPSColorSettings& settings);
  void XPSColMgrTerm();
  XPSErrorCode XPSCreatePageRMInfo(const XPSColorSettings& settings);
  XPSErrorCode XPSSetPageBlendColorSpace(const XPSColorSettings& settings);
  XPSErrorCode XPSSetPageDeviceColorSpaceProfileURI(const XPSColorSettings& settings);
  XPSErrorCode MatchDeviceProfile(const XPSColorSettings& settings);
  XPSErrorCode CloneClassContexts();

  RMStatus QueryColorantFormats(std::span<RMRequest> requests) override;
  RMStatus ReleaseColorantFormats(std::span<RMRequest> requests) override;
  static bool XPSColMgrMemoryReclaim(void* manager, PMFlags flags);

  XPSJob& job_;
  XPSURIPool uriPool_;
  XPSColorSettings settings_;  // Of the contexts below; without a format while there are none.
  Ref<RMInfo> pageRMInfo_;
  std::array<Ref<RMInfo>, 3> classRMInfos_;  // Text, graphics, images.
  int32_t matchedDeviceProfile_ = XPSURIPool::kNone;
  PoolHashMap<int32_t, Ref<RMColorSpace>> sourceSpaces_;  // By URI.
  std::array<Ref<DLColorSpace>, 3> dlSpaces_;             // The latest source, blend and output records.
  PoolPtr<XPSComparableCache> comparables_;  // Only a pointer, so that the job's own blocks keep their size.
};

// The engine's page callback: sets a new target's paint mode, and erases a new page to the white of its blend space.
bool XPSInitContext(PDIContext& context, DLRenderer& target, bool erase);

}  // namespace inkcount
