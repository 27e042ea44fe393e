/*
 * Resolves what a context lacks by gathering requests, letting the host answer them, and having
 * each kind's module check and install the result. The constructor of DeviceSetup fills one array
 * of requests; Run then asks, resolves and hands the host's answers back, in that order. The
 * functions after it supply the default steps of a module and the default list of kinds.
 */
#include "xpsrip/ccm/module.h"

#include <algorithm>
#include <array>
#include <span>

#include "xpsrip/ccm/config.h"
#include "xpsrip/ccm/registry.h"

namespace inkcount {
namespace {

// The requests of one set-up, those that the host supplies first.
class DeviceSetup {
 public:
  explicit DeviceSetup(RMInfo& context)
      : context_(context), list_(context.registry().list()), host_(context.registry().host()) {
    // The order makes the host-supplied requests a prefix of requests_, which suppliedCount_
    // delimits and AskHost passes on as one span.
    Describe(/*hostSupplied=*/true);
    suppliedCount_ = count_;
    Describe(/*hostSupplied=*/false);
  }

  RMStatus Run() {
    const RMStatus asked = AskHost();
    // The modules overwrite the answers that they refuse, and the host wants its own back.
    std::array hostAnswers = requests_;
    RMStatus status = Failed(asked) ? asked : Resolve();
    // Answers go back even when asking or resolving failed, since a host may have answered some
    // requests before the failure.
    for (RMRequest& request : std::span(hostAnswers).first(count_)) {
      if (request.answered()) status = FirstFailure(status, host_->ReleaseColorantFormats({&request, 1}));
    }
    return status;
  }

 private:
  const RMModule& ModuleOf(RMKind kind) const { return *list_.modules[ToNumber(kind)]; }
  bool IsNeeded(RMKind kind) const { return ModuleOf(kind).CanSupply(context_, kind); }

  void Describe(bool hostSupplied) {
    for (uint8_t number = 1; number < kRMKindCount; ++number) {
      const RMKind kind{number};
      if (!list_.kinds.Has(kind) || list_.hostSupplied.Has(kind) != hostSupplied) continue;
      // A host-supplied kind is described even if the context has it already, because the host
      // sees that group whole; Resolve skips it later.
      if (hostSupplied || IsNeeded(kind)) requests_[count_++] = ModuleOf(kind).Describe(context_, kind);
    }
  }

  RMStatus Ask(std::span<RMRequest> requests) {
    return host_ ? host_->QueryColorantFormats(requests) : RMStatus::kNothingToWorkWith;
  }

  RMStatus AskHost() {
    const auto supplied = std::span(requests_).first(suppliedCount_);
    // One missing resource is enough to show the host the whole group; if none is missing, the
    // host is not asked for it.
    if (std::any_of(supplied.begin(), supplied.end(), [&](const RMRequest& r) { return IsNeeded(r.kind); })) {
      RETURN_IF_FAILED(Ask(supplied));
    }
    for (size_t i = suppliedCount_; i < count_; ++i) {
      if (list_.hostFormats.Has(requests_[i].kind)) RETURN_IF_FAILED(Ask({&requests_[i], 1}));
    }
    return RMStatus::kOk;
  }

  RMStatus Resolve() {
    for (RMRequest& request : std::span(requests_).first(count_)) {
      if (!IsNeeded(request.kind)) continue;
      const RMModule& module = ModuleOf(request.kind);
      // Configure steps in both for no answer and for a refused one. Its own result must pass the
      // same Check, so Install only ever sees accepted answers.
      if (!request.answered() || !module.Check(request)) {
        RETURN_IF_FAILED(module.Configure(context_, request));
        if (!request.answered()) return RMStatus::kModuleRefused;
        if (!module.Check(request)) return RMStatus::kMissingResource;
      }
      RETURN_IF_FAILED(module.Install(context_, request));
    }
    return RMStatus::kOk;
  }

  RMInfo& context_;
  const RMColorantList& list_;
  RMColorHost* host_;
  std::array<RMRequest, kRMKindCount> requests_;
  size_t count_ = 0;
  size_t suppliedCount_ = 0;
};

}  // namespace

RMRequest RMModule::Describe(const RMInfo& context, RMKind kind) const {
  // The answer stays std::monostate, which is what answered() takes as unanswered. Kinds that are
  // not spaces take the intent of the output role.
  return {.kind = kind,
          .objectClass = context.objectClass(),
          .intent = context.intent(RMIsSpaceKind(kind) ? RMRoleFromKind(kind) : RMRole::kOutput),
          .key = context.RMKeyBuild(),
          .colorFormat = context.registry().environment().pageFormat};
}

RMStatus RMModule::Configure(const RMInfo& context, RMRequest& request) const {
  return ColorConfigLoad(request, context.registry().environment());
}

const RMModule* RMModuleDispatch(RMKind kind) {
  if (RMIsSpaceKind(kind)) return &RMSpaceModule();
  return kind == RMKind::kScreens ? &RMScreenModule() : nullptr;
}

RMStatus RMDeviceSetup(RMInfo& context) { return DeviceSetup(context).Run(); }

RMColorantList RMColorantListInit(ColorFormat pageFormat) {
  RMColorantList list{.kinds = {RMKind::kSource, RMKind::kComparison, RMKind::kBlend, RMKind::kOutput}};
  if (BitsPerComponent(pageFormat) < 8) list.kinds.Add(RMKind::kScreens);
  return list;
}

}  // namespace inkcount
