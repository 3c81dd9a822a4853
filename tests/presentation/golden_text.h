// Golden text files of the presentation tests, kept in tests/presentation/golden/.
//
// Re-record them (after checking that the new output is right) with
//   TARVIK_RECORD_GOLDEN=1 ctest --test-dir BUILD -R presentation
// A failed comparison writes the actual text to BUILD/test-output/presentation/NAME.actual.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/golden_image.h"

using namespace tarvik;

// Beside this header, wherever the test runs from.
inline std::filesystem::path GoldenDirectory() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

inline std::filesystem::path TestOutputDirectory() {
  const std::filesystem::path dir = TestOutputRoot() / "presentation";
  std::filesystem::create_directories(dir);
  return dir;
}

inline void ExpectGoldenText(const std::string& actual, const std::string& name) {
  std::filesystem::path golden = GoldenDirectory() / name;
  if (RecordingGoldens()) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() != actual) {
    std::filesystem::path out = TestOutputDirectory() / (name + ".actual");
    std::ofstream(out, std::ios::binary) << actual;
    ADD_FAILURE() << "differs from " << golden << "; actual text written to " << out;
  }
}
