// The image brush. It holds only names and numbers until it is painted with: each tile then opens the image part anew,
// unless the job still has its rows or its inflated bytes.
#include "xpsrip/xps/page/brush/image_brush.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "xpsrip/base/ascii.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/image/row_cache.h"
#include "xpsrip/xps/image/select.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/package/directory.h"
#include "xpsrip/xps/page/brush/brush.h"
#include "xpsrip/xps/page/brush/image_tile.h"
#include "xpsrip/xps/page/brush/tile_brush.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {
namespace {

// The engine calls DrawTile for the tiles. The first draw goes through the part and offers what it
// read to the job's image store; later draws ask the store first.
class XPSImageBrush final : public XPSBrush, public PDITileBrush {
 public:
  // Dereferences the viewbox and the viewport, so CheckView must have passed.
  XPSImageBrush(XPSJob& job, const XPSImageBrushAttributes& attributes)
      : XPSBrush(job, attributes.opacity.value_or(1)),
        PDITileBrush(PDIBrushKind::kImage, XPSTilingOf(attributes)),
        view_{*attributes.viewbox, *attributes.viewport},
        imageURI_(job.pool),
        profileURI_(job.pool) {}

  // False without memory. A source without a profile leaves the profile's string empty, which
  // profileURI() turns into null.
  [[nodiscard]] bool SetSource(const XPSImageSource& source) {
    return imageURI_.Assign(source.image) && (!source.profile || profileURI_.Assign(source.profile));
  }

  // A viewport without area is no error; the engine just gets no brush.
  PDIBrush* engineBrush() override { return view_.viewport.width > 0 && view_.viewport.height > 0 ? this : nullptr; }

  PDIError DrawTile(PDIContext& context, RMInfo*) override {
    // Stands before the alpha is changed, so that the opacity of one draw does not multiply into
    // the next.
    const PDIAlphaGuard alpha(context);
    RETURN_IF_FAILED(PDIRsetCA(context, PDIRcurrentCA(context) * static_cast<float>(opacity())));
    // Kept rows are the shortest way, needing neither part nor decoder. Failing that, kept bytes,
    // which may be null, spare the inflating.
    XPSImageStore::Kept kept = store().Find(storeKey());
    return XPSBrushStatus(kept.rows ? DrawFromCache(*kept.rows) : DrawFromPart(std::move(kept.partBytes)));
  }

  PDIError SetFlatColor(PDIContext&, const RMColorSpec& color) override {
    return XPSBrushStatus(XPSSetColor(job(), XPSGetRMInfo(job(), RMObjectClass::kImage), color));
  }

 private:
  const char* imageURI() const { return imageURI_.c_str(); }
  const char* profileURI() const { return profileURI_.empty() ? nullptr : profileURI_.c_str(); }
  bool tiled() const { return tiling().mode != PDITileMode::kNone; }
  XPSImageStore& store() const { return job().interpreter->images; }
  // Tells an image used with a profile from the same image used without one, so the two are kept
  // apart.
  XPSImageKey storeKey() const { return {imageURI_.view(), !profileURI_.empty()}; }

  // `partBytes` are the part's, kept from an earlier draw, or null.
  XPSErrorCode DrawFromPart(Ref<const XPSImagePartBytes> partBytes) {
    Ref<XPSInputPart> part;
    if (Failed(job().inputDir->Request(imageURI_, part))) {
      return XPSReportError(job(), XPSErrorCode::kXmlStructure, "Image part \"%s\" not found in input stream",
                            imageURI());
    }
    // Has to come before the part is moved into the input below. If there are still no bytes, the
    // input keeps to the part itself.
    if (!partBytes) partBytes = store().InflatePart(*part);
    XPSImageInput input(job().pool, job().errorLog, std::move(part), imageURI(), profileURI() != nullptr);
    if (partBytes) input.ReadFrom(partBytes);
    if (Failed(input.Rewind())) {
      return XPSReportError(job(), XPSErrorCode::kXmlStructure, "Unable to open data stream for image part \"%s\"",
                            imageURI());
    }
    PoolPtr<XPSImageDecoder> decoder;
    if (const XPSErrorCode code = OpenDecoder(input, decoder); Failed(code)) {
      return XPSReportError(job(), code, "Error in \"%s\"", imageURI());
    }

    XPSImageTile tile(job(), *decoder, imageURI(), profileURI());
    // Set up before a cache is made, so that a view that fails takes no memory for rows.
    RETURN_IF_FAILED(tile.SetUp(view_));
    PoolPtr<XPSImageCache> cache = MakeCache(*decoder);
    // With a cache, the tile reads through it rather than from the decoder directly. Without one
    // the picture is the same, but no rows are left for a later draw.
    RETURN_IF_FAILED(tile.Draw(cache ? *cache : *decoder));
    // Just a tiled brush pays for finishing the cache, as it has further tiles to draw from it.
    // Otherwise the rows are kept if drawing happened to complete them.
    if (cache && tiled()) RETURN_IF_FAILED(cache->Finish());
    // An incomplete cache is not handed over, since DrawFromCache has no decoder to fetch the rest
    // from. The bytes are passed on either way.
    store().Add(storeKey(), cache && cache->complete() ? std::move(cache) : nullptr, std::move(partBytes));
    return XPSErrorCode::kOk;
  }

  // Opens nothing: the cache takes the decoder's place as the source of the tile, which is set up
  // afresh for each draw.
  XPSErrorCode DrawFromCache(XPSImageCache& cache) {
    XPSImageTile tile(job(), cache, imageURI(), profileURI());
    RETURN_IF_FAILED(tile.SetUp(view_));
    return tile.DrawKept(cache);
  }

  XPSErrorCode OpenDecoder(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder) const {
    job().pool.work().Charge(cost::kImageOpening + imageURI_.size() * cost::kMarkupByte);
    XPSContentTypeEntry type;
    const XPSErrorCode lookup = XPSContentTypeLookup(job(), input.part().name(), type);
    // A part without a declared content type is still tried, with no type to go by. Other failures
    // of the lookup end the draw.
    if (lookup == XPSErrorCode::kNotFound) return XPSSelectImageDecoder(input, std::nullopt, decoder);
    RETURN_IF_FAILED(lookup);
    return XPSSelectImageDecoder(input, type.name, decoder);
  }

  // An image that cannot be kept is still drawn.
  PoolPtr<XPSImageCache> MakeCache(XPSImageDecoder& decoder) {
    // A refusal for lack of memory is remembered, so a brush of many tiles neither tries nor notes
    // it again for each one. Not being worth keeping is not remembered, and the store is asked
    // anew at the next draw.
    if (cacheRefused_ || !store().IsWorthKeeping(storeKey(), decoder.info(), tiled())) return nullptr;
    PoolPtr<XPSImageCache> cache = MakePooled<XPSImageCache>(job().pool);
    if (cache && cache->Allocate(job().pool, decoder)) {
      if (tiled()) job().pool.work().Charge(cache->bytes() * cost::kImageSample);
      return cache;
    }
    cacheRefused_ = true;
    // Noted and not returned: the caller takes null to mean drawing straight from the decoder.
    XPSNoteError(job(), XPSErrorCode::kOutOfMemory, "Could not allocate memory for data cache for image \"%s\"",
                 imageURI());
    return nullptr;
  }

  const XPSImageView view_;
  PoolString imageURI_;
  PoolString profileURI_;
  bool cacheRefused_ = false;
};

// Checks the attributes when the element ends, and makes the brush from them. The checks must come
// first, because the brush and SetSource dereference optional attributes without testing them.
class XPSImageBrushElement final : public XPSElementOf<XPSElementId::kImageBrush> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    RETURN_IF_FAILED(XPSCheckTransparency(job, attributes.opacity));
    RETURN_IF_FAILED(CheckSource(parser));
    // Runs after CheckSource, as its message about the viewbox names the image and so needs the
    // source to be there.
    RETURN_IF_FAILED(CheckView(job));

    Ref<XPSImageBrush> brush = MakeRef<XPSImageBrush>(job.pool, job, attributes);
    if (!brush || !brush->SetSource(*attributes.imageSource)) {
      return XPSReportError(job, XPSErrorCode::kOutOfMemory, "Failed to allocate XPSImageBrush for image \"%s\"",
                            imageURI());
    }
    return XPSSetCreatedObject(job, *this, std::move(brush), attributes.key);
  }

  // Needs the image source to be present, which CheckSource tests before its first use.
  const char* imageURI() const { return attributes.imageSource->image.c_str(); }

  XPSErrorCode CheckSource(XPSParser& parser) const {
    if (!attributes.imageSource || attributes.imageSource->image.view().empty()) {
      return XPSReportError(parser.job(), XPSErrorCode::kXmlStructure, "Missing or bad image source path");
    }
    const XPSErrorCode code = XPSFindRequiredResource(parser, imageURI());
    if (!Failed(code)) return code;
    return XPSReportError(parser.job(), code, "Image URI \"%s\" missing required resource relationship in \"%s\"",
                          imageURI(), parser.baseName().c_str());
  }

  // Reports every fault, and answers with the last.
  XPSErrorCode CheckView(XPSJob& job) const {
    // Each fault overwrites the one before: with Viewbox and ViewportUnits both missing, two
    // errors are reported and the code of the second is returned.
    XPSErrorCode code = XPSErrorCode::kOk;
    const auto require = [&](bool present, const char* name) {
      if (!present) code = XPSReportError(job, XPSErrorCode::kXmlStructure, "Missing ImageBrush %s", name);
    };
    require(attributes.viewbox.has_value(), "Viewbox");
    // Tested when there is a viewbox to test. A width or height of 0 passes here.
    if (attributes.viewbox && (attributes.viewbox->width < 0 || attributes.viewbox->height < 0)) {
      code =
          XPSReportError(job, XPSErrorCode::kInvalidValue, "Invalid viewbox dimensions for image \"%s\"", imageURI());
    }
    require(attributes.viewport.has_value(), "Viewport");
    require(attributes.viewboxUnits.has_value(), "ViewboxUnits");
    require(attributes.viewportUnits.has_value(), "ViewportUnits");
    return code;
  }
};

// Takes the blanks at the start of `text`, of which there must be some, and the word that follows them.
std::string_view TakeWord(std::string_view& text, std::string_view enders) {
  // A search that finds nothing gives npos, which is cut down to the length. With no blank in
  // front, the answer is empty and `text` stays as it was.
  const size_t first = std::min(text.find_first_not_of(" \t"), text.size());
  if (first == 0) return {};
  const size_t end = std::min(text.find_first_of(enders, first), text.size());
  const std::string_view word = text.substr(first, end - first);
  // The character that ended the word stays in `text`, so the caller can still check for the
  // closing brace.
  text.remove_prefix(end);
  return word;
}

// A URI, or "{ColorConvertedBitmap image profile}".
XPSErrorCode XPSST_ImageSourceParse(XPSParser& parser, XPSText text, XPSImageSource& value) {
  constexpr std::string_view kKeyword = "{ColorConvertedBitmap";
  // The blank after the keyword is not part of this test. A keyword that runs straight into other
  // letters gets this far, and is refused because TakeWord finds no blank.
  if (!text.view().starts_with(kKeyword)) return XPSParseURI(parser, text, value.image);

  std::string_view rest = text.view().substr(kKeyword.size());
  const std::string_view image = TakeWord(rest, " \t");
  // For "{ColorConvertedBitmap a.jpg p.icc}" the words are a.jpg and p.icc, and "}" is left.
  // Without a profile the brace sticks to the image's name, the second word is empty, and the
  // value is refused.
  const std::string_view profile = TakeWord(rest, " \t}");
  if (image.empty() || profile.empty() || SkipSpace(rest) != "}") return XPSErrorCode::kIncorrectType;
  RETURN_IF_FAILED(XPSParseURI(parser, image, value.image));
  return XPSParseURI(parser, profile, value.profile);
}

}  // namespace

void XPSBindImageBrush(XPSMarkupBindings& bindings) {
  using enum XPSElementId;
  // The property element lets the transform be written as a child element, and fills the same
  // attribute.
  bindings.Bind<XPSImageBrushElement,
                XPSPropertyElement<kImageBrush_Transform, kImageBrush, &XPSImageBrushAttributes::transform>>();
  // Attributes of the image source type are read by this parser from here on, so it belongs with
  // the binding of the element.
  bindings.parsers.imageSource = XPSST_ImageSourceParse;
}

}  // namespace inkcount
