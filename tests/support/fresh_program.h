// A fresh program state for each test that runs the program's pieces in one process: FreshProgram()
// releases what the state before held on the screen (its map views and overview picture), then
// makes a new program object, with its UI and result states, current until the next call.
#pragma once

#include <memory>

#include "control/main_screen.h"
#include "control/program.h"
#include "screen/report.h"
#include "screen/status_line.h"

using namespace tarvik;

inline void FreshProgram() {
  struct TestProgram {
    tarvik::Program program;
    tarvik::ProgramScope scope{program};
  };
  static std::unique_ptr<TestProgram> current;
  tarvik::ReleaseScreenLayout();
  current.reset();
  current = std::make_unique<TestProgram>();
  tarvik::SetAlertHandler(nullptr);
  tarvik::StatusText("", 0, 0);
}
