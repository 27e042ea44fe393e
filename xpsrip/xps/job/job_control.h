// The RIP as its host sees it: one job over one package.
//
// On demand: start the job; then for any page, in any order and any number of times, begin it, pull its bands and let
// go of its handle. Printing: starting the job prints it, side by side, through the host's band output.
#pragma once

#include <cstdint>

#include "xpsrip/xps/core/host.h"
#include "xpsrip/xps/core/host_stream.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/job/page_handle.h"

namespace inkcount {

enum class XPSJobFlow { kOnDemand, kPrinting };

class XPSJobControl {
 public:
  // All four must outlive the job.
  XPSJobControl(PMPool& pool, XPSHost& host, XPSErrorLog& errorLog, const XPSSeverityTable& severityTable);
  // Gives all memory back to the pool, without reading on.
  ~XPSJobControl();

  // Once. A job whose start has failed has no pages, but for kRecover: the documents were walked as far as they could
  // be read, and the pages listed until then can be rendered.
  XPSErrorCode XPSJobStart(Ref<XPSHostStream> package, XPSJobFlow flow = XPSJobFlow::kOnDemand);

  // Reads what is left of the package's control parts, and gives all memory back to the pool.
  XPSErrorCode XPSJobEnd();

  size_t pageCount() const;

  // A page that fails leaves the others as they were.
  XPSErrorCode XPSRenderPageBegin(const XPSPageRequest& request, XPSPageHandle& page);

  // Calls the host's band output for one band.
  XPSErrorCode XPSRenderBand(XPSPageHandle& page, int32_t band);

 private:
  struct Modules;

  XPSErrorCode StartModules(Ref<XPSHostStream> package);
  XPSErrorCode ReadPackage();

  XPSJob job_;
  PoolPtr<Modules> modules_;
};

}  // namespace inkcount
