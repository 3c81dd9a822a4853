// The data set's sidecar (dataset.json) as network/ reads it: what it holds comes back as written,
// its names are read one by one as they are asked for, and its projection turns grid positions into
// WGS84 and back, and the check that a projection can hold its network. What the programs make of
// it is tested with them (tests/route).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "network/road_network.h"

using namespace tarvik;

namespace {

using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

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

// The map compiler's own compact form is scanned at a stride: quotes and braces escaped inside its
// names, a value of that form with more after it, or a space before the comma, must not mislead it.
TEST(DataSetSidecar, NamesInTheCompilersFormAreFoundWhateverTheyHold) {
  const std::string text =
      R"({"format":1,"id":"x","projection":{"originLon":26,"originLat":36,"meanLat":39,"unitsPerKm":10},)"
      R"("manifest":[],"places":{"A":{"name":"x\"},\"B\":{\"name\":\"y"},"B":{"name":"b","province":"p\\"},)"
      R"("C":{"name":"c","province":"q","more":"},\"D\":{"},"D":{"name":"d"} ,"E":{"name":"0123456789abcdef\\"},)"
      R"("F":{"name":"f\u00e7"}},"roads":{"R":"r"}})";
  struct Case {
    const char* stored;
    const char* name;
    const char* province;
  };
  const std::vector<Case> places = {
      {"A", "x\"},\"B\":{\"name\":\"y", ""}, {"B", "b", "p\\"},      {"C", "c", "q"}, {"D", "d", ""},
      {"E", "0123456789abcdef\\", ""},       {"F", "f\xC3\xA7", ""},
  };
  DataSetSidecar sidecar;
  std::string reason;
  ASSERT_EQ(ParseDataSetSidecar(text, &sidecar, &reason), SidecarStatus::Loaded) << reason;
  for (const Case& c : places) {
    const SidecarPlace* place = sidecar.Place(c.stored);
    ASSERT_NE(place, nullptr) << c.stored;
    EXPECT_EQ(place->name, c.name) << c.stored;
    EXPECT_EQ(place->province, c.province) << c.stored;
  }
  EXPECT_EQ(sidecar.Places().size(), places.size());
  ASSERT_NE(sidecar.Road("R"), nullptr);
  EXPECT_EQ(*sidecar.Road("R"), "r");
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
}

TEST(SidecarProjection, TheBundledProjectionAndTheCompilersRangeHoldTheirNetworks) {
  DataSetSidecar sidecar;
  std::string reason;
  ASSERT_EQ(ReadDataSetSidecar(DATA, &sidecar, &reason), SidecarStatus::Loaded) << reason;
  RoadNetwork net(DATA);
  net.paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(net, NET_NODES));
  EXPECT_EQ(ProjectionFault(sidecar.projection, net.Bounds()), std::nullopt);

  // The whole grid, at the ends of what the compiler's settings allow.
  const NetworkBounds grid{0, 0, 32767, 32767};
  for (double unitsPerKm : {10.0, 1000.0})
    for (double meanLat : {-60.0, 0.0, 60.0}) {
      GridProjection p{-60, meanLat - 10, meanLat, unitsPerKm, 0, 0, 6371};
      EXPECT_EQ(ProjectionFault(p, grid), std::nullopt) << unitsPerKm << " " << meanLat;
    }
  // A grid a thousand km a side cannot start at 89.9 degrees north, nor wrap past the date line.
  EXPECT_NE(ProjectionFault(GridProjection{0, 89.9, 0, 32.767, 0, 0, 6371}, grid), std::nullopt);
  EXPECT_NE(ProjectionFault(GridProjection{179.9, 0, 0, 32.767, 0, 0, 6371}, grid), std::nullopt);
  EXPECT_NE(ProjectionFault(GridProjection{0, 0, 0, std::nan(""), 0, 0, 6371}), std::nullopt);
}

}  // namespace
