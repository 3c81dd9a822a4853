// Collects the error reports of the code under test instead of printing them: install
// CaptureReport with SetAlertHandler, read CapturedReports(), clear it between cases.
#pragma once

#include <string>
#include <vector>

struct Report {
  int level;
  std::string text;
};

inline std::vector<Report>& CapturedReports() {
  static std::vector<Report> reports;
  return reports;
}

inline void CaptureReport(int level, const char* text) { CapturedReports().push_back({level, text}); }
