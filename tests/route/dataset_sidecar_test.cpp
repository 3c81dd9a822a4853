// The data set's sidecar (dataset.json): what it holds comes back as written, its projection turns
// grid positions into WGS84 and back, and its manifest makes both programs refuse a data directory
// with a file of another set or a damaged file, naming the file; without it the route tool falls
// back to the stored names and says that it has no coordinates.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "tests/route/tool_run.h"

using namespace tarvik;

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

struct TempDir {
  const ScratchDir scratch{"tarvik-sidecar"};
  const std::string path = scratch.str();
};

std::string CopyOfTheDataSet(const std::string& to) {
  const std::string dir = to + "/tr";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(DATA))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
  return dir;
}

TEST(DataSetSidecar, WhatIsWrittenIsReadBack) {
  DataSetSidecar s;
  s.id = "0123456789abcdef";
  s.projection = GridProjection{25.5, 35.75, 39.1, 10, 3, 4, 6371};
  s.places["Sanliurfa"] = SidecarPlace{
      "\xC5\x9E"
      "anl\xC4\xB1urfa",
      "\xC5\x9E"
      "anl\xC4\xB1urfa"};
  s.places["+G\xF6lbasi~Ankara"] = SidecarPlace{"+G\xC3\xB6lba\xC5\x9F\xC4\xB1", "Ankara"};
  s.places["Orvel Bolu"] = SidecarPlace{"Orvel Bolu", ""};
  s.roads
      ["Feribot Eceabat-\xC7"
       "anakkale"] =
      "Feribot Eceabat-\xC3\x87"
      "anakkale";
  s.manifest = {{"qivdata.ra", 51640, 0xad102a14u}, {"params.ra", 70, std::nullopt}};
  DataSetSidecar back;
  std::string reason;
  ASSERT_EQ(ParseDataSetSidecar(FormatDataSetSidecar(s), &back, &reason), SidecarStatus::Loaded) << reason;
  EXPECT_EQ(back.id, s.id);
  EXPECT_EQ(back.projection.originLon, 25.5);
  EXPECT_EQ(back.projection.originY, 4);
  ASSERT_EQ(back.Places().size(), 3u);
  ASSERT_NE(back.Place("+G\xF6lbasi~Ankara"), nullptr);  // keyed by the stored ISO 8859-1 bytes
  EXPECT_EQ(back.Place("+G\xF6lbasi~Ankara")->name, "+G\xC3\xB6lba\xC5\x9F\xC4\xB1");
  EXPECT_EQ(back.Place("Orvel Bolu")->province, "");
  ASSERT_NE(back.Road("Feribot Eceabat-\xC7"
                      "anakkale"),
            nullptr);
  ASSERT_EQ(back.manifest.size(), 2u);
  EXPECT_EQ(back.manifest[0].crc32, 0xad102a14u);
  EXPECT_FALSE(back.manifest[1].crc32.has_value());

  // The names may stand anywhere in the object, and be null or absent; what is around them stays.
  json reordered = json::parse(FormatDataSetSidecar(s));
  for (const json& variant : {json{{"places", reordered["places"]},
                                   {"format", 1},
                                   {"id", "x"},
                                   {"projection", reordered["projection"]},
                                   {"manifest", reordered["manifest"]},
                                   {"roads", nullptr}},
                              json{{"format", 1},
                                   {"id", "y"},
                                   {"projection", reordered["projection"]},
                                   {"manifest", reordered["manifest"]},
                                   {"roads", reordered["roads"]},
                                   {"places", nullptr}}}) {
    DataSetSidecar v;
    ASSERT_EQ(ParseDataSetSidecar(variant.dump(1), &v, &reason), SidecarStatus::Loaded) << reason;
    EXPECT_EQ(v.manifest.size(), 2u);
    EXPECT_EQ(v.Places().size(), variant["places"].is_null() ? 0u : 3u);
    EXPECT_EQ(v.Road("Feribot Eceabat-\xC7"
                     "anakkale") != nullptr,
              !variant["roads"].is_null());
  }

  // Sidecars that must not be taken.
  const json good = json::parse(FormatDataSetSidecar(s));
  auto with = [&](const char* pointer, json value) {
    json j = good;
    j[json::json_pointer(pointer)] = value;
    return j.dump();
  };
  for (const std::string& bad :
       {std::string("[]"), std::string("{"), with("/format", 2), with("/manifest/0/file", "../qivdata.ra"),
        with("/manifest/0/file", "sub/qivdata.ra"), with("/manifest/0/crc32", "xyz"), with("/projection/unitsPerKm", 0),
        with("/projection/meanLat", 90)}) {
    EXPECT_EQ(ParseDataSetSidecar(bad, &back, &reason), SidecarStatus::Damaged) << bad;
  }
}

// The names are read one by one as they are asked for: each from its own value, found by a scan that
// must not be misled by brackets, commas, colons and escaped quotes inside strings or nested values.
// A value that is not a name is none, and leaves the other names readable; asked one by one or all
// at once, the same names come back.
TEST(DataSetSidecar, NamesAskedForAreReadAloneAndAgreeWithReadingThemAll) {
  const std::string text = R"({"format": 1, "id": "x", "projection": {"originLon": 26, "originLat": 36,
    "meanLat": 39, "unitsPerKm": 10}, "manifest": [],
    "places": {
      "Ankara": {"extra": {"a": ["}", ",", {"b": "\":"}]}, "name": "Ank\"ara}, x", "province": "Ankara"},
      "Twice": {"name": "first"},
      "Bad name": {"name": 5},
      "Bad province": {"name": "p", "province": null},
      "Not an object": "Sivas",
      "Twice": {"name": "last"},
      "\u00c7orum": {"name": "\u00c7orum"},
      "\u015e": {"name": "outside ISO 8859-1"},
      "Last": {"name": "Last", "tail": [1, 2, {"c": "]"}]}
    },
    "roads": {"D100": "D 100", "Bad": 7, "E\u00c7": "E\u00c7 road"}})";
  struct Case {
    std::string stored;
    const char* name;  // null: no name
    const char* province;
  };
  const std::vector<Case> places = {
      {"Ankara", "Ank\"ara}, x", "Ankara"},
      {"Twice", "last", ""},
      {"Bad name", nullptr, nullptr},
      {"Bad province", nullptr, nullptr},
      {"Not an object", nullptr, nullptr},
      {"\xC7orum", "\xC3\x87orum", ""},
      {"Last", "Last", ""},
      {"Nowhere", nullptr, nullptr},
  };
  DataSetSidecar one, all;
  std::string reason;
  ASSERT_EQ(ParseDataSetSidecar(text, &one, &reason), SidecarStatus::Loaded) << reason;
  ASSERT_EQ(ParseDataSetSidecar(text, &all, &reason), SidecarStatus::Loaded) << reason;
  EXPECT_EQ(all.Places().size(), 4u);  // Ankara, Twice, Corum, Last
  for (const Case& c : places) {
    for (const DataSetSidecar* s : {&one, &all}) {
      const SidecarPlace* place = s->Place(c.stored);
      ASSERT_EQ(place != nullptr, c.name != nullptr) << c.stored;
      if (!place) continue;
      EXPECT_EQ(place->name, c.name) << c.stored;
      EXPECT_EQ(place->province, c.province) << c.stored;
    }
  }
  EXPECT_EQ(one.Places().size(), 4u);  // the ones asked for and the rest
  ASSERT_NE(one.Road("D100"), nullptr);
  EXPECT_EQ(*one.Road("D100"), "D 100");
  EXPECT_EQ(one.Road("Bad"), nullptr);
  ASSERT_NE(one.Road("E\xC7"), nullptr);
  EXPECT_EQ(*one.Road("E\xC7"), "E\xC3\x87 road");
}

TEST(DataSetSidecar, ProjectionGoesBothWays) {
  DataSetSidecar s;
  std::string reason;
  ASSERT_EQ(ReadDataSetSidecar(DATA, &s, &reason), SidecarStatus::Loaded) << reason;
  for (double x : {0.0, 1234.0, 16000.5, 32767.0})
    for (double y : {0.0, 777.0, 32767.0}) {
      double gx = 0, gy = 0;
      s.projection.ToGrid(s.projection.ToWgs84(x, y), &gx, &gy);
      EXPECT_NEAR(gx, x, 1e-6);
      EXPECT_NEAR(gy, y, 1e-6);
    }
  // A place's position (where the roads meet at its node) projects into the grid cell of its node.
  const ProgramRun run = RunProgram("tarvik-route", {"--format=json", DATA, "Ankara", "Konya"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json from = json::parse(run.out)["from"];
  double gx = 0, gy = 0;
  s.projection.ToGrid(GeoPosition{from["lat"], from["lon"]}, &gx, &gy);
  RoadNetwork net(DATA);
  net.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(net, NET_NODES));
  const NodeIndex node = from["node"].get<NodeIndex>();
  EXPECT_NEAR(gx, net.NodeX(node), 0.51);  // 5 decimals are a metre: a hundredth of the grid
  EXPECT_NEAR(gy, net.NodeY(node), 0.51);
}

TEST(DataSetSidecar, TheManifestNamesTheFileThatDoesNotBelong) {
  TempDir temp;
  // Another data set: two towns and a road.
  const std::string other = temp.path + "/other";
  std::ofstream(temp.path + "/other.geojson") << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Yayladagi"},"geometry":{"type":"Point","coordinates":[36.06,35.90]}},
{"type":"Feature","properties":{"name":"Antakya"},"geometry":{"type":"Point","coordinates":[36.16,36.20]}},
{"type":"Feature","properties":{"class":2,"name":"D827"},"geometry":{"type":"LineString","coordinates":[[36.06,35.90],[36.16,36.20]]}}]})";
  ASSERT_EQ(RunProgram("tarvik-mkdata", {"--out", other, temp.path + "/other.geojson"}).status, 0);
  ASSERT_TRUE(fs::exists(other + "/dataset.json"));

  struct Case {
    const char* name;
    const char* file;  // the file the message must name
    void (*damage)(const std::string& dir, const std::string& other);
  } cases[] = {
      {"a name table of another set", "ndname.ra",
       [](const std::string& dir, const std::string& other) {
         fs::copy_file(other + "/ndname.ra", dir + "/ndname.ra", fs::copy_options::overwrite_existing);
       }},
      {"one byte changed", "qivdata.ra",
       [](const std::string& dir, const std::string&) {
         std::fstream f(dir + "/qivdata.ra", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         f.put('\x5A');
       }},
      {"cut short", "rdind.ra",
       [](const std::string& dir, const std::string&) { fs::resize_file(dir + "/rdind.ra", 1000); }},
      {"zero-filled", "ndind.ra",
       [](const std::string& dir, const std::string&) {
         const auto size = fs::file_size(dir + "/ndind.ra");
         std::ofstream(dir + "/ndind.ra", std::ios::binary) << std::string(size, '\0');
       }},
      {"a FIFO", "bound.ra",
       [](const std::string& dir, const std::string&) {
         fs::remove(dir + "/bound.ra");
         ::mkfifo((dir + "/bound.ra").c_str(), 0644);
       }},
      {"a link to /dev/zero", "nlevels.ra",
       [](const std::string& dir, const std::string&) {
         fs::remove(dir + "/nlevels.ra");
         fs::create_symlink("/dev/zero", dir + "/nlevels.ra");
       }},
      {"the sidecar of another set", "bound.ra",  // the first file of the list that differs
       [](const std::string& dir, const std::string& other) {
         fs::copy_file(other + "/dataset.json", dir + "/dataset.json", fs::copy_options::overwrite_existing);
       }},
      {"a damaged sidecar", "dataset.json",
       [](const std::string& dir, const std::string&) { std::ofstream(dir + "/dataset.json") << "{\"format\": 1, "; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    const std::string dir = CopyOfTheDataSet(copy.path);
    c.damage(dir, other);
    const ProgramRun route = RunProgram("tarvik-route", {dir, "Ankara", "Istanbul"});
    EXPECT_EQ(route.status, 3);
    EXPECT_EQ(route.out, "");
    EXPECT_NE(route.err.find(std::string("tarvik-route: the data in '") + dir + "' cannot be used: " + c.file),
              std::string::npos)
        << route.err;
    const ProgramRun planner = RunProgram("tarvik", {"--display=headless", "--keys=", dir});
    EXPECT_EQ(planner.status, 3);
    EXPECT_NE(planner.err.find(std::string("'") + c.file + "'"), std::string::npos) << planner.err;
  }
  // The routing parameters are the planner's to rewrite: their size alone is checked.
  TempDir copy;
  const std::string dir = CopyOfTheDataSet(copy.path);
  std::string params = ReadWhole(dir + "/params.ra");
  params[66] = static_cast<char>(params[66] ^ 1);
  std::ofstream(dir + "/params.ra", std::ios::binary) << params;
  EXPECT_EQ(RunProgram("tarvik-route", {dir, "Ankara", "Istanbul"}).status, 0);
}

TEST(DataSetSidecar, WithoutItTheToolUsesTheStoredNamesAndSaysSo) {
  TempDir copy;
  const std::string dir = CopyOfTheDataSet(copy.path);
  fs::remove(dir + "/dataset.json");
  const ProgramRun run = RunProgram("tarvik-route", {"--format=json", dir, "Sanliurfa", "Adana"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("tarvik-route: note: the data in '" + dir + "' has no dataset.json"), std::string::npos)
      << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["from"]["name"], "Sanliurfa");
  EXPECT_TRUE(j["from"]["lat"].is_null());
  EXPECT_TRUE(j["routes"][0]["geometry"].is_null());
  for (const char* format : {"geojson", "gpx"}) {
    const ProgramRun refused = RunProgram("tarvik-route", {"--format", format, dir, "Sanliurfa", "Adana"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("has no dataset.json, so it has no coordinates"), std::string::npos) << refused.err;
  }
  // Positions need the projection.
  EXPECT_EQ(RunProgram("tarvik-route", {dir, "39.9,32.8", "Adana"}).status, 1);
  // With the sidecar the same route has the sources' names.
  EXPECT_EQ(json::parse(RunProgram("tarvik-route", {"--format=json", DATA, "Sanliurfa", "Adana"}).out)["from"]["name"],
            "\xC5\x9E"
            "anl\xC4\xB1urfa");
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

TEST(MapCompilerCommandLine, OptionsAsEitherFormAndUsageErrors) {
  TempDir temp;
  const std::string input = temp.path + "/in.geojson";
  std::ofstream(input) << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"A"},"geometry":{"type":"Point","coordinates":[30.0,40.0]}},
{"type":"Feature","properties":{"name":"B"},"geometry":{"type":"Point","coordinates":[30.1,40.1]}},
{"type":"Feature","properties":{"class":2},"geometry":{"type":"LineString","coordinates":[[30.0,40.0],[30.1,40.1]]}}]})";
  const ProgramRun a = RunProgram("tarvik-mkdata", {"--out=" + temp.path + "/a", input});
  const ProgramRun b = RunProgram("tarvik-mkdata", {input, "--out", temp.path + "/b"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(ReadWhole(temp.path + "/a/qivdata.ra"), ReadWhole(temp.path + "/b/qivdata.ra"));
  EXPECT_EQ(ReadWhole(temp.path + "/a/dataset.json"), ReadWhole(temp.path + "/b/dataset.json"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {input}, {"--out", temp.path + "/c"}, {"--bogus", "--out", "x", input}, {"--out"}}) {
    const ProgramRun run = RunProgram("tarvik-mkdata", args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err.rfind("tarvik-mkdata: ", 0), 0u) << run.err;
  }
  EXPECT_FALSE(fs::exists(temp.path + "/c"));
  const ProgramRun version = RunProgram("tarvik-mkdata", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tarvik-mkdata ", 0), 0u);
}

}  // namespace
}  // namespace tarvik::test

namespace tarvik::test {
namespace {

TEST(SidecarNames, AControlCharacterInASourceNameKeepsTheGpxWellFormed) {
  TempDir temp;
  const std::string dir = CopyOfTheDataSet(temp.path);
  json sidecar = json::parse(ReadWhole(dir + "/dataset.json"));
  ASSERT_TRUE(sidecar["places"].contains("Ankara"));
  sidecar["places"]["Ankara"]["name"] =
      "Ank\x01"
      "ara";
  std::ofstream(dir + "/dataset.json", std::ios::binary) << sidecar.dump();
  const ProgramRun run = RunProgram("tarvik-route", {"--format=gpx", dir, "Ankara", "Konya"});
  ASSERT_EQ(run.status, 0) << run.err;
  xmlDoc* doc = xmlReadMemory(run.out.data(), static_cast<int>(run.out.size()), "route.gpx", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr) << run.out.substr(0, 300);
  if (doc) xmlFreeDoc(doc);
  EXPECT_NE(run.out.find("<name>Ank\xEF\xBF\xBD"
                         "ara - Konya</name>"),
            std::string::npos)
      << run.out.substr(0, 300);
}

}  // namespace
}  // namespace tarvik::test
