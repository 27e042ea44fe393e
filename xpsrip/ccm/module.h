// Modules turn a context's needs into objects. Each serves some kinds of resource in the same steps: describe the
// need, have it answered, check the answer, install what it stands for. Modules have no state.
#pragma once

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/request.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

class RMModule {
 public:
  // False when the context has the resource already or needs none.
  virtual bool CanSupply(const RMInfo& context, RMKind kind) const = 0;
  // The request for the kind, as yet unanswered.
  virtual RMRequest Describe(const RMInfo& context, RMKind kind) const;
  // Answers a request that the host did not.
  virtual RMStatus Configure(const RMInfo& context, RMRequest& request) const;
  virtual bool Check(const RMRequest& request) const = 0;
  // Binds the objects of an accepted answer: those of a relative where they match, else new ones. Whatever they need
  // of an answer that is not permanent is copied.
  virtual RMStatus Install(RMInfo& context, const RMRequest& request) const = 0;

 protected:
  ~RMModule() = default;
};

const RMModule& RMSpaceModule();
const RMModule& RMScreenModule();

// The built-in module of a kind; there is none for the tables.
const RMModule* RMModuleDispatch(RMKind kind);

// Has the modules resolve everything that the context lacks, after the host has had its say.
RMStatus RMDeviceSetup(RMInfo& context);

}  // namespace inkcount
