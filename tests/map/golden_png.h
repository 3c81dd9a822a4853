// Golden screen images of the map tests, kept in tests/map/golden/.
//
// The screen (as the screenshot writer of the display writes it) is compared pixel by pixel with
// the golden PNG. A failed comparison writes NAME.actual.png and NAME.diff.png beside the golden
// (differing pixels in white, the rest of the actual picture darkened), and says where.
//
// Re-record the images (after looking at the new pictures and finding them right) with
//   TARVIK_RECORD_GOLDEN=1 ctest --test-dir BUILD -R MapGolden
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"

inline std::filesystem::path MapGoldenDirectory() {
  return std::filesystem::path(__FILE__).parent_path() / "golden";
}

inline bool RecordingMapGoldens() {
  const char* v = std::getenv("TARVIK_RECORD_GOLDEN");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline bool ReadRgbPng(const std::filesystem::path& path, RgbImage* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = image.width;
  out->height = image.height;
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

inline bool WriteRgbPng(const std::filesystem::path& path, const RgbImage& img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = img.width;
  image.height = img.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, img.rgb.data(), 0, nullptr) != 0;
}

// Compares the current screen with golden/NAME.png (or records it).
inline void ExpectScreenMatchesGolden(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = MapGoldenDirectory();
  const fs::path golden = dir / (name + ".png");
  const fs::path actual = dir / (name + ".actual.png");
  const fs::path diff = dir / (name + ".diff.png");
  if (RecordingMapGoldens()) {
    fs::create_directories(dir);
    ASSERT_EQ(WriteScreenshot(golden.c_str()), 0) << golden;
    return;
  }
  const fs::path shot = fs::temp_directory_path() / ("tarvik_map_" + std::to_string(::getpid()) + "_" + name + ".png");
  ASSERT_EQ(WriteScreenshot(shot.c_str()), 0);
  RgbImage want, got;
  ASSERT_TRUE(ReadRgbPng(shot, &got));
  bool haveGolden = ReadRgbPng(golden, &want);
  size_t differing = 0;
  RgbImage d = got;
  if (haveGolden && want.width == got.width && want.height == got.height) {
    for (size_t i = 0; i < got.rgb.size(); i += 3) {
      bool same = got.rgb[i] == want.rgb[i] && got.rgb[i + 1] == want.rgb[i + 1] && got.rgb[i + 2] == want.rgb[i + 2];
      for (int c = 0; c < 3; ++c) d.rgb[i + c] = same ? got.rgb[i + c] / 4 : 255;
      differing += !same;
    }
  }
  bool match = haveGolden && want.width == got.width && want.height == got.height && differing == 0;
  if (match) {
    fs::remove(actual);
    fs::remove(diff);
  } else {
    fs::copy_file(shot, actual, fs::copy_options::overwrite_existing);
    if (haveGolden && want.width == got.width && want.height == got.height) WriteRgbPng(diff, d);
  }
  fs::remove(shot);
  EXPECT_TRUE(haveGolden) << "no golden image " << golden << "; the actual picture is in " << actual;
  if (haveGolden) {
    EXPECT_EQ(want.width, got.width);
    EXPECT_EQ(want.height, got.height);
    EXPECT_EQ(differing, 0u) << differing << " pixels differ from " << golden << "; see " << actual << " and " << diff;
  }
}
