// The start and the end of a graphics context.
#include "xpsrip/pdi/state/context.h"

#include "xpsrip/pdi/ops/clip_ops.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/reclaim.h"
#include "xpsrip/pdi/state/workspace.h"

namespace inkcount {

// The client kind must be stored before the graphics state is set up, because PDIRinitgraphics
// reads it to choose the pixel rule.
PDIContext::PDIContext(PMPool& jobPool, PDIClientKind client) : DLContext(jobPool) {
  clientKind = client;
  PDIRinitgraphics(*this);
}

PDIContext::~PDIContext() {
  PDIReclaimUnregister(*this);
  // Called from the destructor's body, while the members still exist, so the callback can read the
  // whole context.
  if (device.procs.close) device.procs.close(*this);
}

PoolPtr<PDIContext> PDIStateCreate(PMPool& pool, PDIClientKind client) {
  return MakePooled<PDIContext>({pool, {PMFlag::kEngine, PMFlag::kNoReclaim}}, pool, client);
}

PDIError PDIRprolog(PDIContext& context, size_t initialPathPoints, PDIPageCallback pageCallback) {
  context.pageCallback = pageCallback;
  context.pageDL.reset();
  PDIresetdevice(context);
  // Registered before the path reserves its points. A failed reservation leaves the context
  // registered, and its destructor takes it off again.
  PDIReclaimRegister(context);
  return context.path.Reserve(initialPathPoints);
}

void PDIRinitgraphics(PDIContext& context) {
  PDIRinitmatrix(context);
  context.path.Clear();
  PDIRinitclip(context);
  // A fresh state replaces the old one whole, so the client's pixel rule has to be set again after
  // it.
  context.graphics = PDIGraphicsState(context.pool);
  if (context.clientKind == PDIClientKind::kDefault) context.graphics.pixelRule = PDIPixelRule::kTouched;
}

}  // namespace inkcount
