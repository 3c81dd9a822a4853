// tarvik-osm-export on texts that an OSM file cannot carry: a NUL or another control character in
// a place's name, province or brand, a road's name or a border's countries is refused, naming the
// feature, the property and the text (escaped), in every output format, and no file is left.
#ifdef TARVIK_WITH_OSM
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// A road, a place on it and a border, with one property of one feature replaced by `text` (a JSON
// string body, escapes as written).
std::string Sources(const std::string& feature, const std::string& key, const std::string& text) {
  auto prop = [&](const std::string& f, const std::string& k, const std::string& plain) {
    return "\"" + k + "\":\"" + (f == feature && k == key ? text : plain) + "\"";
  };
  return R"({"type":"FeatureCollection","features":[)"
         R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[[30,40],[30.2,40]]},)"
         R"("properties":{"class":2,)" +
         prop("road", "name", "D100") +
         R"(}},)"
         R"({"type":"Feature","geometry":{"type":"Point","coordinates":[30,40]},"properties":{)" +
         prop("place", "name", "Beta") + "," + prop("place", "province", "Bolu") + "," +
         prop("place", "brand", "Opet") +
         R"(}},)"
         R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[[29,39],[29,41]]},)"
         R"("properties":{"boundary":"border",)" +
         prop("border", "countries", "TR;GR") + "}}]}";
}

TEST(OsmExport, AControlCharacterInAnyTextIsRefusedInEveryFormat) {
  const ScratchDir dir("tarvik-osm-export");
  const struct {
    const char* feature;  // which feature holds the text, and its index in the file
    int index;
    const char* key;
    const char* text;    // as written in the JSON source
    const char* quoted;  // as the message quotes it
  } cases[] = {
      {"place", 1, "name", R"(Beta\u0000x)", R"("Beta\u0000x")"},
      {"place", 1, "province", R"(Bo\u0007lu)", R"("Bo\u0007lu")"},
      {"place", 1, "brand", R"(Op\u007fet)", R"("Op\u007Fet")"},
      {"road", 0, "name", R"(\u001b]0;title\u0007D100)", R"("\u001B]0;title\u0007D100")"},
      {"border", 2, "countries", R"(TR;\u0085GR)", R"("TR;\u0085GR")"},
      {"place", 1, "name", R"(Be\tta)", R"("Be\u0009ta")"},
  };
  for (const auto& c : cases) {
    const std::string source = dir / "sources.geojson";
    std::ofstream(source, std::ios::binary) << Sources(c.feature, c.key, c.text);
    for (const char* format : {"out.osm", "out.osm.bz2", "out.osm.pbf"}) {
      SCOPED_TRACE(std::string(c.feature) + " " + c.key + " " + format);
      const ProgramRun run = RunProgram("tarvik-osm-export", {"--out", dir / format, source});
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err, "tarvik-osm-export: " + source + " feature " + std::to_string(c.index) + ": \"" + c.key +
                             "\" " + c.quoted + " holds a control character\n");
      for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "sources.geojson") << "left behind";
    }
  }
  // The same sources with plain texts are written.
  const std::string source = dir / "sources.geojson";
  std::ofstream(source, std::ios::binary) << Sources("", "", "");
  const ProgramRun run = RunProgram("tarvik-osm-export", {"--out", dir / "out.osm.pbf", source});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "out.osm.pbf"));
}

}  // namespace
}  // namespace tarvik::test
#endif  // TARVIK_WITH_OSM
