// The library's whole outside interface.
#include <new>

#include "host/interface_manager.h"
#include "inkcount/inkcount.h"

struct InkCountHandle : inkcount::CInterfaceManager {
  using CInterfaceManager::CInterfaceManager;
};

// Null when memory runs out; VNT_Initialize accepts that null and returns 0.
InkCountHandle* VNT_CreateHandle(const char* options, void*) { return new (std::nothrow) InkCountHandle(options); }

int32_t VNT_Initialize(InkCountHandle* handle, const char* options, void*) {
  if (!handle) return 0;
  handle->Initialize(options);
  return 1;
}

// A null argument gives 0, just as a page without ink does, so a caller who must tell them apart
// has to check first.
int32_t VNT_Process(InkCountHandle* handle, const void* source, InkCountResult* result) {
  return handle && source && result ? handle->Process(source, *result) : 0;
}

int32_t VNT_ReleaseHandle(InkCountHandle* handle) {
  if (!handle) return 0;
  delete handle;
  return 1;
}
