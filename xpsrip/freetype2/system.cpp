#include "xpsrip/freetype2/system.h"

#include <cstdio>

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

PMPool& PoolOf(FT_Memory memory) { return *static_cast<PMPool*>(memory->user); }

void* FRSpoolalloc(FT_Memory memory, long size) { return PMAlloc(PoolOf(memory), ToSize(size), PMFlag::kEngine); }

void* FRSpoolrealloc(FT_Memory memory, long /*currentSize*/, long size, void* block) {
  return PMReallocRetry(PoolOf(memory), block, ToSize(size), PMFlag::kEngine);
}

void FRSpoolfree(FT_Memory, void* block) { PMFree(block); }

std::FILE* FileOf(FT_Stream stream) { return static_cast<std::FILE*>(stream->descriptor.pointer); }

// A count of 0 asks for a seek alone, and is answered with 0 for success.
unsigned long ReadFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  const bool sought = offset <= stream->size && std::fseek(FileOf(stream), static_cast<long>(offset), SEEK_SET) == 0;
  if (count == 0) return sought ? 0 : 1;
  return sought ? std::fread(buffer, 1, count, FileOf(stream)) : 0;
}

void CloseFile(FT_Stream stream) {
  std::fclose(FileOf(stream));
  stream->descriptor.pointer = nullptr;
  stream->size = 0;
  stream->base = nullptr;
}

}  // namespace

FT_MemoryRec_ FT2XPSMemory(PMPool& pool) { return {&pool, FRSpoolalloc, FRSpoolfree, FRSpoolrealloc}; }

FT_Error FT2XPSStreamOpen(FT_Stream stream, const char* path) {
  if (!stream) return FT_Err_Invalid_Stream_Handle;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return FT_Err_Cannot_Open_Resource;
  const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : 0;
  *stream = {};
  stream->descriptor.pointer = file;
  stream->size = size > 0 ? static_cast<unsigned long>(size) : 0;
  stream->read = ReadFile;
  stream->close = CloseFile;
  return FT_Err_Ok;
}

}  // namespace inkcount
