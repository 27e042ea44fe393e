// Writes ZIP archives and the markup of a package's skeleton.
#include "tests/support/xps_builder.h"

#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <initializer_list>

namespace inkcount {
namespace {

// These are stems, which the code below completes with endings such as "/printticket" or
// "/content-types".
constexpr std::string_view kXps = "http://schemas.microsoft.com/xps/2005/06";
constexpr std::string_view kOpc = "http://schemas.openxmlformats.org/package/2006";
constexpr std::string_view kPrinting = "http://schemas.microsoft.com/windows/2003/08/printing";

// The views may point into temporaries made in the call's own braces, since those live until the
// full expression ends.
std::string Join(std::initializer_list<std::string_view> texts) {
  std::string joined;
  for (const std::string_view text : texts) joined += text;
  return joined;
}

// Not through printf, which would follow the locale.
std::string Number(double value) {
  // Room enough for the shortest text that reads back as the same double, at most 24 characters;
  // 816.0 comes out as "816".
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Low byte first, so 0x1234 in two bytes is 34 12. Higher bytes are dropped, so U16 holds up to
// 65535.
std::string LittleEndian(uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string U16(uint64_t value) { return LittleEndian(value, 2); }
std::string U32(uint64_t value) { return LittleEndian(value, 4); }

std::string Deflate(std::string data) {
  z_stream stream = {};
  // Negative window bits give a raw deflate stream, as ZIP wants it, without zlib's header and
  // checksum.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings above, and an output this large lets a single deflate call
  // finish the stream.
  std::string packed(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// "PageMediaSize" becomes "psk:PageMediaSize", while a name that has a prefix, such as
// "vendor:Tray", stays as it is.
std::string Keyword(std::string_view name) { return Join({name.find(':') == name.npos ? "psk:" : "", name}); }

// The value goes in as it is, so it must already be valid as XML text.
std::string ValueXml(std::string_view type, std::string_view value) {
  return Join({"<psf:Value xsi:type=\"xsd:", type, "\">", value, "</psf:Value>"});
}

// The entries of a package and its content types, as parts are added.
class PackageWriter {
 public:
  // Part names start with a slash, which the content types keep and the ZIP entry drops. An empty
  // content type adds no override, as for the .rels parts, which the default in Finish covers.
  void Add(const std::string& name, std::string_view contentType, std::string data) {
    if (!contentType.empty()) types_ += Join({"<Override PartName=\"", name, "\" ContentType=\"", contentType, "\"/>"});
    entries_.push_back({name.substr(1), std::move(data)});
  }

  void AddRelationships(const std::string& source, const std::vector<XpsRelationship>& relationships) {
    // "/Documents/1/Pages/1.fpage" gets "/Documents/1/Pages/_rels/1.fpage.rels". The root "/" has
    // an empty file name and gets "/_rels/.rels".
    const size_t file = source.rfind('/') + 1;
    if (relationships.empty()) return;
    Add(Join({source.substr(0, file), "_rels/", source.substr(file), ".rels"}), "", RelationshipsXml(relationships));
  }

  // `kind` completes the content type.
  void AddFixedPart(const std::string& name, std::string_view kind, std::string markup,
                    const std::optional<std::string>& ticket, std::vector<XpsRelationship> relationships = {}) {
    Add(name, Join({"application/vnd.ms-package.xps-", kind, "+xml"}), std::move(markup));
    // `relationships` is this call's own copy, so the ticket of one page does not reach the next.
    // The ticket comes last and leaves the Ids of the others unchanged.
    if (ticket) relationships.push_back({"printticket", name + ".ticket"});
    AddRelationships(name, relationships);
    if (ticket) Add(name + ".ticket", "application/vnd.ms-printing.printticket+xml", *ticket);
  }

  // For one use, as it moves the entries out. The content types are complete only after the last
  // Add, yet are placed at the front of the package.
  std::vector<ZipEntry> Finish() {
    const std::string types =
        Join({"<Types xmlns=\"", kOpc, "/content-types\">",
              R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)",
              types_, "</Types>"});
    entries_.insert(entries_.begin(), {"[Content_Types].xml", types});
    return std::move(entries_);
  }

 private:
  std::vector<ZipEntry> entries_;
  std::string types_;
};

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries, ZipOptions options) {
  // Then the local header has zeros for the checksum and sizes, and a descriptor after the data
  // supplies them. The central directory has the real values either way.
  const bool described = options.sizes != ZipSizes::kInHeader;
  const bool zip64 = options.sizes == ZipSizes::kZip64Descriptor || options.zip64Extra;
  std::string zip;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    const std::string data = options.deflate ? Deflate(entry.data) : entry.data;
    // Taken over the data before compression, as ZIP defines it.
    const std::string crc = U32(crc32_z(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size()));
    // The version needed (45 for Zip64, otherwise 20), the flags (8 announces a descriptor), the
    // method (8 is deflate, 0 stored), and an empty time and date.
    const std::string how = U16(zip64 ? 45 : 20) + U16(described ? 8 : 0) + U16(options.deflate ? 8 : 0) + U32(0);
    const std::string sizes = crc + U32(data.size()) + U32(entry.data.size());
    // Zip64's field has the original size first and the packed size second, the reverse of the
    // header. With a descriptor its 16 bytes are zero too.
    const std::string extra =
        !options.zip64Extra ? ""
        : described         ? Join({U16(1), U16(16), std::string(16, '\0')})
                            : Join({U16(1), U16(16), LittleEndian(entry.data.size(), 8), LittleEndian(data.size(), 8)});

    // zip.size() is the offset of this entry's local header, so the directory record has to be
    // made before the entry is appended. The ten zeros are the comment length, disk number and
    // attributes.
    directory += Join({"PK\1\2", U16(20), how, sizes, U16(entry.name.size()), U16(0), std::string(10, '\0'),
                       U32(zip.size()), entry.name});
    zip += Join({"PK\3\4", how, described ? std::string(sizes.size(), '\0') : sizes, U16(entry.name.size()),
                 U16(extra.size()), entry.name, extra, data});
    if (described) {
      const int width = zip64 ? 8 : 4;
      // The escape \10 is octal, for byte 8. The sizes here are 8 bytes wide in Zip64 and 4
      // otherwise.
      zip += Join({"PK\7\10", crc, LittleEndian(data.size(), width), LittleEndian(entry.data.size(), width)});
    }
  }
  const std::string count = U16(entries.size());
  // The directory follows straight after the entries, so the length of `zip` is its offset. The
  // first U32(0) covers the two disk numbers.
  return Join({zip, directory, "PK\5\6", U32(0), count, count, U32(directory.size()), U32(zip.size()), U16(0)});
}

std::vector<ZipEntry> SplitIntoPieces(const ZipEntry& entry, size_t count) {
  std::vector<ZipEntry> pieces;
  for (size_t i = 0; i < count; ++i) {
    // Each piece begins where the one before ends, so nothing is lost to rounding: 10 bytes in 3
    // pieces split at 0, 3, 6 and 10. With more pieces than bytes, some are empty.
    const size_t begin = entry.data.size() * i / count;
    const size_t end = entry.data.size() * (i + 1) / count;
    // Two pieces of "a" are named "a/[0].piece" and "a/[1].last.piece".
    pieces.push_back({Join({entry.name, "/[", std::to_string(i), i + 1 == count ? "].last.piece" : "].piece"}),
                      entry.data.substr(begin, end - begin)});
  }
  return pieces;
}

std::string RelationshipsXml(const std::vector<XpsRelationship>& relationships) {
  std::string xml = Join({"<Relationships xmlns=\"", kOpc, "/relationships\">"});
  for (size_t i = 0; i < relationships.size(); ++i) {
    const auto& [type, target] = relationships[i];
    // The index keeps the Ids unique within one part. A type without a colon is a short name below
    // kXps, and a full URI is used as it is.
    xml += Join({"<Relationship Id=\"R", std::to_string(i), "\" Type=\"",
                 type.find(':') == type.npos ? Join({kXps, "/", type}) : type, "\" Target=\"", target, "\"/>"});
  }
  return xml + "</Relationships>";
}

// `attributes` lands inside the start tag and `body` between the tags, both unchanged, so the body
// can use the prefixes x and mc.
std::string FixedPageXml(std::string_view body, double width, double height, std::string_view attributes) {
  return Join({"<FixedPage xmlns=\"", kXps, "\" xmlns:x=\"", kXps, "/resourcedictionary-key\"",
               " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xml:lang=\"en\" Width=\"",
               Number(width), "\" Height=\"", Number(height), "\" ", attributes, ">", body, "</FixedPage>"});
}

// The body can use the prefixes psf, psk, xsi, xsd, kit and vendor, which are declared here.
std::string PrintTicketXml(std::string_view body) {
  return Join({"<psf:PrintTicket version=\"1\" xmlns:psf=\"", kPrinting, "/printschemaframework\" xmlns:psk=\"",
               kPrinting, "/printschemakeywords\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
               " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:kit=\"http://example.com/imaging/rvx/8.0\"",
               " xmlns:vendor=\"http://example.com/windows/2003/08/printing/KORVALDPRINTER\">", body,
               "</psf:PrintTicket>"});
}

std::string TicketFeature(std::string_view feature, std::string_view option, std::string_view optionContent) {
  return Join({"<psf:Feature name=\"", Keyword(feature), "\"><psf:Option name=\"", Keyword(option), "\">",
               optionContent, "</psf:Option></psf:Feature>"});
}

std::string TicketProperty(std::string_view name, std::string_view type, std::string_view value) {
  return Join({"<psf:ScoredProperty name=\"", Keyword(name), "\">", ValueXml(type, value), "</psf:ScoredProperty>"});
}

std::string TicketProperty(std::string_view name, long long value) {
  return TicketProperty(name, "integer", std::to_string(value));
}

std::string TicketParameter(std::string_view name, std::string_view value) {
  return Join({"<psf:ParameterInit name=\"", Keyword(name), "\">", ValueXml("string", value), "</psf:ParameterInit>"});
}

// Both sizes go inside the option: 210000 by 297000 is A4.
std::string TicketMediaSize(std::string_view option, long long widthMicrons, long long heightMicrons) {
  return TicketFeature(
      "PageMediaSize", option,
      TicketProperty("MediaSizeWidth", widthMicrons) + TicketProperty("MediaSizeHeight", heightMicrons));
}

// Starts the first document on demand, so a builder that never calls AddDocument still puts its
// pages in one.
XpsBuilder::Document& XpsBuilder::LatestDocument() {
  return documents_.empty() ? documents_.emplace_back() : documents_.back();
}

// Later pages and document tickets go to this document. AddPage, AddDocument, AddPage makes two
// documents of one page each.
XpsBuilder& XpsBuilder::AddDocument() {
  documents_.emplace_back();
  return *this;
}

XpsBuilder& XpsBuilder::AddPage(std::string_view body, double width, double height, std::string_view attributes) {
  return AddRawPage(FixedPageXml(body, width, height, attributes));
}

XpsBuilder& XpsBuilder::AddRawPage(std::string markup) {
  LatestDocument().pages.push_back({std::move(markup), std::nullopt});
  return *this;
}

XpsBuilder& XpsBuilder::AddResource(std::string_view name, std::string_view contentType, std::string data) {
  // Entries gives this list to each page of each document, including those added before the
  // resource. AddPart alone relates the part to nothing.
  resources_.push_back({"required-resource", std::string(name)});
  return AddPart(name, contentType, std::move(data));
}

XpsBuilder& XpsBuilder::AddPart(std::string_view name, std::string_view contentType, std::string data) {
  parts_.push_back({std::string(name), std::string(contentType), std::move(data)});
  return *this;
}

XpsBuilder& XpsBuilder::AddRootRelationship(XpsRelationship relationship) {
  rootRelationships_.push_back(std::move(relationship));
  return *this;
}

XpsBuilder& XpsBuilder::SetJobTicket(std::string_view body) {
  jobTicket_ = PrintTicketXml(body);
  return *this;
}

XpsBuilder& XpsBuilder::SetDocumentTicket(std::string_view body) {
  LatestDocument().ticket = PrintTicketXml(body);
  return *this;
}

XpsBuilder& XpsBuilder::SetPageTicket(std::string_view body) {
  // Needs a page in the latest document, so it comes after AddPage or AddRawPage.
  LatestDocument().pages.back().ticket = PrintTicketXml(body);
  return *this;
}

// Leaves the builder unchanged, so it can be called again, or between further additions.
std::vector<ZipEntry> XpsBuilder::Entries() const {
  const auto folderOf = [](size_t document) { return "/Documents/" + std::to_string(document + 1) + "/"; };
  // Relative to the document's folder, as the markup refers to it. Joined to folderOf it is the
  // full part name, "/Documents/1/Pages/1.fpage" for the first.
  const auto pageName = [](size_t page) { return "Pages/" + std::to_string(page + 1) + ".fpage"; };
  PackageWriter package;
  package.AddRelationships("/", rootRelationships_);

  std::string sequence = Join({"<FixedDocumentSequence xmlns=\"", kXps, "\">"});
  // The sequence names the documents by absolute part names, which must match those given to
  // AddFixedPart below.
  for (size_t d = 0; d < documents_.size(); ++d) {
    sequence += Join({"<DocumentReference Source=\"", folderOf(d), "FixedDocument.fdoc\"/>"});
  }
  package.AddFixedPart("/FixedDocumentSequence.fdseq", "fixeddocumentsequence", sequence + "</FixedDocumentSequence>",
                       jobTicket_);

  for (size_t d = 0; d < documents_.size(); ++d) {
    const std::vector<Page>& pages = documents_[d].pages;
    std::string document = Join({"<FixedDocument xmlns=\"", kXps, "\">"});
    for (size_t p = 0; p < pages.size(); ++p) document += Join({"<PageContent Source=\"", pageName(p), "\"/>"});
    package.AddFixedPart(folderOf(d) + "FixedDocument.fdoc", "fixeddocument", document + "</FixedDocument>",
                         documents_[d].ticket);
    for (size_t p = 0; p < pages.size(); ++p) {
      package.AddFixedPart(folderOf(d) + pageName(p), "fixedpage", pages[p].markup, pages[p].ticket, resources_);
    }
  }
  // Extra parts come last, in the order they were added, and under the names given, which need
  // their leading slash.
  for (const Part& part : parts_) package.Add(part.name, part.contentType, part.data);
  return package.Finish();
}

void XpsBuilder::WriteTo(const std::string& path, ZipOptions options) const {
  std::ofstream(path, std::ios::binary) << Build(options);
}

}  // namespace inkcount
