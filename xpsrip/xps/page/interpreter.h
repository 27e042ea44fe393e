// The page interpreter: the handlers of everything inside a FixedPage, and what they keep for the length of a job.
//
// Content is painted while it is parsed. Only what lies in a resource dictionary or a visual brush is kept as objects.
#pragma once

#include <cstdint>

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/image/row_cache.h"
#include "xpsrip/xps/markup/element.h"
#include "xpsrip/xps/page/resources/dictionary.h"
#include "xpsrip/xps/page/text/font_cache.h"

namespace inkcount {

// Binds every element and attribute parser of page content. FixedPage itself is the job's.
void XPSBindPageContent(XPSMarkupBindings& bindings);

// Enters itself in the job. It holds brushes, so it must go before the colour manager and the package do.
class XPSInterpreter {
 public:
  explicit XPSInterpreter(XPSJob& job);
  XPSInterpreter(const XPSInterpreter&) = delete;
  XPSInterpreter& operator=(const XPSInterpreter&) = delete;
  ~XPSInterpreter();

  // Once, at the start of the job.
  XPSErrorCode XPSStartUpFonts() { return fonts.XPSStartUpFonts(); }

  XPSFontCache fonts;
  XPSImageStore images;
  XPSRemoteDictionaries remoteDictionaries;
  DictionaryStack dictionaries;  // Those of the parse that is running.

  // Set while the innermost open group is a knockout group.
  bool inKnockoutGroup = false;
  // How many drawables are being drawn inside each other, and how many the page has drawn inside another so far.
  int drawDepth = 0;
  uint32_t nestedDraws = 0;
  bool inVisual = false;  // A visual brush is drawing its visual.

 private:
  XPSJob& job_;
};

// A member of the FixedPage element, which calls Enter from its Start and hands every child to XPSDrawChild.
class XPSPageScope {
 public:
  // Opens the page's resource scope, and lets go of the fonts and dictionaries that the job seems to be done with.
  void Enter(XPSJob& job);

 private:
  XPSResourceScope resources_;
};

}  // namespace inkcount
