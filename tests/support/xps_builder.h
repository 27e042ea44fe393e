// Small XPS packages in memory. Bytes are held in std::string throughout.
//
//   XpsBuilder xps;
//   xps.AddResource("/image.png", "image/png", pngBytes);
//   xps.AddPage(R"(<Path Data="M 0,0 H 96 V 96 H 0 Z" Fill="#000000"/>)", 192, 96);
//   xps.SetJobTicket(TicketFeature("PageOutputColor", "Grayscale"));
//   MemoryHostStream stream(xps.Build());  // or xps.WriteTo(path)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/memory_stream.h"

namespace inkcount {

struct ZipEntry {
  std::string name;
  std::string data;
};

enum class ZipSizes { kInHeader, kDescriptor, kZip64Descriptor };

struct ZipOptions {
  bool deflate = true;
  ZipSizes sizes = ZipSizes::kInHeader;
  // A ZIP64 extra field in each local header, which holds the sizes or, as streaming writers leave it, zeros. The
  // entries then need version 4.5, and so descriptors of 64-bit sizes.
  bool zip64Extra = false;
};

// A complete archive with the entries in the given order.
std::string MakeZip(const std::vector<ZipEntry>& entries, ZipOptions options = {});

// The entry as `count` pieces of about equal length.
std::vector<ZipEntry> SplitIntoPieces(const ZipEntry& entry, size_t count);

struct XpsRelationship {
  std::string type;  // What follows the XPS namespace and a slash, such as "printticket"; or a whole URI.
  std::string target;
};

std::string RelationshipsXml(const std::vector<XpsRelationship>& relationships);

// A FixedPage around `body`. The prefixes x (keys) and mc are bound; `attributes` go into its start tag.
std::string FixedPageXml(std::string_view body, double width = 816, double height = 1056,
                         std::string_view attributes = "");

// A PrintTicket around `body`. The prefixes psf, psk, xsi, xsd, kit and vendor are bound. In the pieces below, a name
// without a prefix gets psk.
std::string PrintTicketXml(std::string_view body);
std::string TicketFeature(std::string_view feature, std::string_view option, std::string_view optionContent = "");
std::string TicketProperty(std::string_view name, long long value);  // A ScoredProperty.
std::string TicketProperty(std::string_view name, std::string_view type, std::string_view value);
std::string TicketParameter(std::string_view name, std::string_view value);  // A ParameterInit.
std::string TicketMediaSize(std::string_view option, long long widthMicrons, long long heightMicrons);

class XpsBuilder {
 public:
  // Starts another document; the first comes by itself.
  XpsBuilder& AddDocument();

  // A page of the latest document, named "/Documents/<d>/Pages/<p>.fpage" with both numbers from 1. Sizes are in 1/96
  // inch.
  XpsBuilder& AddPage(std::string_view body, double width = 816, double height = 1056,
                      std::string_view attributes = "");
  // The same from a part's whole content.
  XpsBuilder& AddRawPage(std::string markup);

  // A part under an absolute name such as "/font.ttf". Every page has a required-resource relationship to every
  // resource, and none to a plain part. An empty content type leaves the part without one.
  XpsBuilder& AddResource(std::string_view name, std::string_view contentType, std::string data);
  XpsBuilder& AddPart(std::string_view name, std::string_view contentType, std::string data);
  XpsBuilder& AddRootRelationship(XpsRelationship relationship);

  // Each takes the content of a PrintTicket element; the last two are for the latest document and page.
  XpsBuilder& SetJobTicket(std::string_view body);
  XpsBuilder& SetDocumentTicket(std::string_view body);
  XpsBuilder& SetPageTicket(std::string_view body);

  // Content types first, and each part ahead of its relationships. For tests that reorder or damage them.
  std::vector<ZipEntry> Entries() const;
  std::string Build(ZipOptions options = {}) const { return MakeZip(Entries(), options); }
  void WriteTo(const std::string& path, ZipOptions options = {}) const;

 private:
  struct Part {
    std::string name;
    std::string contentType;
    std::string data;
  };
  struct Page {
    std::string markup;
    std::optional<std::string> ticket;
  };
  struct Document {
    std::vector<Page> pages;
    std::optional<std::string> ticket;
  };

  Document& LatestDocument();

  std::vector<Document> documents_;
  std::vector<Part> parts_;
  std::vector<XpsRelationship> resources_;
  std::vector<XpsRelationship> rootRelationships_ = {{"fixedrepresentation", "/FixedDocumentSequence.fdseq"}};
  std::optional<std::string> jobTicket_;
};

}  // namespace inkcount
