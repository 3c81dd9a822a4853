// A source name holding control characters (a sidecar may hold any JSON string) leaves every
// machine-readable answer well-formed: JSON and GeoJSON escape them, GPX and CSV show U+FFFD; no
// answer carries a raw control character other than the line ends.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;
const std::string NAME =
    "Ank\x01"
    "a\x1b]0;x\x07r\x7f"
    "a";

bool HasRawControl(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r') return true;
  return false;
}

TEST(ControlCharacters, EveryMachineFormatStaysWellFormedAroundThem) {
  const ScratchDir scratch("tarvik-controls");
  const std::string dir = scratch.str() + "/tr";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(DATA))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
  json sidecar = json::parse(ReadWhole(dir + "/dataset.json"));
  sidecar["places"]["Ankara"]["name"] = NAME;
  std::ofstream(dir + "/dataset.json", std::ios::binary) << sidecar.dump();

  for (const char* format : {"json", "geojson", "gpx", "csv"}) {
    SCOPED_TRACE(format);
    const ProgramRun run = RunProgram("tarvik-route", {std::string("--format=") + format, dir, "Ankara", "Konya"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(HasRawControl(run.out)) << run.out.substr(0, 400);
    const std::string f = format;
    if (f == "json") {
      EXPECT_EQ(json::parse(run.out)["from"]["name"], NAME);  // escaped, and read back whole
    } else if (f == "geojson") {
      EXPECT_NE(json::parse(run.out).dump().find("Ank\\u0001a"), std::string::npos);
    } else if (f == "gpx") {
      xmlDoc* doc = xmlReadMemory(run.out.data(), static_cast<int>(run.out.size()), "route.gpx", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      EXPECT_NE(doc, nullptr);
      if (doc) xmlFreeDoc(doc);
    } else {
      EXPECT_NE(run.out.find("Ank\xEF\xBF\xBD"
                             "a\xEF\xBF\xBD]0;x\xEF\xBF\xBDr"),
                std::string::npos)
          << run.out.substr(0, 400);
    }
  }
  // The text listing puts a source name in place of the stored one only where it has as many
  // characters; one with control characters keeps the stored name.
  json sameLength = json::parse(ReadWhole(dir + "/dataset.json"));
  sameLength["places"]["Ankara"]["name"] = "Ank\x1b]a";
  std::ofstream(dir + "/dataset.json", std::ios::binary) << sameLength.dump();
  const ProgramRun text = RunProgram("tarvik-route", {dir, "Ankara", "Konya"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_FALSE(HasRawControl(text.out)) << text.out.substr(0, 400);
  EXPECT_NE(text.out.find("Ankara"), std::string::npos);
  std::ofstream(dir + "/dataset.json", std::ios::binary) << sidecar.dump();

  // The matrix names the places as typed; its CSV holds no control character either.
  const ProgramRun matrix = RunProgram("tarvik-route", {"--matrix", dir, "Ankara", "Konya"});
  ASSERT_EQ(matrix.status, 0) << matrix.err;
  EXPECT_FALSE(HasRawControl(matrix.out)) << matrix.out;
}

}  // namespace
}  // namespace tarvik::test
