// The parser, its tables, markup compatibility and attribute values, through handlers that write down what they see.
#include "xpsrip/xps/markup/parser.h"

#include <gmock/gmock.h>

#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/package/directory.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using enum XPSElementId;
using testing::HasSubstr;

// The parser knows neither urn:v nor urn:w, while the prefix xps stands for a namespace it
// supports. A Choice that requires xps is therefore taken, and one that requires v is not.
constexpr char kForeign[] = R"(xmlns:v="urn:v" xmlns:w="urn:w" xmlns:xps="http://schemas.microsoft.com/xps/2005/06")";

// An element's Name, followed by those of its children in parentheses.
struct Outline : XPSResource {
  // Outlines travel through the parser as an existing kind of resource.
  static constexpr XPSResourceType kType = XPSResourceType::kDrawable;
  Outline(PMPool& pool, std::string inText) : XPSResource(pool, kType), text(std::move(inText)) {}
  std::string text;
};

// Counts handlers that were created but have not yet had their End call. It is lowered in End and
// not in a destructor, so 0 proves that each element was ended, after a failure too.
int openElements = 0;

template <XPSElementId Id>
class OutlineElement : public XPSElementOf<Id> {
 public:
  OutlineElement() { ++openElements; }

 private:
  XPSErrorCode Child(XPSParser&, Ref<XPSResource> object) override {
    // Children are joined in the order in which they are delivered, so the outline also checks
    // document order. A child whose text ends in "refused" makes the handler fail, which lets
    // markup provoke an error between parent and child.
    children_ += XPSResourceCast<Outline>(object)->text;
    return children_.ends_with("refused") ? kIncorrectType : kOk;
  }

  // Pays no heed to the status it is given and answers kOk whenever memory suffices. A failure in
  // the markup must therefore be remembered by the parser itself.
  XPSErrorCode End(XPSParser& parser, XPSErrorCode) override {
    --openElements;
    const std::string name = this->attributes.name.c_str();
    this->created =
        MakeRef<Outline>(parser.pool(), parser.pool(), children_.empty() ? name : name + "(" + children_ + ")");
    return this->created ? kOk : kOutOfMemory;
  }

  std::string children_;
};

// Elements other than these three have no handler here. They are still checked against the content
// model but leave nothing in the outline.
constexpr XPSMarkupBindings kOutlining =
    XPSMarkupBindings().Bind<OutlineElement<kFixedPage>, OutlineElement<kCanvas>, OutlineElement<kPath>>();

// Runs one parse to its end inside the constructor. The job and the parser are gone afterwards;
// status, log and outline remain to be looked at.
struct Parse {
  Parse(PMPool& pool, std::string_view markup, const XPSMarkupBindings& bindings = kOutlining,
        XPSElementId root = kFixedPage) {
    XPSJob job(pool, log, severityTable);
    // The part name is the base for relative URIs and also appears in messages, so the expected
    // texts below depend on it.
    XPSParser parser(job, root, bindings);
    status = parser.Init("Pages/1.fpage");
    if (!Failed(status)) status = parser.ParseBuffer(AsBytes(markup), XPSFeed::kLast);
    // After a failure there is no root object, the cast gives null and the outline stays empty.
    if (const auto object = XPSResourceCast<Outline>(parser.TakeRootObject())) outline = object->text;
    // The parser still exists at this point, so every End call must have come from parsing itself
    // and not from the parser's destruction.
    EXPECT_EQ(openElements, 0);
  }

  TestLog log;
  XPSSeverityTable severityTable;
  XPSErrorCode status;
  std::string outline;
};

std::string Page(std::string_view body, const std::string& attributes = "") {
  // All pages declare the same foreign namespaces, so a case only has to say how they are to be
  // treated.
  return FixedPageXml(body, 96, 96, kForeign + (" " + attributes));
}

std::string Repeated(std::string_view text, size_t count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

std::string Alternatives(const std::string& content) {
  return "<mc:AlternateContent>" + content + "</mc:AlternateContent>";
}
std::string Choice(const std::string& prefixes, const std::string& content = "") {
  return "<mc:Choice Requires='" + prefixes + "'>" + content + "</mc:Choice>";
}
std::string Fallback(const std::string& content = "") { return "<mc:Fallback>" + content + "</mc:Fallback>"; }

TEST(Parser, DeliversObjectsThroughCompatibilityMarkup) {
  const std::string a = "<Path Name='a'/>";
  const std::string b = "<Path Name='b'/>";
  const std::string ignorable = "mc:Ignorable='v w'";
  // An ignored element takes its content along, even an unknown element, unless ProcessContent
  // names it. Ignorable counts for the element that carries it as well as for what is inside. Of
  // several Choices the first whose prefixes are all understood is taken: "xps v" fails because of
  // v, its Junk is never checked, and the second matching Choice is passed over.
  const std::pair<std::string, const char*> cases[] = {
      {Page("<Canvas Name='c'>text" + a + "<Canvas Name='d'/></Canvas>" + b), "(c(ad)b)"},
      {Page("<v:X><Unknown/><v:X/>" + a + "</v:X>" + b, ignorable), "(b)"},
      {Page("<Path v:Opacity='x' Name='a' mc:Ignorable='v'/><v:X mc:Ignorable='v'/>"), "(a)"},
      {Page("<v:W x='1'>" + a + "</v:W><w:W>" + b + "</w:W>", "mc:ProcessContent='v:W' " + ignorable), "(a)"},
      {Page(a, ignorable + " mc:MustUnderstand='xps x' mc:PreserveElements='v:*' mc:PreserveAttributes='w:a'"), "(a)"},
      {Page(Alternatives(Choice("xps v", "<Junk/>") + Choice("xps", a) + Choice("xps", b) + Fallback(b)) + b), "(ab)"},
      {Page(Alternatives(Choice("v", a) + Fallback(b)) + Alternatives(Choice("v") + Fallback(a))), "(ba)"},
      {Page(Alternatives("<v:W>" + Choice("xps", a) + "</v:W><w:X/>"), "mc:ProcessContent='v:W' " + ignorable), "(a)"},
      // What is chosen satisfies the content model of the element around it.
      {Page("<Path Name='a'><Path.Fill>" + Alternatives(Choice("xps", "<SolidColorBrush/>")) + "</Path.Fill></Path>"),
       "(a)"},
      {Page("<Canvas Name='c'>" + a + "<Canvas.Resources/>" + b + "</Canvas>"), "(c(ab))"},
      {Page(a, "xmlns:k='https://any.host/imaging/RVX/8.0ignorable' k:Opaque='true'"), "(a)"},
      {"<?xml version='1.0' encoding='utf-8'?>" + Page(a), "(a)"},
  };
  // Each case has a pool of its own, so none can profit from memory left by the one before.
  for (const auto& [markup, outline] : cases) {
    TestPool pool;
    const Parse parse(pool, markup);
    EXPECT_EQ(parse.status, kOk) << markup << "\n" << parse.log.text();
    EXPECT_EQ(parse.outline, outline) << markup;
  }
}

TEST(Parser, RefusesBadMarkupWithCodeAndMessage) {
  // A gradient needs more than one stop, so a single one makes the handling of its end tag fail.
  const std::string stop = "<GradientStop/>";
  const struct {
    std::string markup;
    XPSErrorCode status;
    const char* message;
  } cases[] = {
      {"", kEmptyXml, ""},
      {Page("<Canvas>").substr(0, Page("").rfind('<')), kXmlStructure, "incomplete XML data stream"},
      {Page("\n\n<Canvas></Path>"), kXmlStructure, "\"mismatched tag\" while processing \"Pages/1.fpage\" line 3"},
      {"<!DOCTYPE x [<!ENTITY a 'b'>]>" + Page(""), kInvalidTag, "DTD not allowed"},
      {"<?xml version='1.1'?>" + Page(""), kUnsupportedAttribute, "expected XML Version 1.0 - got 1.1"},
      {"<?xml version='1.0' encoding='koi8-r'?>" + Page(""), kUnsupportedAttribute, "UTF-16 - got koi8-r"},
      {"<FixedPage/>", kInvalidTag, "Unknown Element \"FixedPage\""},
      {Page("<Canvas><v:X/></Canvas>"), kInvalidTag, "Possible Element \"Canvas.Clip\""},
      {Page("<Path><Path.Data><PathGeometry/></Path.Data><Path.Fill/></Path>"), kInvalidTag, "No Child elements"},
      {Page("<Canvas><Canvas.Resources/><Canvas.Resources/></Canvas>"), kInvalidTag, "Unknown Element"},
      {Page("<Path><Path.Fill><RadialGradientBrush><RadialGradientBrush.GradientStops>" + stop +
            "</RadialGradientBrush.GradientStops></RadialGradientBrush></Path.Fill></Path>"),
       kInvalidTag, "XPSRadialGradientBrush_GradientStopsEnd function received error"},
      // Its handler answers kOk, which must not hide the failure.
      {Page("<Path><Path.Fill/></Path>"), kInvalidTag, "Expecting Child Element before EndElement \"Path.Fill\""},
      {Page("<Canvas><Path Name='refused'/></Canvas>"), kIncorrectType, "from element \"Path\" to element \"Canvas\""},
      {Page("<Path Colour='1'/>"), kInvalidAttribute, "Attribute \"Colour\" not valid for element \"Path\""},
      {Page("<Path v:Opacity='1'/>"), kInvalidAttribute, "Attribute \"Opacity\" not valid"},
      {Page("<Path mc:Ignorable='v'/><v:X/>"), kInvalidTag, "Unknown Element \"urn:v:X\""},
      {Page("<Path xmlns:u='urn:u'/><Path mc:Ignorable='u'/>"), kInvalidAttribute, "Unrecognized namespace \"u\""},
      {Page("", "mc:MustUnderstand='x v'"), kXmlStructure, "requires unsupported namespace \"urn:v\""},
      {Page("", "mc:Ignorable='v' mc:PreserveAttributes='a'"), kInvalidAttribute,
       "of attribute \"a\" has no namespace"},
      {Page("<Path mc:ProcessContent='v:W'/>", "mc:Ignorable='v'"), kInvalidAttribute, "in the same element"},
      {Page(Alternatives(Fallback())), kInvalidTag, "without any Choice"},
      {Page(Alternatives(Fallback() + Choice("xps"))), kXmlStructure, "Fallback must be after all Choice"},
      {Page(Alternatives("<mc:Choice/>")), kInvalidAttribute, "Requires for Element Choice is missing"},
      {Page(Alternatives("<mc:Choice mc:Requires='v'/>")), kInvalidTag, "must not be prefixed"},
      {Page(Alternatives(Choice("v") + "<mc:Fallback a='1'/>")), kInvalidTag, "must be prefixed"},
      {Page(Alternatives(Choice("xps") + Alternatives(""))), kXmlStructure, "Nested"},
      {Page(Repeated("<Canvas>", XPSParser::kMaxDepth)), kLimitExceeded, "nested more than 1024"},
      {Page(Repeated("<v:X>", XPSParser::kMaxDepth), "mc:Ignorable='v'"), kLimitExceeded, "nested more than 1024"},
      {Page("", "mc:Ignorable='" + Repeated("v ", 5000) + "'"), kLimitExceeded, "namespace declarations"},

      {Page("<Path StrokeLineJoin='round'/>"), kInvalidAttribute,
       R"(Invalid value "round" for enum "XPSST_LineJoin". Possible values are "Miter" "Bevel" "Round")"},
      {Page("<Path Opacity='1e999'/>"), kInvalidValue, "Attribute \"Opacity\" Parse of value \"1e999\""},
      {Page("<Path StrokeThickness=' NaN'/>"), kInvalidValue, "not a finite number"},
      {Page("<Path StrokeDashOffset='-INF'/>"), kInvalidValue, "not a finite number"},
      {Page("<Path FixedPage.NavigateUri='/../x'/>"), kOutOfMemory, "Error allocating absolute path from \"/../x\""},
  };
  for (const auto& test : cases) {
    // Some cases repeat an element a thousand times and more, so the trace shows only their
    // beginning.
    SCOPED_TRACE(test.markup.substr(0, 600));
    TestPool pool;
    const Parse parse(pool, test.markup);
    EXPECT_EQ(parse.status, test.status);
    EXPECT_THAT(parse.log.text(), HasSubstr(test.message));
    // Empty input is the only refusal that leaves no message; each of the others has to explain
    // itself.
    EXPECT_EQ(parse.log.text().empty(), test.status == kEmptyXml);
    // A refused page must not give a partial result.
    EXPECT_EQ(parse.outline, "");
  }
}

TEST(Parser, KeepsTextsOfOpenElementsToTheDeepestLevel) {
  // Page, depth - 1 canvases and the inner path make exactly kMaxDepth levels, the most that is
  // allowed.
  const size_t depth = XPSParser::kMaxDepth - 1;
  // Names are read only in End, after everything inside the element has been parsed. The text of
  // each open canvas must therefore survive the storing of deeper texts, and one of 20001
  // characters puts a strain on that storage.
  const std::string longName = "n" + std::string(20000, '1');
  TestPool pool;
  const Parse parse(pool, Page("<Path Name='" + longName + "'/>" + Repeated("<Canvas Name='c'>", depth - 1) +
                               "<Path Name='" + longName + "'/>" + Repeated("</Canvas>", depth - 1)));
  // Every canvas and the page close with one parenthesis, depth in all. EXPECT_TRUE keeps these
  // long texts out of a failure message.
  EXPECT_TRUE(parse.outline == "(" + longName + Repeated("c(", depth - 1) + longName + Repeated(")", depth));
}

TEST(Parser, ChecksNamesAndLanguageTags) {
  // The middle dot may stand inside a name but not at its start, and the multiplication sign
  // nowhere. Parts of a language tag are limited to eight characters, and the first may hold no
  // digit. An empty language is valid, an empty name is not.
  const std::pair<const char*, bool> cases[] = {
      {"Name='_a1'", true},
      {"Name='x.y-z'", true},
      {"Name='é漢한·'", true},
      {"Name='1a'", false},
      {"Name='a:b'", false},
      {"Name=''", false},
      {"Name='·a'", false},
      {"Name='a×'", false},
      {"Name='é b=\"\"'", false},
      {"xml:lang='en-US'", true},
      {"xml:lang='zh-Hant-419'", true},
      {"xml:lang=''", true},
      {"xml:lang='abcdefghi'", false},
      {"xml:lang='en-'", false},
      {"xml:lang='en_US'", false},
      {"xml:lang='e1'", false},
  };
  for (const auto& [attribute, valid] : cases) {
    TestPool pool;
    EXPECT_EQ(Parse(pool, Page("<Path " + std::string(attribute) + "/>")).status, valid ? kOk : kInvalidValue)
        << attribute;
  }
}

// Looks at the finished attribute record when the element ends. The expected values belong to the
// markup in the test that binds this handler.
class CheckedGlyphs : public XPSElementOf<kGlyphs> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    // Numbers out of range are brought to the nearest limit, not refused: 1.5 becomes 1, -2
    // becomes 0 and the huge BidiLevel becomes 61.
    EXPECT_EQ(attributes.opacity, 1.0);
    EXPECT_EQ(attributes.fontRenderingEmSize, 0.0);
    EXPECT_EQ(attributes.originX, -250.0);
    // An attribute that is not given and has no default stays distinguishable from a zero.
    EXPECT_EQ(attributes.originY, std::nullopt);
    EXPECT_EQ(attributes.bidiLevel, 61);
    EXPECT_EQ(attributes.isSideways, false);
    EXPECT_EQ(attributes.styleSimulations, XPSST_StyleSimulations::kBoldSimulation);
    // The relative URI is resolved against Pages/1.fpage, which removes "../" and keeps the
    // fragment. An absolute URI is left exactly as written.
    EXPECT_EQ(attributes.fontUri.view(), "Fonts/a.ttc#1");
    EXPECT_EQ(attributes.navigateUri.view(), "http://a/../b");
    // An empty string that is given counts as present; the missing Indices do not.
    EXPECT_TRUE(attributes.unicodeString);
    EXPECT_FALSE(attributes.indices);
    EXPECT_FALSE(attributes.clip);  // No parser is registered for it.

    // The glyphs stand inside an AlternateContent, yet their parent is the page, since
    // compatibility markup leaves no level of its own.
    const XPSFixedPageAttributes* page = ParentAttributes<kFixedPage>();
    EXPECT_EQ(page->contentBox->height, 4);
    // The box with only three numbers is not refused but marked by a width of -1.
    EXPECT_EQ(page->bleedBox->width, -1);
    EXPECT_TRUE(ParentAs<OutlineElement<kFixedPage>>());
    // The handler is found only under its exact type. Asking for its base class gives null, and so
    // does asking for the attributes of another element.
    EXPECT_FALSE(ParentAs<XPSElementOf<kFixedPage>>() || ParentAttributes<kCanvas>());
    // The mask names what is allowed. Leaving out bit 1 does no harm because that attribute is not
    // given, while leaving out bit 0 refuses one that is.
    EXPECT_EQ(parser.CheckUnsupportedAttributes(~XPSAttributeMask{2}), kOk);
    EXPECT_EQ(parser.CheckUnsupportedAttributes(~XPSAttributeMask{1}), kUnsupportedAttribute);
    // The parsed fill becomes this element's own object and reaches the page as its child, which
    // is how "red" gets into the outline.
    created = std::move(attributes.fill);
    return status;
  }
};

TEST(Parser, FillsTypedRecordsThroughItsOwnAndRegisteredParsers) {
  // Works on a copy, so the parser registered here does not leak into other tests. Only brushes
  // get one; Clip has none, and its value must stay null without an error.
  XPSMarkupBindings bindings = kOutlining;
  bindings.Bind<CheckedGlyphs>().parsers.rscRefBrush = [](XPSParser& parser, XPSText text, Ref<XPSResource>& value) {
    value = MakeRef<Outline>(parser.pool(), parser.pool(), text.c_str());
    return kOk;
  };
  const std::string glyphs = R"(<Glyphs Opacity='1.5' FontRenderingEmSize='-2' OriginX='-2.5e2' BidiLevel='99999999999'
      IsSideways='True' StyleSimulations='BoldSimulation' FontUri='../Fonts/a.ttc#1' UnicodeString='' Fill='red'
      Clip='M' FixedPage.NavigateUri='http://a/../b'/>)";
  TestPool pool;
  const Parse parse(pool, Page(Alternatives(Choice("xps", glyphs)), "ContentBox='1,2; 3 4' BleedBox='1,2,3'"),
                    bindings);
  EXPECT_EQ(parse.outline, "(red)");
}

class OpaqueOnlyPath : public XPSElementOf<kPath> {
  // Allows everything but the attribute at bit 4, which the test below shows to be Opacity.
  XPSAttributeMask allowedAttributes() const override { return ~XPSAttributeMask{1 << 4}; }
};

TEST(Parser, AHandlerMayForbidAttributes) {
  // The page has no handler in these bindings, and it still parses.
  const XPSMarkupBindings bindings = XPSMarkupBindings().Bind<OpaqueOnlyPath>();
  TestPool pool;
  EXPECT_EQ(Parse(pool, Page("<Path Name='a'/>"), bindings).status, kOk);
  EXPECT_EQ(Parse(pool, Page("<Path Opacity='1'/>"), bindings).status, kUnsupportedAttribute);
}

TEST(Parser, KnowsDocumentStructure) {
  const auto fragments = [](const std::string& content) {
    return "<StoryFragments xmlns='http://schemas.microsoft.com/xps/2005/06/documentstructure'>"
           "<StoryFragment FragmentType='Header'>" +
           content + "</StoryFragment></StoryFragments>";
  };
  const std::string table =
      "<TableStructure><TableRowGroupStructure><TableRowStructure><TableCellStructure RowSpan='2'/>"
      "</TableRowStructure></TableRowGroupStructure></TableStructure>";
  TestPool pool;
  // The bindings are empty, so the content model is checked without any handler. Breaks may
  // surround a table, but a break alone is not enough content.
  EXPECT_EQ(Parse(pool, fragments("<StoryBreak/>" + table + "<StoryBreak/>"), {}, kStoryFragments).status, kOk);
  EXPECT_EQ(Parse(pool, fragments("<StoryBreak/>"), {}, kStoryFragments).status, kInvalidTag);
}

TEST(Parser, ReadsPiecesAndUtf16AndEndsOpenElementsWhenGivenUp) {
  std::string wide = "\xFF\xFE";
  // Builds little-endian UTF-16 after its byte order mark by putting a zero byte behind each
  // character. This is right only as long as the page is plain ASCII.
  for (const char c : Page("<Canvas Name='c'><Path Name='a'/></Canvas>")) (wide += c) += '\0';
  TestJob test;
  MemoryHostStream stream(MakeZip(SplitIntoPieces({"page", wide}, 97)));
  const Ref<XPSInputDirectory> directory = XPSInputDirectoryCreate(test.pool, Ref<XPSHostStream>(&stream), test.log);
  Ref<XPSInputPart> part;
  ASSERT_EQ(directory->Request("page", part), kOk);
  Ref<XPSResource> root;
  ASSERT_EQ(XPSParse(*part, test.job, kFixedPage, kOutlining, nullptr, root), kOk);
  EXPECT_EQ(XPSResourceCast<Outline>(root)->text, "(c(a))");
  {
    XPSParser parser(test.job, kFixedPage, kOutlining);
    ASSERT_EQ(parser.Init(""), kOk);
    // The 40 bytes held back are 20 characters of the closing tags. The path has ended by then,
    // but the canvas and the page are open. More input is announced, so the early end is no error
    // yet.
    ASSERT_EQ(parser.ParseBuffer(AsBytes(wide).first(wide.size() - 40), XPSFeed::kMoreToCome), kOk);
    EXPECT_EQ(openElements, 2);
  }
  // The parser was destroyed at the end of the block above and must have called End for both open
  // elements.
  EXPECT_EQ(openElements, 0);
}

// The salt of the XML library's hash tables is drawn from the system once a job, by its first parser.
TEST(Parser, TheReadersOfAJobShareOneHashSalt) {
  TestJob test;
  const std::string markup = Page("<Path Name='a'/>");
  uint64_t first = 0;
  // Each round makes a new parser on the same job, as happens when a job reads several parts.
  for (int part = 0; part < 3; ++part) {
    XPSParser parser(test.job, kFixedPage, kOutlining);
    ASSERT_EQ(parser.Init("Pages/1.fpage"), kOk);
    ASSERT_EQ(parser.ParseBuffer(AsBytes(markup), XPSFeed::kLast), kOk);
    if (part == 0) first = test.job.markupHashSalt;
    // A value other than zero shows that a salt was really drawn; three equal zeros would satisfy
    // the comparison below.
    EXPECT_NE(test.job.markupHashSalt, 0u);
    EXPECT_EQ(test.job.markupHashSalt, first);
  }
}

TEST(Parser, LackOfMemoryIsAlwaysCalledByItsName) {
  // Brings together what makes the parser allocate: ignorable and processed elements, a Choice, a
  // name outside ASCII, a URI to resolve and an attribute of 9000 characters. Glyphs has no
  // handler here, so it is missing from the outline.
  const std::string markup =
      Page("<v:W><Canvas Name='é'>" + Alternatives(Choice("xps", "<Path Name='a'/>")) +
               "<Glyphs FontUri='../f' Indices='" + std::string(9000, ';') + "'/></Canvas></v:W>",
           "mc:Ignorable='v' mc:ProcessContent='v:W'");
  ForEachAllocationFailure([&](TestPool& pool) {
    const Parse parse(pool, markup);
    // The result must follow from the pool alone: refused memory always ends in kOutOfMemory,
    // never in a complaint about the markup, even where the parse could have gone on.
    EXPECT_EQ(parse.status, pool.refusedAny() ? kOutOfMemory : kOk) << pool.lastRefusal();
    EXPECT_EQ(parse.outline, pool.refusedAny() ? "" : "(é(a))");
  });
  // The XML library gets over some refusals by itself, but then takes a namespace declaration for an attribute.
  for (uint64_t n = 0;; ++n) {
    SCOPED_TRACE("refusing allocation " + std::to_string(n));
    TestPool pool;
    pool.FailRequest(n);
    const Parse parse(pool, markup);
    EXPECT_EQ(parse.status, pool.refusedAny() ? kOutOfMemory : kOk) << pool.lastRefusal() << "\n" << parse.log.text();
    // Once n is past the last allocation, nothing is refused, the parse succeeds and all have been
    // tried. A failure also ends the loop, so it is reported for the first n that shows it.
    if (!pool.refusedAny() || testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace inkcount
