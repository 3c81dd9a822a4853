// Writes the seed corpora of the fuzz targets with the project's own writers:
//   tarvik-fuzzseeds FUZZDIR [TURKEYDATADIR]
// puts seed files into FUZZDIR/<target>/corpus/. Run by hand when a format changes; the seeds are
// committed. With the built Turkey data set, real name tables and boundary pieces are added too.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_files.h"
#include "platform/font_file.h"
#include "tools/fontbuild/fon_writer.h"
#include "tools/writers/bound_writer.h"
#include "tools/writers/colour_writer.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"
#include "tests/support/scratch_dir.h"

using namespace tarvik;

namespace fs = std::filesystem;

namespace {

fs::path out;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Seed(const char* target, const std::string& name, const std::string& bytes) {
  fs::path dir = out / target / "corpus";
  fs::create_directories(dir);
  std::ofstream f(dir / ("seed_" + name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of the run under $TMPDIR, removed at exit (std::exit included).
fs::path Scratch(const std::string& name) {
  static const ScratchDir root("tarvik-seeds");
  fs::path d = root.path() / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A data directory's files as one container, in a fixed order.
std::string DirContainer(const fs::path& d, const std::vector<std::string>& names, char order = '\0') {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& n : names)
    if (fs::exists(d / n)) files.push_back({n, Slurp(d / n)});
  std::string c = fuzzfiles::MakeContainer(files);
  if (order) c.insert(c.begin(), order);
  return c;
}

const std::vector<std::string> NETWORK_FILES = {"qivdata.ra", "minmax.ra", "unicorn.ra", "params.ra", "nlevels.ra"};
const std::vector<std::string> ALL_FILES = {"qivdata.ra", "minmax.ra", "unicorn.ra", "params.ra", "nlevels.ra",
                                            "ndname.ra",  "ndind.ra",  "rdname.ra",  "rdind.ra"};
const std::vector<std::string> NAME_FILES = {"qivdata.ra", "ndname.ra", "ndind.ra", "rdname.ra", "rdind.ra"};

// A square with a diagonal and a one-way spur; levels on some nodes.
void SmallNetwork(NetworkBuilder& b, uint16_t unit, bool levels) {
  uint32_t a = b.AddNode(100, 100), c = b.AddNode(900, 120), d = b.AddNode(880, 800), e = b.AddNode(90, 760);
  uint32_t f = b.AddNode(500, 1500);
  b.AddRoad(a, c, 1, 80);
  b.AddRoad(c, d, 2, 70);
  b.AddRoad(d, e, 8, 75);
  b.AddRoad(e, a, 9, 66);
  b.AddRoad(a, d, 3, 0);
  b.AddRoad(d, f, 15, 1023, true);
  b.SetLengthUnit(unit);
  if (levels) {
    b.SetNodeLevel(a, 3);
    b.SetNodeLevel(f, 1);
  }
}

void NetworkSeeds() {
  struct Case {
    const char* name;
    uint16_t unit;
    bool levels;
    char order;
  } cases[] = {{"square", 100, false, 0}, {"square_unit50_levels", 50, true, 1}, {"square_unit10", 10, true, 2}};
  for (const Case& k : cases) {
    NetworkBuilder b;
    SmallNetwork(b, k.unit, k.levels);
    fs::path d = Scratch(k.name);
    std::string error;
    if (b.Write(d.c_str(), &error) != 0) {
      std::fprintf(stderr, "%s: %s\n", k.name, error.c_str());
      std::exit(1);
    }
    Seed("network", k.name, DirContainer(d, NETWORK_FILES, k.order));
  }
  // A chain long enough to need several queue buckets and a few hundred links.
  NetworkBuilder chain;
  uint32_t prev = chain.AddNode(0, 0);
  for (int i = 1; i < 120; ++i) {
    uint32_t n = chain.AddNode(static_cast<uint16_t>(i * 37 % 2000), static_cast<uint16_t>(i * 11));
    chain.AddRoad(prev, n, static_cast<uint16_t>(i % 16), static_cast<uint16_t>(i * 7 % 1024));
    if (i > 5) chain.AddRoad(n, prev - 3, static_cast<uint16_t>((i + 3) % 15), static_cast<uint16_t>(i * 13 % 1024));
    prev = n;
  }
  fs::path d = Scratch("chain");
  chain.Write(d.c_str());
  Seed("network", "chain", DirContainer(d, NETWORK_FILES));
}

void NameSeeds(const fs::path& turkey) {
  std::vector<std::string> placeNames = {"Ankara",       "Adana",    "Bursa",        "Izmir",    "+Yenice~Canakkale",
                                         "Orvel Gerede", "\xC7orum", "G\xF6lc\xFCk", "Istanbul", "Konya",
                                         "Mersin",       "Van"};
  std::vector<std::string> roadNames = {"E80;D100", "O-4(TEM)", "D750", "D400", "E90"};
  struct Case {
    const char* name;
    NameTableWriterOptions options;
  } cases[] = {{"le96", {96, 0, false}}, {"be32", {32, 0, true}}, {"le512", {512, 64, false}}};
  for (const Case& k : cases) {
    NetworkBuilder b;
    const uint16_t nodes = 40;
    for (uint16_t i = 0; i < nodes; ++i) {
      b.AddNode(static_cast<uint16_t>(i * 50), static_cast<uint16_t>(i * 20));
      if (i > 0) b.AddRoad(i - 1u, i, static_cast<uint16_t>(1 + i % 9), static_cast<uint16_t>(30 + i % 7));
      if (i > 3 && i % 5 == 0) b.AddRoad(i - 4u, i, 3, 95);
    }
    fs::path d = Scratch(std::string("names_") + k.name);
    b.Write(d.c_str());
    std::vector<std::string> all = placeNames;
    for (int i = 0; all.size() < nodes; ++i) all.push_back("K\xF6y " + std::to_string(i * 7));
    std::vector<PlaceNameInput> places;
    for (uint16_t i = 0; i < nodes; ++i) places.push_back({all[i], {i}});
    std::vector<RoadNameInput> roads;
    for (size_t i = 0; i < roadNames.size(); ++i)
      roads.push_back(
          {roadNames[i], {b.ForwardLink(static_cast<uint32_t>(i)), b.BackwardLink(static_cast<uint32_t>(i))}});
    std::string error;
    if (!WritePlaceNameFiles(d.c_str(), places, nodes, k.options, &error) ||
        !WriteRoadNameFiles(d.c_str(), roads, static_cast<uint32_t>(2 * b.RoadCount()), k.options, &error)) {
      std::fprintf(stderr, "names %s: %s\n", k.name, error.c_str());
      std::exit(1);
    }
    Seed("route_screen", k.name, DirContainer(d, ALL_FILES));
    Seed("entry_field", k.name,
         DirContainer(d, {"qivdata.ra", "ndname.ra", "ndind.ra"}) +
             "\n@@keys\nAn{Down}{Down}{Enter}k{Backspace}{Backspace}Orv{PgDn}{PgUp}{Esc}{Up}{Enter}+{Enter}zz{Home}{"
             "Del}Ilg{Enter}");
    std::string c = DirContainer(d, NAME_FILES);
    c += "\n@@query\nAnk\n"
         "g\xF6l\n"
         "Orvel\n"
         "Z\n"
         "\n";
    Seed("name_index", k.name, c);
  }
  {
    // Names longer than the entry line holds (and longer than a stop's text).
    NetworkBuilder b;
    for (uint16_t i = 0; i < 6; ++i) {
      b.AddNode(static_cast<uint16_t>(i * 90), static_cast<uint16_t>(i * 70));
      if (i > 0) b.AddRoad(i - 1u, i, 2, 40);
    }
    fs::path d = Scratch("long_names");
    b.Write(d.c_str());
    std::vector<PlaceNameInput> places;
    for (uint16_t i = 0; i < 6; ++i)
      places.push_back(
          {std::string(1, static_cast<char>('A' + i)) + std::string(120 + 40 * i, static_cast<char>('a' + i)), {i}});
    std::vector<RoadNameInput> roads = {{std::string(300, 'D'), {b.ForwardLink(0), b.BackwardLink(0)}}};
    std::string error;
    NameTableWriterOptions options{1024, 0, false};
    if (!WritePlaceNameFiles(d.c_str(), places, 6, options, &error) ||
        !WriteRoadNameFiles(d.c_str(), roads, static_cast<uint32_t>(2 * b.RoadCount()), options, &error)) {
      std::fprintf(stderr, "long names: %s\n", error.c_str());
      std::exit(1);
    }
    Seed("entry_field", "long_names",
         DirContainer(d, {"qivdata.ra", "ndname.ra", "ndind.ra"}) + "\n@@keys\nB{Enter}E{Down}{Enter}{Up}F{Enter}");
    Seed("route_screen", "long_names", DirContainer(d, ALL_FILES));
  }
  if (!turkey.empty() && fs::exists(turkey / "rdname.ra")) {
    // The real road table (small) with its index; qivdata.ra only by its head (the counts).
    std::string head = Slurp(turkey / "qivdata.ra").substr(0, 6);
    Seed("name_index", "turkey_roads",
         fuzzfiles::MakeContainer({{"qivdata.ra", head},
                                   {"rdname.ra", Slurp(turkey / "rdname.ra")},
                                   {"rdind.ra", Slurp(turkey / "rdind.ra")},
                                   {"query", "E80\nD1\n"}}));
    Seed("name_index", "turkey_places",
         fuzzfiles::MakeContainer({{"qivdata.ra", head},
                                   {"ndname.ra", Slurp(turkey / "ndname.ra")},
                                   {"ndind.ra", Slurp(turkey / "ndind.ra")},
                                   {"query", "Ank\nIst\n+\n"}}));
  }
}

void ColourSeeds() {
  fs::path d = Scratch("colours");
  WriteMapColours((d / "colors.dat").c_str(), STANDARD_MAP_COLOURS);
  WriteUiPalette((d / "pcol.dat").c_str(), STANDARD_UI_PALETTE, STANDARD_UI_PALETTE_MONO);
  Seed("colours", "standard",
       fuzzfiles::MakeContainer({{"pcol.dat", Slurp(d / "pcol.dat")}, {"colors.dat", Slurp(d / "colors.dat")}}));
  Seed("colours", "short",
       fuzzfiles::MakeContainer({{"pcol.dat", Slurp(d / "pcol.dat").substr(0, 21)}, {"colors.dat", "\x0f\x0e"}}));
  Seed("colours", "mono", "m" + fuzzfiles::MakeContainer({{"pcol.dat", Slurp(d / "pcol.dat")}}));
}

RasterFont TinyFont(uint16_t height, const char* face) {
  RasterFont f;
  f.face = face;
  f.copyright = "seed";
  f.pixHeight = height;
  f.ascent = static_cast<uint16_t>(height - height / 4);
  f.firstChar = 32;
  f.lastChar = 40;
  f.defaultChar = 0;
  f.breakChar = 0;
  f.points = height;
  uint32_t at = 0;
  uint16_t total = 0;
  for (int c = f.firstChar; c <= f.lastChar; ++c) {
    uint16_t w = static_cast<uint16_t>(2 + (c % 5) * 3);
    f.widths.push_back(w);
    f.rowsAt.push_back(at);
    for (uint16_t r = 0; r < height; ++r)
      for (uint16_t b = 0; b < (w + 7) / 8; ++b) f.bits.push_back(static_cast<uint8_t>((r * 37 + c + b) & 0xFF));
    at = static_cast<uint32_t>(f.bits.size());  // a byte offset into bits
    total = static_cast<uint16_t>(total + w);
  }
  f.avgWidth = static_cast<uint16_t>(total / f.widths.size());
  f.maxWidth = 14;
  return f;
}

void FontSeeds(const fs::path& fontFile) {
  std::vector<RasterFont> tiny = {TinyFont(8, "helv"), TinyFont(12, "helv"), TinyFont(20, "helv")};
  std::vector<uint8_t> fon = EncodeFon(tiny, "HELVB", "Helv seed");
  Seed("fontreg", "tiny.fon", std::string(fon.begin(), fon.end()));
  std::vector<uint8_t> fnt = EncodeFnt(TinyFont(10, "helv"));
  Seed("fontreg", "tiny.fnt", std::string(fnt.begin(), fnt.end()));
  if (!fontFile.empty() && fs::exists(fontFile)) {
    std::string bytes = Slurp(fontFile);
    std::vector<RasterFont> fonts;
    std::string error;
    if (ParseFontFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &fonts, &error)) {
      for (const RasterFont& f : fonts) {
        if (f.pixHeight != 12 && f.pixHeight != 8) continue;
        std::vector<uint8_t> one = EncodeFnt(f);
        Seed("fontreg", "helv" + std::to_string(f.pixHeight) + ".fnt", std::string(one.begin(), one.end()));
        std::vector<uint8_t> fon1 = EncodeFon({f}, "HELVB", "Helv");
        Seed("fontreg", "helv" + std::to_string(f.pixHeight) + ".fon", std::string(fon1.begin(), fon1.end()));
      }
    }
  }
}

void KeySeeds() {
  const char* scripts[] = {
      "Ankara{Enter}Izmir{Enter}{F4}{F3}{F5}{F8}{Esc}y",
      "{{}{shot a.png}{Up}{Down}{Left}{Right}{PgUp}{PgDn}{Home}{End}{Ins}{Del}{Tab}{Backspace}",
      "{F1}{F2}{F6}{F7}{F9}{F10}{enter}{ESC}",
      "\xC5\x9F\xC4\x9F\xC4\xB1\xC4\xB0\xC5\x9E\xC4\x9E \xC3\xA7\xC3\xB6\xC3\xBC\n\tx",
      "{Bogus}",
      "{Enter",
  };
  int i = 0;
  for (const char* s : scripts) Seed("keyscript", std::to_string(i++), s);
}

void GeoJsonSeeds() {
  const char* docs[] = {
      R"J({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Ankara"},"geometry":{"type":"Point","coordinates":[32.85,39.93]}},
{"type":"Feature","properties":{"name":"Kirikkale","minor":true,"level":2},"geometry":{"type":"Point","coordinates":[33.5,39.85]}},
{"type":"Feature","properties":{"name":"Gerede","brand":"Orvel","province":"Bolu"},"geometry":{"type":"Point","coordinates":[32.2,40.8]}},
{"type":"Feature","properties":{"class":1,"name":"E88;D200"},"geometry":{"type":"LineString","coordinates":[[32.85,39.93],[33.1,39.9],[33.5,39.85]]}},
{"type":"Feature","properties":{"class":8,"name":"O-4(TEM)","oneway":true,"detour":1.2},"geometry":{"type":"LineString","coordinates":[[32.85,39.93],[32.2,40.8]]}},
{"type":"Feature","properties":{"boundary":true},"geometry":{"type":"LineString","coordinates":[[32,39],[34,39],[34,41],[32,41],[32,39]]}}
]})J",
      R"J({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Yenice","province":"Canakkale"},"geometry":{"type":"Point","coordinates":[27.25,39.93]}},
{"type":"Feature","properties":{"name":"Yenice","province":"Karab\u00fck"},"geometry":{"type":"Point","coordinates":[32.33,41.2]}},
{"type":"Feature","properties":{"class":15},"geometry":{"type":"MultiLineString","coordinates":[[[27.25,39.93],[30,40.5]],[[30,40.5],[32.33,41.2]]]}}
]})J",
      R"J({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"class":3},"geometry":{"type":"LineString","coordinates":[[10,10],[10,10]]}}]})J",
      R"J({"type":"Feature","properties":{"name":"\u015eile"},"geometry":{"type":"Point","coordinates":[29.6,41.17]}})J",
  };
  int i = 0;
  for (const char* d : docs) Seed("geojson", std::to_string(i++) + ".json", d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarvik-fuzzseeds FUZZDIR [TURKEYDATADIR [FONTFILE]]\n");
    return 2;
  }
  out = argv[1];
  fs::path turkey = argc > 2 ? argv[2] : "";
  fs::path font = argc > 3 ? argv[3] : "";
  NetworkSeeds();
  NameSeeds(turkey);
  ColourSeeds();
  FontSeeds(font);
  KeySeeds();
  GeoJsonSeeds();
  return 0;
}
