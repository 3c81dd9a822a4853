// Shared fixture of the network tests: a fresh data directory per test with the route workspace
// made for it (`workspace`), clean process-wide state before and after, and a few small helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"
#include "tests/support/load_outcome.h"
#include "tests/support/test_workspace.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

namespace fs = std::filesystem;

class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CleanState();
    dir = fs::temp_directory_path() / ("tarvik_network_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    workspace.Fresh(dir.string());
    baseline = TableLiveCount();
  }
  void TearDown() override {
    CleanState();
    EXPECT_EQ(TableLiveCount(), baseline) << "tables left allocated";
    fs::remove_all(dir);
  }
  void CleanState() {
    TableAllocFailAt(0, false);
    DosFaultsReset();
    workspace.Drop();
  }
  std::string dirName() { return dir.string(); }

  // The route from start to dest on the workspace's search: its links when one is found, else null
  // with the reason in lastOutcome (status, bytes wanted; its links are the caller's to free).
  RouteLinks Route(NodeIndex start, NodeIndex dest) {
    lastOutcome = workspace.search().ComputeRoute(start, dest);
    return lastOutcome.links;
  }

  // Writes the builder's files into the test directory; fails the test on an error.
  void Write(NetworkBuilder& builder) {
    std::string error;
    ASSERT_EQ(builder.Write(dir.c_str(), &error), 0) << error;
  }
  std::vector<uint8_t> ReadFile(const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir;
  TestWorkspace workspace;   // the route data of `dir`, made anew by workspace.Fresh(dir.string())
  RouteOutcome lastOutcome;  // of the last Route()
  long baseline = 0;
};

// A small network used by several tests: a square with a diagonal and a tail,
//   n3 --- n2
//   |   /  |
//   n0 --- n1 --- n4 (one-way n1 -> n4)
inline NetworkBuilder SquareNetwork() {
  NetworkBuilder b;
  b.AddNode(0, 0);      // 0
  b.AddNode(100, 0);    // 1
  b.AddNode(100, 100);  // 2
  b.AddNode(0, 100);    // 3
  b.AddNode(200, 10);   // 4
  b.AddRoad(0, 1, 1, 100);
  b.AddRoad(1, 2, 2, 100);
  b.AddRoad(2, 3, 3, 100);
  b.AddRoad(3, 0, 4, 100);
  b.AddRoad(0, 2, 5, 150);
  b.AddRoad(1, 4, 1, 50, true);
  return b;
}
