// What the engine gives back when the job's pool runs short.
#pragma once

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Takes the pool's slots for the engine's idle buffers and, at three rising urgencies, for the page's display list.
// PDIRprolog and the context's destructor call these.
void PDIReclaimRegister(PDIContext& context);
void PDIReclaimUnregister(PDIContext& context);

}  // namespace inkcount
