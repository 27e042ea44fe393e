/*
 * Turns a parsed Glyphs element into a drawable that sets and paints its run of text. While the
 * markup is read, XPSGlyphsElement checks the font resource in Start, then the remaining
 * attributes in End, and hands them to XPSGlyphsDrawable::Assign, which keeps the brush, the
 * effects, the font name and the resolved entries. Paint comes later and works from those members:
 * it finds the font by name, enters a draw scope and leaves the glyphs to XPSGlyphDraw. A ticket
 * that prints all text as black acts in End, by swapping the fill before Assign sees it.
 */
#include "xpsrip/xps/page/text/glyphs.h"

#include "xpsrip/xps/page/brush/solid_brush.h"
#include "xpsrip/xps/page/draw_scope.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"
#include "xpsrip/xps/page/text/run_painter.h"
#include "xpsrip/xps/ticket/settings.h"

namespace inkcount {
namespace {

using enum XPSElementId;

// It names its font and holds no cache entry: a kept run must not pin a font for the rest of the job.
class XPSGlyphsDrawable final : public XPSDrawable {
 public:
  explicit XPSGlyphsDrawable(PMPool& pool) : XPSDrawable(pool), fontUri_(pool), run_(pool) {}

  XPSErrorCode Assign(XPSJob& job, const XPSGlyphsAttributes& attributes) {
    RETURN_IF_FAILED(effects_.Assign(job, attributes));
    RETURN_IF_FAILED(XPSExpectResource(job, attributes.fill, fill_));
    RETURN_IF_FAILED(NoteLink(job, fill_));
    RETURN_IF_FAILED(NoteLink(job, effects_.opacityMask));

    using Style = XPSST_StyleSimulations;
    const Style style = attributes.styleSimulations.value_or(Style::kNone);
    // End has refused a run without an origin, an em size or a font, so these optionals are
    // dereferenced unchecked.
    run_.origin = PDIPointD{*attributes.originX, *attributes.originY}.As<float>();
    run_.emSize = static_cast<float>(*attributes.fontRenderingEmSize);
    // Odd levels run right to left: 0 and 2 give false, 1 gives true. A missing level counts as 0.
    run_.rightToLeft = attributes.bidiLevel.value_or(0) % 2 != 0;
    run_.sideways = attributes.isSideways.value_or(false);
    run_.bold = style == Style::kBoldSimulation || style == Style::kBoldItalicSimulation;
    run_.italic = style == Style::kItalicSimulation || style == Style::kBoldItalicSimulation;
    stringStatus_ = XPSResolveCharacterStrings(attributes.indices, attributes.unicodeString, run_.entries);
    // Only lack of memory fails the element here; any other string error waits in stringStatus_
    // for Paint.
    const bool hadMemory = stringStatus_ != XPSErrorCode::kOutOfMemory && fontUri_.Assign(attributes.fontUri);
    return hadMemory ? XPSErrorCode::kOk : XPSReportOutOfMemory(job);
  }

 private:
  XPSErrorCode Paint(XPSJob& job) const override {
    // A run without an engine brush paints nothing and succeeds. It leaves before the font lookup,
    // so neither a missing font nor bad strings are reported for it.
    if (!fill_ || !fill_->engineBrush()) return XPSErrorCode::kOk;
    Ref<XPSFontCacheEntry> font;
    RETURN_IF_FAILED(job.interpreter->fonts.XPSFontCacheFindFont(fontUri_, font));
    // Tested after the font lookup because the message prints the address of the entry.
    if (Failed(stringStatus_)) {
      return XPSReportError(job, stringStatus_, "Glyph XPSResolveCharacterStrings, fontID %p",
                            static_cast<void*>(font.get()));
    }

    XPSDrawScope scope(job, effects_, RMObjectClass::kText);
    RETURN_IF_FAILED(scope.Enter());
    if (!scope.visible() || run_.emSize == 0) return XPSErrorCode::kOk;
    RETURN_IF_FAILED(scope.SetOpacityMask(PDIOpacityMaskMode::kGlyphRun));
    RETURN_IF_FAILED(XPSGlyphDraw(job, run_, *font, *fill_, scope.colorContext()));
    return scope.Finish();
  }

  XPSDrawableEffects effects_;
  Ref<XPSBrush> fill_;
  PoolString fontUri_;
  XPSGlyphRun run_;
  XPSErrorCode stringStatus_ = XPSErrorCode::kOk;  // Bad strings fail only a run that is drawn.
};

class XPSGlyphsElement final : public XPSElementOf<kGlyphs> {
  XPSErrorCode Start(XPSParser& parser) override {
    // A missing FontUri passes here and is refused in End.
    if (!attributes.fontUri) return XPSErrorCode::kOk;
    const std::string_view part = XPSFontPartName(attributes.fontUri);
    const XPSErrorCode status = XPSFindRequiredResource(parser, part);
    if (!Failed(status)) return status;
    return XPSReportError(parser.job(), status, "Image URI \"%.*s\" missing required resource relationship in \"%s\"",
                          SaturateCast<int>(part.size()), part.data(), parser.baseName().c_str());
  }

  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    RETURN_IF_FAILED(XPSCheckTransparency(job, attributes.opacity, attributes.opacityMask != nullptr));
    // Must come before Assign, which takes the fill from the attributes. A run without a fill is
    // not given a black one.
    if (attributes.fill && XPSPrintsAllTextAsBlack(job)) RETURN_IF_FAILED(MakeFillBlack(parser));
    if (!attributes.fontRenderingEmSize || !attributes.fontUri || !attributes.originX || !attributes.originY) {
      return XPSErrorCode::kInvalidAttribute;
    }
    RETURN_IF_FAILED(XPSGlyphsCheckStrings(attributes));
    Ref<XPSGlyphsDrawable> glyphs = MakeRef<XPSGlyphsDrawable>(job.pool, job.pool);
    if (glyphs) RETURN_IF_FAILED(glyphs->Assign(job, attributes));
    return XPSSetCreatedObject(job, *this, std::move(glyphs), attributes.key);
  }

  XPSErrorCode MakeFillBlack(XPSParser& parser) {
    Ref<XPSBrush> black;
    if (const XPSErrorCode status = XPSCreateSolidBrush(parser, "#000000", 1, black); Failed(status)) {
      return XPSReportError(parser.job(), status, "Failed to create solid black brush for PrintAllTextAsBlack");
    }
    attributes.fill = std::move(black);
    return XPSErrorCode::kOk;
  }
};

}  // namespace

bool XPSPrintsAllTextAsBlack(const XPSJob& job) {
  // Without a ticket, or while the option is unset, the answer is false.
  return job.ticket && job.ticket->page.printAllTextAsBlack == XPSTicketOption::kOn;
}

void XPSBindGlyphs(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSGlyphsElement,
                XPSPropertyElement<kGlyphs_RenderTransform, kGlyphs, &XPSGlyphsAttributes::renderTransform>,
                XPSPropertyElement<kGlyphs_Clip, kGlyphs, &XPSGlyphsAttributes::clip>,
                XPSPropertyElement<kGlyphs_OpacityMask, kGlyphs, &XPSGlyphsAttributes::opacityMask>,
                XPSPropertyElement<kGlyphs_Fill, kGlyphs, &XPSGlyphsAttributes::fill>>();
}

}  // namespace inkcount
