/*
 * Compares two keys byte by byte, with a mask that separates the id fields from the set fields so
 * that each mode can treat them differently.
 */
#include "xpsrip/ccm/selection_key.h"

#include <cstddef>

namespace inkcount {

bool ColorKeyMatch(const ColorSelectionKey& request, const ColorSelectionKey& candidate, ColorKeyMode mode) {
  using enum ColorSelectionKey::Field;
  constexpr auto kIdBits = ColorSelectionKey().AddAll(kSourceId).AddAll(kComparisonId).AddAll(kBlendId).bits();
  const bool compareIds = mode == ColorKeyMode::kExact || mode == ColorKeyMode::kCoveredSameIds;
  const bool equalSets = mode == ColorKeyMode::kExact || mode == ColorKeyMode::kSameSets;

  for (size_t i = 0; i < kIdBits.size(); ++i) {
    const unsigned differing = request.bits()[i] ^ candidate.bits()[i];
    if (compareIds && (differing & kIdBits[i])) return false;
    // For a covered match, request bits 0011 accept candidate 0111, as the differing bit 0100 is
    // not requested; equal sets would refuse it.
    if ((equalSets ? differing : differing & request.bits()[i]) & ~kIdBits[i]) return false;
  }
  return true;
}

}  // namespace inkcount
