// The record through which the modules of one XPS job find each other. It owns nothing: job control makes the modules
// in order, enters each one here, and takes them down in reverse.
#pragma once

#include <cstdint>

#include "xpsrip/pm/pool.h"
#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/core/severity.h"

namespace inkcount {

class XPSHost;
class XPSInputDirectory;
class XPSOpc;
class XPSColMgr;
class XPSDocumentWalk;
class XPSInterpreter;
struct XPSTicketSettings;
struct PDIContext;

struct XPSJob {
  XPSJob(PMPool& inPool, XPSErrorLog& inErrorLog, const XPSSeverityTable& inSeverityTable)
      : pool(inPool), errorLog(inErrorLog), severityTable(inSeverityTable) {}
  XPSJob(const XPSJob&) = delete;
  XPSJob& operator=(const XPSJob&) = delete;

  // What a code means while tickets, documents and pages are parsed: kOk to go on, else an action.
  XPSErrorCode ActionFor(XPSErrorCode code) const { return severityTable.Lookup(XPSSeverityContext::kParse, code); }

  PMPool& pool;
  XPSErrorLog& errorLog;
  const XPSSeverityTable& severityTable;

  XPSHost* host = nullptr;
  XPSInputDirectory* inputDir = nullptr;
  XPSOpc* opc = nullptr;
  XPSTicketSettings* ticket = nullptr;
  XPSColMgr* xpsCM = nullptr;
  PDIContext* pdiState = nullptr;
  XPSDocumentWalk* documents = nullptr;
  XPSInterpreter* interpreter = nullptr;

  // The host asks for pages by index, in any order and any number of times, so no part may be discarded.
  bool onDemand = true;

  // The salt of the XML library's hash tables, drawn by the job's first parser and taken by the rest, which so spare
  // the system a request each; 0 until then.
  uint64_t markupHashSalt = 0;
};

}  // namespace inkcount
