// A job record with no modules in it, for testing one of them alone.
#pragma once

#include <string>

#include "tests/support/test_pool.h"
#include "xpsrip/xps/core/job.h"

namespace inkcount {

// Collects every report, a line each.
class TestLog : public XPSErrorLog {
 public:
  TestLog() {
    nameFn = XPSErrorCodeName;
    userData = &text_;
    messageFn = [](uint32_t, void* text, const char* line) { static_cast<std::string*>(text)->append(line) += '\n'; };
  }
  TestLog(const TestLog&) = delete;
  TestLog& operator=(const TestLog&) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct TestJob {
  TestPool pool;
  TestLog log;
  XPSSeverityTable severityTable;
  XPSJob job{pool, log, severityTable};
};

}  // namespace inkcount
