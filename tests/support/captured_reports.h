// Collects the error reports of the code under test instead of printing them: install
// CaptureReport with SetAlertHandler, read CapturedReports(), clear it between cases.
#pragma once

#include <string>
#include <vector>

#include "screen/report.h"

using namespace tarvik;

struct Report {
  Severity level;
  std::string text;
};

inline std::vector<Report>& CapturedReports() {
  static std::vector<Report> reports;
  return reports;
}

inline void CaptureReport(Severity level, const char* text) { CapturedReports().push_back({level, text}); }
