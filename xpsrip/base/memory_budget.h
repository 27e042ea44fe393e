// How much memory one buffer of a page's data may take at once, for every layer that holds such a buffer.
#pragma once

#include <cstddef>

namespace inkcount {

// In bytes: a part inflated whole when a stream is opened on it, a PNG's image data inflated whole or one of its
// chunks read in one piece, and the source rows that one image cell needs. Few are live together (a page's markup, a
// dictionary that it names, the image being drawn), so they cost a job a few times this at worst over the few tens of
// mebibytes that its pages take. It covers all but photographs printed at full size, which are then read in batches
// or blocks: memory stays flat at the price of a call for each.
inline constexpr size_t kBufferBudget = size_t{4} << 20;

}  // namespace inkcount
