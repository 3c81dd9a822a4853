// The name index on a data directory made by the writers: loading through the network loader,
// names of nodes and links, places by text and by ordinal, and loaders that fail cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "platform/dos_file.h"
#include "platform/table_alloc.h"
#include "tests/names/name_test_util.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"
#include "tests/support/load_outcome.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

namespace {

// Six nodes on a line, five roads; four places (one node has none), three named roads.
class NameIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace.Drop();
    DosFaultsReset();
    TableAllocReset();
    live_ = TableLiveCount();
    NetworkBuilder b;
    for (int i = 0; i < 6; ++i) b.AddNode(static_cast<uint16_t>(100 + i * 10), static_cast<uint16_t>(600 - i * 100));
    for (uint32_t i = 0; i < 5; ++i) b.AddRoad(i, i + 1, 2, 50);
    std::string error;
    ASSERT_EQ(b.Write(dir_.Path().c_str(), &error), 0) << error;
    for (uint32_t i = 0; i < 6; ++i) node_.push_back(b.FileNode(i));
    for (uint32_t r = 0; r < 5; ++r) link_.push_back({b.ForwardLink(r), b.BackwardLink(r)});
    places_ = {{"Ankara", {node_[0]}},
               {"\xC7"
                "ank\xFDr\xFD",
                {node_[1]}},
               {"ankara", {node_[2]}},
               {"Bolu", {node_[4], node_[5]}}};
    std::vector<RoadNameInput> roads = {
        {"E80;D100", {link_[0].first, link_[0].second, link_[1].first, link_[1].second}},
        {"D750", {link_[2].first, link_[2].second}},
        {"O-4(TEM)", {link_[3].first}}};
    ASSERT_TRUE(WritePlaceNameFiles(dir_.Path().c_str(), places_, 6, NameTableWriterOptions{}, &error)) << error;
    ASSERT_TRUE(WriteRoadNameFiles(dir_.Path().c_str(), roads, 10, NameTableWriterOptions{}, &error)) << error;
    workspace.Fresh(dir_.Path().c_str());
  }
  void TearDown() override {
    workspace.Drop();
    DosFaultsReset();
    TableAllocReset();
    EXPECT_EQ(TableLiveCount(), live_);
  }
  static std::string Str(const char* s) { return s ? s : "<none>"; }

  ScratchDir dir_;
  TestWorkspace workspace;  // the route data of dir_ (made in SetUp, after the files)
  long live_ = 0;
  std::vector<NodeIndex> node_;
  std::vector<std::pair<LinkIndex, LinkIndex>> link_;
  std::vector<PlaceNameInput> places_;
};

TEST_F(NameIndexTest, NamesOfNodesAndLinks) {
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0);
  EXPECT_NE(workspace.names().PlaceTable(), nullptr);
  EXPECT_NE(workspace.names().RoadTable(), nullptr);
  const char* expected[] = {"Ankara",
                            "\xC7"
                            "ank\xFDr\xFD",
                            "ankara",
                            nullptr,
                            "Bolu",
                            "Bolu"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Str(workspace.names().PlaceNameOfNode(node_[i])), Str(expected[i])) << i;
  EXPECT_EQ(Str(workspace.names().RoadNameOf(link_[0].first)), "E80;D100");
  EXPECT_EQ(Str(workspace.names().RoadNameOf(link_[1].second)), "E80;D100");
  EXPECT_EQ(Str(workspace.names().RoadNameOf(link_[2].second)), "D750");
  EXPECT_EQ(Str(workspace.names().RoadNameOf(link_[3].first)), "O-4(TEM)");
  EXPECT_EQ(workspace.names().RoadNameOf(link_[3].second), nullptr);
  EXPECT_EQ(workspace.names().RoadNameOf(link_[4].first), nullptr);
  // Records outside the network have no name.
  EXPECT_EQ(workspace.names().PlaceNameOfNode(6), nullptr);
  EXPECT_EQ(workspace.names().RoadNameOf(10), nullptr);
  // The hook the network loader uses gives the same names.
  EXPECT_EQ(std::string(workspace.names().PlaceNameOfNode(node_[4])), "Bolu");
  // NONODE and NOROAD give none without reading an index file.
  long reads = DosFaultControl().reads;
  EXPECT_EQ(workspace.names().PlaceNameOfNode(NONODE), nullptr);
  EXPECT_EQ(workspace.names().RoadNameOf(NOROAD), nullptr);
  EXPECT_EQ(DosFaultControl().reads, reads);
}

TEST_F(NameIndexTest, PlacesByTextAndByOrdinal) {
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0);
  ASSERT_EQ(workspace.names().PlaceNameCount(), 4);
  // Sorted: ankara, Ankara, bolu (Bolu), cankiri (with accents).
  const char* byOrdinal[] = {"ankara", "Ankara", "Bolu",
                             "\xC7"
                             "ank\xFDr\xFD"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Str(workspace.names().PlaceNameAt(k)), byOrdinal[k]) << k;
  EXPECT_EQ(workspace.names().PlaceNameAt(4), nullptr);
  EXPECT_EQ(workspace.names().PlaceNameAt(-1), nullptr);
  struct Case {
    const char* text;
    int32_t ordinal;
    int node;  // index into node_, -1: NONODE
  } cases[] = {
      {"", 0, 2},
      {"ank", 0, 2},
      {"ANK", 0, 2},
      {"Ank", 0, 2},
      {"Ankara", 0, 2},
      {"A.n-k", 0, 2},
      {"bo", 2, 4},
      {"BOLU", 2, 4},
      {"\xC7"
       "an",
       3, 1},
      {"can", 3, 1},
      {"\xE7"
       "ANK\xDD",
       3, 1},
      {"x", -1, -1},
      {"ankara ", -1, -1},
      {"bolux", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workspace.names().FindPlaceOrdinal(c.text), c.ordinal) << c.text;
    EXPECT_EQ(workspace.names().FindPlaceNode(c.text), c.node < 0 ? NONODE : node_[c.node]) << c.text;
  }
  EXPECT_EQ(workspace.names().FindPlaceOrdinal(nullptr), -1);
  EXPECT_EQ(workspace.names().FindPlaceNode(nullptr), NONODE);
  // A text of L characters or more finds nothing.
  EXPECT_EQ(workspace.names().FindPlaceOrdinal(std::string(workspace.names().PlaceTable()->maxKeyLength, '.').c_str()),
            -1);
  EXPECT_EQ(
      workspace.names().FindPlaceOrdinal(std::string(workspace.names().PlaceTable()->maxKeyLength - 1, '.').c_str()),
      0);
}

TEST_F(NameIndexTest, LoadingAndUnloadingByTheNetworkLoader) {
  // Loading twice does nothing; unloading what is not loaded does nothing.
  LoadNetwork(workspace.network(), workspace.network().LoadedParts() & ~NET_PLACE_INDEX);
  LoadNetwork(workspace.network(), workspace.network().LoadedParts() & ~NET_ROAD_INDEX);
  EXPECT_EQ(workspace.network().loadedParts, 0);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_PLACE_INDEX | NET_ROAD_INDEX), 0);
  NameTable* table = workspace.names().PlaceTable();
  long opens = DosFaultControl().opens;
  EXPECT_EQ((LoadNetwork(workspace.network(), workspace.network().LoadedParts() | NET_PLACE_INDEX) ? 0 : -1), 0);
  EXPECT_EQ((LoadNetwork(workspace.network(), workspace.network().LoadedParts() | NET_ROAD_INDEX) ? 0 : -1), 0);
  EXPECT_EQ(workspace.names().PlaceTable(), table);
  EXPECT_EQ(DosFaultControl().opens, opens);
  EXPECT_EQ(LoadNetwork(workspace.network(), NET_PLACE_INDEX | NET_ROAD_INDEX), NET_PLACE_INDEX | NET_ROAD_INDEX);
  // Without the place index the count comes from a table opened for that alone.
  EXPECT_EQ(LoadNetwork(workspace.network(), NET_ROAD_INDEX), NET_PLACE_INDEX | NET_ROAD_INDEX);
  EXPECT_EQ(workspace.names().PlaceTable(), nullptr);
  EXPECT_EQ(workspace.names().PlaceNameAt(0), nullptr);
  EXPECT_EQ(workspace.names().FindPlaceOrdinal("a"), -1);
  EXPECT_EQ(workspace.names().PlaceNameCount(), 4);
  EXPECT_EQ(Str(workspace.names().RoadNameOf(link_[2].first)), "D750");
  EXPECT_EQ(LoadNetwork(workspace.network(), 0), NET_ROAD_INDEX);
  EXPECT_EQ(workspace.network().loadedParts, 0);
  EXPECT_EQ(workspace.names().RoadNameOf(link_[2].first), nullptr);
  workspace.Fresh((dir_.Path() + "/none").c_str());
  EXPECT_EQ(workspace.names().PlaceNameCount(), -1);
}

TEST_F(NameIndexTest, AFailingPairMakesTheNetworkLoaderFailAndLeavesNothingOpen) {
  struct Case {
    const char* what;
    const char* file;
    bool remove;  // else damaged: cut to its first 10 bytes
    uint16_t failingPart;
  } cases[] = {
      {"no place index", "ndind.ra", true, NET_PLACE_INDEX},
      {"no place table", "ndname.ra", true, NET_PLACE_INDEX},
      {"damaged place table", "ndname.ra", false, NET_PLACE_INDEX},
      {"no road index", "rdind.ra", true, NET_ROAD_INDEX},
      {"damaged road table", "rdname.ra", false, NET_ROAD_INDEX},
  };
  for (const Case& c : cases) {
    std::string path = dir_.File(c.file);
    std::vector<uint8_t> kept = ReadBytes(path);
    if (c.remove) {
      std::remove(path.c_str());
    } else {
      ASSERT_TRUE(WriteBytes(path, std::vector<uint8_t>(kept.begin(), kept.begin() + 10)));
    }
    EXPECT_FALSE(LoadNetwork(workspace.network(), NET_ALL_PARTS)) << c.what;
    EXPECT_EQ(workspace.network().loadedParts & c.failingPart, 0) << c.what;
    EXPECT_EQ(c.failingPart == NET_ROAD_INDEX, workspace.names().PlaceTable() != nullptr) << c.what;
    EXPECT_EQ(workspace.names().RoadTable(), nullptr) << c.what;
    LoadNetwork(workspace.network(), 0);
    EXPECT_EQ(TableLiveCount(), live_) << c.what;
    ASSERT_TRUE(WriteBytes(path, kept));
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0) << c.what;
    EXPECT_EQ(workspace.names().FindPlaceNode("bolu"), node_[4]) << c.what;
    LoadNetwork(workspace.network(), 0);
  }
  // Every allocation of the two loaders failing in turn.
  for (long n = 1; n < 200; ++n) {
    workspace.Fresh(dir_.Path().c_str());
    TableAllocReset();
    long before = TableLiveCount();
    TableAllocFailAt(n, false);
    int result = PartsOrFailure(LoadNetwork(workspace.network(), NET_PLACE_INDEX | NET_ROAD_INDEX));
    TableAllocReset();
    if (result == 0) {
      EXPECT_EQ(workspace.names().PlaceNameCount(), 4);
      break;
    }
    EXPECT_EQ(workspace.names().RoadTable(), nullptr);
    LoadNetwork(workspace.network(), 0);
    EXPECT_EQ(TableLiveCount(), before) << "allocation " << n;
  }
}

TEST_F(NameIndexTest, WriterRefusesIndexesTheNetworkCannotHold) {
  struct Case {
    const char* what;
    std::vector<PlaceNameInput> places;
    const char* errorPart;
  } cases[] = {
      {"node outside the network", {{"Ankara", {6}}}, "node 6"},
      {"two names for one node", {{"Ankara", {1}}, {"Bolu", {1}}}, "two place names"},
      {"place without a node", {{"Ankara", {}}}, "no node"},
      {"name twice", {{"Ankara", {1}}, {"Ankara", {2}}}, "twice"},
  };
  ScratchDir out;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WritePlaceNameFiles(out.Path().c_str(), c.places, 6, NameTableWriterOptions{}, &error)) << c.what;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(WriteRoadNameFiles(out.Path().c_str(), {{"D750", {10}}}, 10, NameTableWriterOptions{}, &error));
  EXPECT_NE(error.find("link 10"), std::string::npos) << error;
  EXPECT_FALSE(
      WriteRoadNameFiles(out.Path().c_str(), {{"D750", {1}}, {"D100", {1}}}, 10, NameTableWriterOptions{}, &error));
  EXPECT_NE(error.find("two road names"), std::string::npos) << error;
  // Nothing was written.
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

}  // namespace
