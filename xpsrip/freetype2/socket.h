// The font socket over FreeType: TrueType and CFF faces from memory, hinted and rendered in one bit. Every socket has a
// library of its own, so jobs on different threads never meet.
#pragma once

#include "xpsrip/pdi/font/socket.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// Null when memory runs out. All the memory of FreeType comes from the pool.
PoolPtr<FRSSocket> FT2XPSSocketCreate(PMPool& pool);

}  // namespace inkcount
