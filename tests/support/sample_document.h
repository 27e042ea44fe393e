// A small document that uses every kind of content, and the pieces that it is made of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/xps_builder.h"

namespace inkcount {

inline constexpr char kProfileContentType[] = "application/vnd.ms-color.iccprofile";
inline constexpr double kSamplePageSide = 100;

// A package without pages that has two fonts, an image of each format, four profiles and a remote dictionary.
XpsBuilder SampleResources();

// Markup for a page of kSamplePageSide units over those resources, each on one subject.
const std::vector<std::string>& SampleBodies();

// The content of PrintTickets that use every kind of feature between them.
const std::vector<std::string>& SampleTickets();

// A page for each body and a gray and a black one, in two documents, with tickets at all levels, discard control and
// an interleaved part.
std::vector<ZipEntry> SampleDocument();
inline int SamplePageCount() { return static_cast<int>(SampleBodies().size()) + 2; }

// A path that is filled with the top left 16 by 16 units of an image.
std::string ImageMarkup(std::string_view source, std::string_view pathAttributes, std::string_view viewport,
                        std::string_view tileMode = "None");

}  // namespace inkcount
