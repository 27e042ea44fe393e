// The input is a ZIP archive, or a listing of entries that is made into one: there a mutation may change the length of
// a part without breaking all that follows.
#include <algorithm>

#include "tests/fuzz/harness.h"

using namespace inkcount;

namespace {

std::string ZipOfListing(std::string_view listing) {
  std::vector<ZipEntry> entries;
  while (listing.starts_with(kListingSeparator)) {
    listing.remove_prefix(kListingSeparator.size());
    const std::string_view entry = listing.substr(0, listing.find(kListingSeparator));
    const std::string_view name = entry.substr(0, entry.find('\n'));
    entries.push_back({std::string(name), std::string(entry.substr(std::min(name.size() + 1, entry.size())))});
    listing.remove_prefix(entry.size());
  }
  return MakeZip(entries, {.deflate = false});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = InputText(data, size);
  Exercise(input.starts_with(kListingSeparator) ? ZipOfListing(input) : input, input, 2, 3);
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  const std::string input = InputText(data, size);
  const bool asMarkup = input.starts_with(kListingSeparator) && seed % 3 != 0;
  return asMarkup ? MutateMarkup(data, size, maxSize, seed, input) : LLVMFuzzerMutate(data, size, maxSize);
}
