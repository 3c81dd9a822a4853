// Golden screen images of the map tests, kept in tests/map/golden/ (see tests/support/golden_image.h
// for the comparison, the difference images and re-recording:
//   TARVIK_RECORD_GOLDEN=1 ctest --test-dir BUILD -R MapGolden).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/golden_image.h"

using namespace tarvik;

// Compares the current screen with golden/NAME.png (or records it).
inline void ExpectScreenMatchesGolden(const std::string& name) {
  EXPECT_EQ(CompareScreenWithGolden(std::filesystem::path(__FILE__).parent_path() / "golden", name), "");
}
