// Golden-image comparison for the screen tests of every module.
//
// A picture (the current screen, or a screenshot file another process wrote) is compared pixel by
// pixel, as RGB, with GOLDEN_DIR/NAME.png. On a difference NAME.actual.png and NAME.diff.png (the
// differing pixels in white, the rest of the actual picture darkened) are written into the output
// folder (by default BUILD/test-output/MODULE), and the failure says where. With TARVIK_RECORD_GOLDEN=1 in
// the environment the golden image is (re)written instead; look at every re-recorded picture before committing it:
//   TARVIK_RECORD_GOLDEN=1 ctest --test-dir BUILD -R <tests>
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
};

bool ReadRgbPng(const std::filesystem::path& path, RgbImage* out);
bool WriteRgbPng(const std::filesystem::path& path, const RgbImage& image);

// True when TARVIK_RECORD_GOLDEN asks for golden images to be recorded.
bool RecordingGoldens();

// Compares the PNG file `picture` with goldenDir/NAME.png, or records it. Returns an empty string
// when they match (or the golden was recorded), else what differs and where the actual and
// difference images are. outputDir empty: BUILD/test-output/<folder of goldenDir's parent>.
std::string ComparePngWithGolden(const std::filesystem::path& picture, const std::filesystem::path& goldenDir,
                                 const std::string& name, const std::filesystem::path& outputDir = {});

// BUILD/test-output, where failing comparisons leave their pictures.
std::filesystem::path TestOutputRoot();

// The same for the current screen of the display, taken as a screenshot.
std::string CompareScreenWithGolden(const std::filesystem::path& goldenDir, const std::string& name,
                                    const std::filesystem::path& outputDir = {});
