// The input is the content of a FixedPage. One that begins with a blank is printed in gray, with a tab in black.
#include <numeric>

#include "tests/fuzz/harness.h"

using namespace inkcount;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const XpsBuilder resources = SampleResources();
  const std::string body = InputText(data, size);
  XpsBuilder xps = resources;
  xps.AddPage(body, kSamplePageSide, kSamplePageSide);
  if (body.starts_with(' ')) xps.SetPageTicket(TicketFeature("PageOutputColor", "Grayscale"));
  if (body.starts_with('\t')) xps.SetPageTicket(SampleTickets()[3]);
  Exercise(xps.Build({.deflate = false}), body, 1);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  static const std::string donor = std::accumulate(SampleBodies().begin(), SampleBodies().end(), std::string());
  return MutateMarkup(data, size, maxSize, seed, donor);
}
