// The memory and stream layer beneath FreeType.
#pragma once

#include "xpsrip/freetype2/library.h"
#include "xpsrip/pm/pool.h"

namespace inkcount {

// Allocation hooks that charge the pool. The record must outlive the library that is made over it.
FT_MemoryRec_ FT2XPSMemory(PMPool& pool);

// Makes `stream` read the file at `path` until its close function is called. For tools that hold fonts in files: the
// fonts of a document are always opened from memory.
FT_Error FT2XPSStreamOpen(FT_Stream stream, const char* path);

}  // namespace inkcount
