// What the XPS targets share: each wraps its input in a package, and that is counted like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/sample_document.h"

namespace inkcount {

// In a package that is written as text, this comes before each entry's name, and a line break after it.
inline constexpr std::string_view kListingSeparator = "\n==";
// Between the tickets of the job, the document and the page.
inline constexpr char kTicketSeparator = '|';

inline std::string InputText(const uint8_t* data, size_t size) { return {data, data + size}; }

// Counts the first pages in every count mode, by their cells as hosts count them and again from whole rectangles, with
// the wide way of weighing colours on one route and the plain way on the other; then through a handle, as a host does,
// in one mode. Ends the program when any two differ, when the job leaks; and, for a share of the inputs, when a second
// job that goes through the pages backwards and is refused one allocation gives a page other counts.
void Exercise(const std::string& package, const std::string& input, int pageCount, int reduceShift = 2);

// Byte mutations of markup nearly always end at the XML parser. These mostly keep it well formed: they change numbers,
// words and attributes, and copy, drop and nest elements, taking new material from `donor`.
size_t MutateMarkup(uint8_t* data, size_t size, size_t maxSize, unsigned seed, std::string_view donor);

}  // namespace inkcount
