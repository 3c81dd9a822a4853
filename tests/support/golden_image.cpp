#include "tests/support/golden_image.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/display.h"
#include "tests/support/scratch_dir.h"

using namespace tarvik;

namespace fs = std::filesystem;

bool ReadRgbPng(const fs::path& path, RgbImage* out) {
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

bool WriteRgbPng(const fs::path& path, const RgbImage& img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = img.width;
  image.height = img.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, img.rgb.data(), 0, nullptr) != 0;
}

bool RecordingGoldens() {
  const char* v = std::getenv("TARVIK_RECORD_GOLDEN");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

std::string ComparePngWithGolden(const fs::path& picture, const fs::path& goldenDir, const std::string& name,
                                 const fs::path& outputDir) {
  std::error_code ec;
  const fs::path golden = goldenDir / (name + ".png");
  if (RecordingGoldens()) {
    fs::create_directories(goldenDir, ec);
    fs::copy_file(picture, golden, fs::copy_options::overwrite_existing, ec);
    return ec ? "cannot record " + golden.string() : "";
  }
  RgbImage got, want;
  if (!ReadRgbPng(picture, &got)) return "cannot read the picture " + picture.string();
  fs::path out = outputDir;
  if (out.empty()) out = TestOutputRoot() / goldenDir.parent_path().filename();
  fs::create_directories(out, ec);
  const fs::path actual = out / (name + ".actual.png");
  const fs::path diff = out / (name + ".diff.png");
  if (!ReadRgbPng(golden, &want)) {
    fs::copy_file(picture, actual, fs::copy_options::overwrite_existing, ec);
    return "no golden image " + golden.string() + " (record it with TARVIK_RECORD_GOLDEN=1); the actual picture is " +
           actual.string();
  }
  if (want.width != got.width || want.height != got.height) {
    fs::copy_file(picture, actual, fs::copy_options::overwrite_existing, ec);
    return "the picture is " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", " + golden.string() +
           " is " + std::to_string(want.width) + "x" + std::to_string(want.height) + "; see " + actual.string();
  }
  size_t differing = 0;
  RgbImage d = got;
  for (size_t i = 0; i < got.rgb.size(); i += 3) {
    const bool same = std::memcmp(&got.rgb[i], &want.rgb[i], 3) == 0;
    for (int c = 0; c < 3; ++c) d.rgb[i + c] = same ? static_cast<uint8_t>(got.rgb[i + c] / 4) : uint8_t{255};
    differing += same ? 0 : 1;
  }
  if (differing == 0) {
    fs::remove(actual, ec);
    fs::remove(diff, ec);
    return "";
  }
  fs::copy_file(picture, actual, fs::copy_options::overwrite_existing, ec);
  WriteRgbPng(diff, d);
  return std::to_string(differing) + " pixels differ from " + golden.string() + "; see " + actual.string() + " and " +
         diff.string();
}

fs::path TestOutputRoot() { return TARVIK_TEST_OUTPUT; }

std::string CompareScreenWithGolden(const fs::path& goldenDir, const std::string& name, const fs::path& outputDir) {
  const ScratchDir scratch("tarvik-golden");
  const fs::path shot = scratch.path() / (name + ".png");
  if (WriteScreenshot(shot.c_str()) != 0) return "cannot take a screenshot";
  return ComparePngWithGolden(shot, goldenDir, name, outputDir);
}
