/*
 * Ties the handlers of page content to a job. XPSBindPageContent gathers the bindings of every
 * feature in one table. An XPSInterpreter is reachable through the job for as long as it lives,
 * and XPSPageScope::Enter finds it there, so it must exist before a page is entered.
 */
#include "xpsrip/xps/page/interpreter.h"

#include "xpsrip/xps/page/brush/gradient_brush.h"
#include "xpsrip/xps/page/brush/image_brush.h"
#include "xpsrip/xps/page/brush/solid_brush.h"
#include "xpsrip/xps/page/brush/visual_brush.h"
#include "xpsrip/xps/page/canvas.h"
#include "xpsrip/xps/page/geometry/geometry_elements.h"
#include "xpsrip/xps/page/path/path.h"
#include "xpsrip/xps/page/resources/dictionary_elements.h"
#include "xpsrip/xps/page/text/glyphs.h"
#include "xpsrip/xps/page/transform.h"

namespace inkcount {

void XPSBindPageContent(XPSMarkupBindings& bindings) {
  XPSBindResources(bindings);
  XPSBindTransforms(bindings);
  XPSBindGeometry(bindings);
  XPSBindCanvas(bindings);
  XPSBindPath(bindings);
  XPSBindGlyphs(bindings);
  XPSBindSolidBrush(bindings);
  XPSBindImageBrush(bindings);
  XPSBindVisualBrush(bindings);
  XPSBindGradientStops(bindings);
  XPSBindLinearGradientBrush(bindings);
  XPSBindRadialGradientBrush(bindings);
}

XPSInterpreter::XPSInterpreter(XPSJob& job)
    : fonts(job), images(job.pool), remoteDictionaries(job.pool), dictionaries(job.pool), job_(job) {
  job.interpreter = this;
}

// This runs before the members are destroyed, so the job no longer points here while the fonts,
// images and dictionaries go.
XPSInterpreter::~XPSInterpreter() { job_.interpreter = nullptr; }

void XPSPageScope::Enter(XPSJob& job) {
  XPSInterpreter& interpreter = *job.interpreter;
  // Counts draws for one page, so it starts again here; drawDepth is left alone.
  interpreter.nestedDraws = 0;
  interpreter.remoteDictionaries.BeginPage();
  interpreter.fonts.BeginPage();
  resources_.XPSRMIncrementDictionaryStack(interpreter.dictionaries);
}

}  // namespace inkcount
