// The input is the content of up to three PrintTickets: the job's, the document's and the page's.
#include <numeric>
#include <sstream>

#include "tests/fuzz/harness.h"

using namespace inkcount;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and copied for each input, so that the tickets of one input never reach the next.
  // It has text, a transparent group and an image, which gives the settings something to act on.
  static const XpsBuilder page = SampleResources().AddPage(
      R"(<Glyphs FontUri="/font.ttf" FontRenderingEmSize="20" OriginX="9" OriginY="25" UnicodeString="AB" Fill="#C00000"/>)"
      R"(<Canvas Opacity="0.5"><Path Data="M 5,5 H 70 V 50 Z" Fill="ContextColor /cmyk.icc 1,0.1,0.8,0.3,0" Stroke="#0000FF"/>)" +
          ImageMarkup("/alpha.png", R"(Data="M 5,5 H 45 V 45 H 5 Z")", "5,5,40,40") + "</Canvas>",
      kSamplePageSide, 80, R"(ContentBox="5,5,80,60" BleedBox="-5,-5,110,90")");
  const std::string input = InputText(data, size);
  XpsBuilder xps = page;
  std::istringstream tickets(input);
  // The parts go to job, document and page in this order. "a" sets only the job's ticket, "a||c"
  // sets an empty one for the document, and what follows a third separator is ignored.
  for (const auto set : {&XpsBuilder::SetJobTicket, &XpsBuilder::SetDocumentTicket, &XpsBuilder::SetPageTicket}) {
    if (std::string ticket; std::getline(tickets, ticket, kTicketSeparator)) (xps.*set)(ticket);
  }
  Exercise(xps.Build({.deflate = false}), input, 1, 3);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  // Joins all samples, so that a mutation can bring elements of any ticket into any other.
  static const std::string donor = std::accumulate(SampleTickets().begin(), SampleTickets().end(), std::string());
  return MutateMarkup(data, size, maxSize, seed, donor);
}
