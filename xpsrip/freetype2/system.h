// The memory and stream layer beneath FreeType.
#pragma once

#include "xpsrip/freetype2/library.h"
#include "xpsrip/pm/pool.h"

namespace inkcount {

// Allocation hooks that charge the job's pool. They must outlive the library that is made over them.
//
// FreeType does not survive every refusal: in places it goes on with a null pointer. So what the job's pool refuses is
// lent from a reserve, and the call runs to its end. The caller sees from pool.failures() that it has failed.
class FT2XPSMemory {
 public:
  explicit FT2XPSMemory(PMPool& pool) : pool_(pool) {}

  FT_Memory record() { return &record_; }

 private:
  static constexpr size_t kReserveBytes = size_t{32} << 20;

  static void* FRSpoolalloc(FT_Memory memory, long size);
  static void* FRSpoolrealloc(FT_Memory memory, long currentSize, long size, void* block);
  static void FRSpoolfree(FT_Memory, void* block) { PMFree(block); }

  PMPool& pool_;
  PMPool reserve_{kReserveBytes};
  FT_MemoryRec_ record_ = {this, FRSpoolalloc, FRSpoolfree, FRSpoolrealloc};
};

// Makes `stream` read the file at `path` until its close function is called. For tools that hold fonts in files: the
// fonts of a document are always opened from memory.
FT_Error FT2XPSStreamOpen(FT_Stream stream, const char* path);

}  // namespace inkcount
