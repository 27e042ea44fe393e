// A job record over a package in memory, with the directory and the packaging conventions in place but nothing read
// yet.
#pragma once

#include <string>
#include <utility>

#include "tests/support/memory_stream.h"
#include "tests/support/test_job.h"
#include "xpsrip/xps/opc/opc.h"

namespace inkcount {

struct TestPackage {
  TestPackage(PMPool& pool, std::string zip) : job(pool, log, severityTable), stream(std::move(zip)) {
    directory = XPSInputDirectoryCreate(pool, Ref<XPSHostStream>(&stream), log);
    job.inputDir = directory.get();
    status = directory ? opc.Start() : XPSErrorCode::kOutOfMemory;
  }

  TestLog log;
  XPSSeverityTable severityTable;
  XPSJob job;
  MemoryHostStream stream;
  Ref<XPSInputDirectory> directory;
  XPSOpc opc{job};
  XPSErrorCode status;  // Of the set-up, which fails only for lack of memory.
};

}  // namespace inkcount
