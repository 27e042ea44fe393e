#include "xpsrip/xps/job/job_control.h"

#include <optional>

#include "xpsrip/pdi/state/context.h"
#include "xpsrip/xps/job/document_walk.h"
#include "xpsrip/xps/opc/opc.h"
#include "xpsrip/xps/page/color/page_colors.h"
#include "xpsrip/xps/page/interpreter.h"

namespace inkcount {

using enum XPSErrorCode;

// In the order in which they come up; each may hold on to those before it.
struct XPSJobControl::Modules {
  PoolPtr<PDIContext> engine;
  std::optional<XPSColMgr> colorManager;
  Ref<XPSInputDirectory> directory;
  std::optional<XPSOpc> opc;
  XPSTicketSettings ticket;
  std::optional<XPSInterpreter> interpreter;
  std::optional<XPSDocumentWalk> documents;
};

XPSJobControl::XPSJobControl(PMPool& pool, XPSHost& host, XPSErrorLog& errorLog, const XPSSeverityTable& severityTable)
    : job_(pool, errorLog, severityTable) {
  job_.host = &host;
  errorLog.nameFn = XPSErrorCodeName;
}

XPSJobControl::~XPSJobControl() = default;

XPSErrorCode XPSJobControl::XPSJobStart(Ref<XPSHostStream> package, XPSJobFlow flow) {
  job_.onDemand = flow == XPSJobFlow::kOnDemand;
  XPSErrorCode status = StartModules(std::move(package));
  if (!Failed(status)) status = ReadPackage();
  // Damage met while walking the documents costs only the pages that could not be reached; those listed stand.
  if (Failed(status) && status != kRecover) modules_.reset();
  return status;
}

XPSErrorCode XPSJobControl::StartModules(Ref<XPSHostStream> package) {
  constexpr size_t kInitialPathPoints = 100;
  modules_ = MakePooled<Modules>(job_.pool);
  if (!modules_) return kOutOfMemory;
  Modules& modules = *modules_;

  modules.engine = PDIStateCreate(job_.pool, PDIClientKind::kXPS);
  if (!modules.engine) return kOutOfMemory;
  job_.pdiState = modules.engine.get();
  modules.engine->hostData = &job_;
  if (Failed(PDIRprolog(*modules.engine, kInitialPathPoints, XPSInitContext))) {
    XPSReportWarning(job_, "PDIRprolog failed - result: %d", ToNumber(kPdiError));
    return kPdiError;
  }
  modules.colorManager.emplace(job_);

  modules.directory = XPSInputDirectoryCreate(job_.pool, std::move(package), job_.errorLog);
  if (!modules.directory) return kOutOfMemory;
  job_.inputDir = modules.directory.get();
  RETURN_IF_FAILED(modules.opc.emplace(job_).Start());

  job_.ticket = &modules.ticket;
  if (const XPSErrorCode status = modules.interpreter.emplace(job_).XPSStartUpFonts(); Failed(status)) {
    XPSReportWarning(job_, "XPSStartUpFonts failed - result: %d", ToNumber(status));
    return status;
  }
  modules.documents.emplace(job_);
  return kOk;
}

XPSErrorCode XPSJobControl::ReadPackage() {
  XPSRelationshipSet* root = nullptr;
  RETURN_IF_FAILED(XPSRelationshipsStart(job_, nullptr, root));
  XPSText sequence;
  const XPSErrorCode found =
      XPSRelationshipFind(*root, XPSRelationshipType::kFixedRepresentation, XPSPull::kYes, sequence);
  if (Failed(found)) return XPSReportError(job_, found, "fixedrepresentation relationship not found");

  // A bad entry fails the request that happens to read it. Reading all of them now keeps that from being a page's,
  // which would then depend on the pages asked for before; the search for tickets would mostly read that far anyway.
  while (job_.onDemand && !job_.inputDir->ended()) {
    if (job_.inputDir->Pull() == kOutOfMemory) return XPSReportOutOfMemory(job_);
    if (job_.pool.work().exhausted()) return kLimitExceeded;
  }
  return job_.documents->XPSInterpretFixedDocumentSequence(sequence.c_str());
}

XPSErrorCode XPSJobControl::XPSJobEnd() {
  if (!modules_) return kOk;
  const XPSErrorCode discards = XPSReportIfFailed(job_, XPSDiscardEpilog(job_), "XPSDiscardEpilog");
  const XPSErrorCode types = XPSReportIfFailed(job_, XPSContentTypeEpilog(job_), "XPSContentTypeEpilog");
  modules_.reset();
  return FirstFailure(types, discards);
}

size_t XPSJobControl::pageCount() const { return modules_ ? job_.documents->pageCount() : 0; }

XPSErrorCode XPSJobControl::XPSRenderPageBegin(const XPSPageRequest& request, XPSPageHandle& page) {
  return modules_ ? job_.documents->RenderListedPage(request, page) : kNotFound;
}

XPSErrorCode XPSJobControl::XPSRenderBand(XPSPageHandle& page, int32_t band) {
  if (band < 0 || band >= page.bandCount()) return kInvalidParameter;
  page.bandIndex = band;
  return job_.host->HostBandOutput(page);
}

}  // namespace inkcount
