/*
 * Supplies FreeType with memory and file access through the callbacks its records hold. An
 * allocation tries the job's pool first and the reserve second, and a resize takes the same route,
 * so a block may live in either and is freed by its address alone. A stream keeps its open file in
 * the descriptor, where reads find it until the close callback releases it.
 */
#include "xpsrip/freetype2/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

std::FILE* FileOf(FT_Stream stream) { return static_cast<std::FILE*>(stream->descriptor.pointer); }

// A count of 0 asks for a seek alone, and is answered with 0 for success.
unsigned long ReadFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  // The size came from a long, so an offset within it survives the cast.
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

void* FT2XPSMemory::FRSpoolalloc(FT_Memory memory, long size) {
  auto& self = *static_cast<FT2XPSMemory*>(memory->user);
  void* block = PMAlloc(self.pool_, ToSize(size), PMFlag::kEngine);
  return block ? block : PMAlloc(self.reserve_, ToSize(size));
}

// Always by copying, since the block may have to change pools.
void* FT2XPSMemory::FRSpoolrealloc(FT_Memory memory, long currentSize, long size, void* block) {
  void* resized = FRSpoolalloc(memory, size);
  // On failure the old block stays valid and still belongs to FreeType.
  if (!resized || !block) return resized;
  std::memcpy(resized, block, ToSize(std::min(currentSize, size)));
  PMFree(block);
  return resized;
}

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
