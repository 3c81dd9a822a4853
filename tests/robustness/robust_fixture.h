// Shared fixture of the robustness tests: a small but complete data directory (network, levels,
// place and road names with a brand station and a minor place), written with the project's
// writers into a fresh folder per test, the route workspace made for it (`workspace`), and clean
// process-wide state before and after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"
#include "screen/messages.h"
#include "screen/report.h"
#include "tools/writers/name_table_writer.h"
#include "tests/support/captured_reports.h"
#include "tests/support/load_outcome.h"
#include "tools/writers/network_writer.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The network: a 4 x 3 grid of nodes 0..11 (description numbers), roads along rows and columns of
// mixed classes, so that a route from a corner to the opposite one has alternatives.
constexpr int GRID_W = 4, GRID_H = 3;
constexpr uint32_t GridNode(int x, int y) { return static_cast<uint32_t>(y * GRID_W + x); }

class RobustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CleanState();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("tarvik_robust_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteDataDirectory();
    workspace.Fresh(dir.string());
    CapturedReports().clear();
    SetAlertHandler(CaptureReport);
    baseline = TableLiveCount();
  }
  void TearDown() override {
    CleanState();
    EXPECT_EQ(TableLiveCount(), baseline) << "tables left allocated";
    fs::remove_all(dir);
  }
  void CleanState() {
    TableAllocReset();
    DosFaultsReset();
    if (workspace.Holds()) workspace.alternatives().Clear();
    workspace.Drop();
    SetAlertHandler(nullptr);
  }

  void WriteDataDirectory() {
    NetworkBuilder b;
    for (int y = 0; y < GRID_H; ++y)
      for (int x = 0; x < GRID_W; ++x)
        b.AddNode(static_cast<uint16_t>(1000 + x * 700), static_cast<uint16_t>(500 + y * 650));
    uint16_t k = 0;
    for (int y = 0; y < GRID_H; ++y)
      for (int x = 0; x + 1 < GRID_W; ++x, ++k)
        b.AddRoad(GridNode(x, y), GridNode(x + 1, y), static_cast<uint16_t>(1 + k % 8),
                  static_cast<uint16_t>(60 + 7 * k));
    for (int y = 0; y + 1 < GRID_H; ++y)
      for (int x = 0; x < GRID_W; ++x, ++k)
        b.AddRoad(GridNode(x, y), GridNode(x, y + 1), static_cast<uint16_t>(1 + k % 8),
                  static_cast<uint16_t>(55 + 5 * k));
    for (uint32_t n = 0; n < GRID_W * GRID_H; ++n) b.SetNodeLevel(n, static_cast<uint8_t>(n % 4));
    std::string error;
    ASSERT_EQ(b.Write(dir.c_str(), &error), 0) << error;
    builder = b;

    const char* names[GRID_W * GRID_H] = {"Ankara",       "+Elmadag",    "Orvel Gerede", "Bolu",
                                          "Kizilcahamam", "Cerkes",      "Ilgaz",        "Tosya",
                                          "Kastamonu",    "Orvel Tosya", "Sinop",        "Samsun"};
    std::vector<PlaceNameInput> places;
    for (uint32_t n = 0; n < GRID_W * GRID_H; ++n) places.push_back({names[n], {b.FileNode(n)}});
    NameTableWriterOptions options;
    options.blockSize = 32;  // several blocks for a few names
    ASSERT_TRUE(WritePlaceNameFiles(dir.c_str(), places, GRID_W * GRID_H, options, &error)) << error;
    std::vector<RoadNameInput> roads;
    for (uint32_t r = 0; r < b.RoadCount(); ++r)
      roads.push_back({"D" + std::to_string(100 + r * 10), {b.ForwardLink(r), b.BackwardLink(r)}});
    ASSERT_TRUE(WriteRoadNameFiles(dir.c_str(), roads, static_cast<uint32_t>(2 * b.RoadCount()), options, &error))
        << error;
  }

  NodeIndex Node(int x, int y) const { return builder.FileNode(GridNode(x, y)); }
  std::string Path(const char* name) const { return (dir / name).string(); }

  // Every link's attribute word, to tell that a loaded part was left as it was.
  std::vector<uint16_t> LinkWords() const {
    std::vector<uint16_t> w;
    for (uint32_t l = 0; l < workspace.network().LinkCount(); ++l) w.push_back(workspace.network().links[l].attributes);
    return w;
  }
  static std::vector<LinkIndex> RouteVector(const LinkIndex* r) {
    std::vector<LinkIndex> v;
    for (; r && *r != NOROAD; ++r) v.push_back(*r);
    return v;
  }

  fs::path dir;
  TestWorkspace workspace;  // the route data of `dir`, made anew by workspace.Fresh(dir.string())
  NetworkBuilder builder;
  long baseline = 0;
};

// Names of the data files, as the loaders open them.
inline const std::vector<std::string>& DataFiles() {
  static const std::vector<std::string> files = {"qivdata.ra", "minmax.ra", "unicorn.ra", "params.ra", "nlevels.ra",
                                                 "ndname.ra",  "ndind.ra",  "rdname.ra",  "rdind.ra"};
  return files;
}
