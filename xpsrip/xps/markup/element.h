// An open element and its handlers, and the table through which the layers above give elements their behaviour.
//
// A handler class derives from XPSElementOf and overrides what it needs. One instance lives from the start tag to the
// end tag, so what the element must remember or undo is simply a member:
//
//   class XPSPathElement : public XPSElementOf<XPSElementId::kPath> {
//     XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
//       RETURN_IF_FAILED(status);
//       created = MakeRef<XPSPathDrawable>(parser.pool(), std::move(attributes.data), attributes.opacity.value_or(1));
//       return created ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
//     }
//   };
//
//   bindings.Bind<XPSPathElement, XPSCanvasElement>();
//   bindings.parsers.rscRef = XPSST_RscRefParse;
#pragma once

#include <array>
#include <cstddef>
#include <new>

#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/markup/attributes.h"
#include "xpsrip/xps/markup/schema.h"

namespace inkcount {

template <XPSElementId Id>
class XPSElementOf;

class XPSElement {
 public:
  XPSElement() = default;
  XPSElement(const XPSElement&) = delete;
  XPSElement& operator=(const XPSElement&) = delete;
  virtual ~XPSElement() = default;

  // Called once the attributes have been parsed without error. Any failure of any handler ends the parse, unless the
  // element fails alone.
  virtual XPSErrorCode Start(XPSParser&) { return XPSErrorCode::kOk; }

  // Receives the object (never null) that a child has created, after that child has ended.
  virtual XPSErrorCode Child(XPSParser&, Ref<XPSResource>) { return XPSErrorCode::kOk; }

  // Receives the element's character data, in as many pieces as it likes, if Start asked for it.
  virtual XPSErrorCode Text(XPSParser&, std::string_view) { return XPSErrorCode::kOk; }

  // Called exactly once, with the status so far: also when the parse fails or is given up, and also when Start failed
  // or was never reached. It may replace a failure by another, but cannot take it back.
  virtual XPSErrorCode End(XPSParser& parser, XPSErrorCode status);

  // Attributes outside this mask are parsed, but make the element fail as unsupported.
  virtual XPSAttributeMask allowedAttributes() const { return kXPSAllAttributes; }

  // Whether a failure of this element, but for lack of memory or work, costs only the element: the parse passes over
  // the rest of it, after End, and goes on with the next. For entries of a list that are independent of each other.
  virtual bool failsAlone() const { return false; }

  XPSElementId id() const { return desc_->id; }
  const XPSElementDesc& desc() const { return *desc_; }
  XPSAttributeMask presentAttributes() const { return present_; }

  // The enclosing element, markup-compatibility wrappers passed over; null for the root.
  XPSElement* parent() const { return parent_; }

  // The enclosing element, if it is handled by a `Handler`; else null.
  template <typename Handler>
  Handler* ParentAs() const {
    return parent_ && parent_->handlerClass_ == &kHandlerClass<Handler> ? static_cast<Handler*>(parent_) : nullptr;
  }

  // The attributes of the enclosing element, if it is an `Id`, whichever class handles it; else null.
  template <XPSElementId Id>
  XPSAttributesOf<Id>* ParentAttributes() const {
    return parent_ && parent_->id() == Id ? &static_cast<XPSElementOf<Id>*>(parent_)->attributes : nullptr;
  }

  // What the element hands to its parent's Child, or to the caller of the parse, if it ends well.
  Ref<XPSResource> created;

 private:
  friend class XPSParser;
  friend class XPSMarkupBindings;

  template <typename Handler>
  static constexpr char kHandlerClass = 0;  // Its address stands for the class.

  virtual XPSAttributes& record() = 0;

  const XPSElementDesc* desc_ = nullptr;
  const char* handlerClass_ = nullptr;
  XPSElement* parent_ = nullptr;
  XPSAttributeMask present_ = 0;
};

// The base of an element's handler class, and the class of every element that has none bound.
template <XPSElementId Id>
class XPSElementOf : public XPSElement {
 public:
  static constexpr XPSElementId kId = Id;

  XPSAttributesOf<Id> attributes;

 private:
  XPSAttributes& record() final { return attributes; }
};

// Turns an attribute's text, which lasts only for the call, into a value. A text for the value comes from
// XPSParser::KeepText or XPSParseURI.
template <typename T>
using XPSValueParser = XPSErrorCode (*)(XPSParser& parser, XPSText text, T& value);

// The attribute parsers that need the page interpreter. An attribute whose parser is null is accepted and left absent.
struct XPSPageAttributeParsers {
  XPSValueParser<XPSText> key = nullptr;                      // x:Key
  XPSValueParser<Ref<XPSResource>> rscRef = nullptr;          // OpacityMask, Visual
  XPSValueParser<Ref<XPSResource>> rscRefBrush = nullptr;     // Fill, Stroke
  XPSValueParser<Ref<XPSResource>> rscRefAbbrGeom = nullptr;  // Data, Clip
  XPSValueParser<Ref<XPSResource>> rscRefMatrix = nullptr;    // RenderTransform, Transform
  XPSValueParser<XPSMatrixValue> matrix = nullptr;            // Matrix
  XPSValueParser<XPSBox> viewBox = nullptr;                   // Viewbox, Viewport
  XPSValueParser<XPSImageSource> imageSource = nullptr;       // ImageSource
};

// Which class handles which element. It holds no memory, and can be a constant.
class XPSMarkupBindings {
 public:
  struct Binding {
    size_t size = 0;
    XPSElement* (*construct)(void* memory) = nullptr;
  };

  // Each class takes over the element that its base names.
  template <typename... Handlers>
  constexpr XPSMarkupBindings& Bind() {
    ((bindings_[static_cast<size_t>(Handlers::kId)] = {sizeof(Handlers), Construct<Handlers>}), ...);
    return *this;
  }

  constexpr const Binding& operator[](XPSElementId id) const { return bindings_[static_cast<size_t>(id)]; }

  XPSPageAttributeParsers parsers;

 private:
  template <typename Handler>
  static XPSElement* Construct(void* memory) {
    static_assert(alignof(Handler) <= alignof(std::max_align_t));
    XPSElementOf<Handler::kId>* element = new (memory) Handler;
    element->handlerClass_ = &XPSElement::kHandlerClass<Handler>;
    return element;
  }

  std::array<Binding, kXPSElementCount> bindings_{};
};

}  // namespace inkcount
