// A small data directory for the map tests and the road network over it: a network written with the
// network writers (and, when given, boundary lines and node levels), loaded with the links and
// nodes parts. The views of a test draw Network(); it is made anew by each Load.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/road_network.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"
#include "tools/writers/bound_writer.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

class MapDataDir {
 public:
  MapDataDir() {
    dir_ = std::filesystem::temp_directory_path() / ("tarvik_map_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Fresh();
  }
  ~MapDataDir() {
    Drop();
    DosFaultsReset();
    std::filesystem::remove_all(dir_);
  }
  MapDataDir(const MapDataDir&) = delete;
  MapDataDir& operator=(const MapDataDir&) = delete;

  // The network of the directory: nothing loaded until Load.
  RoadNetwork& Network() { return *network_; }
  const std::filesystem::path& Path() const { return dir_; }
  std::string File(const char* name) const { return (dir_ / name).string(); }

  // Writes the network and loads it (links and nodes; the levels too when the builder has some).
  void Load(NetworkBuilder& b) {
    std::string error;
    ASSERT_EQ(b.Write(dir_.c_str(), &error), 0) << error;
    Fresh();
    ASSERT_TRUE(LoadNetwork(*network_, NET_LINKS | NET_NODES));
    if (std::filesystem::exists(dir_ / LEVELS_FILE)) {
      ASSERT_TRUE(LoadNodeLevels(*network_));
    }
  }

  void Bounds(const std::vector<BoundarySegment>& segments, bool raw) {
    std::string path = File("bound.ra");
    int r = raw ? WriteBoundFileRaw(path.c_str(), segments.data(), segments.size())
                : WriteBoundFile(path.c_str(), segments.data(), segments.size());
    ASSERT_EQ(r, 0);
  }

 private:
  // Nothing is written back into the directory when a network goes.
  void Drop() {
    if (network_) network_->paramsWriteBack = false;
    network_.reset();
  }
  void Fresh() {
    Drop();
    network_ = std::make_unique<RoadNetwork>(dir_.string());
  }

  std::filesystem::path dir_;
  std::unique_ptr<RoadNetwork> network_;
};
