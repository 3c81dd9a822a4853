#include <cstring>

#include "network/cost_model.h"
#include "network_fixture.h"

using namespace tarvik;

namespace {

using PartLoaderTest = NetworkTest;

TEST_F(PartLoaderTest, LoadsThePartsAndAnswersTheMaskItHadOnEntry) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  EXPECT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
  EXPECT_EQ(workspace.network().loadedParts, NET_LINKS);
  EXPECT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING | NET_NODES), NET_LINKS);
  EXPECT_EQ(workspace.network().loadedParts, 7);
  EXPECT_TRUE(workspace.network().HasParts(7));
  EXPECT_FALSE(workspace.network().HasParts(NET_PLACE_INDEX));
  EXPECT_EQ(workspace.network().NodeCount(), 5);
  EXPECT_EQ(workspace.network().LinkCount(), 12u);
  const uint16_t xs[] = {0, 100, 100, 0, 200}, ys[] = {0, 0, 100, 100, 10};
  for (uint32_t i = 0; i < b.NodeCount(); ++i) {
    EXPECT_EQ(workspace.network().NodeX(b.FileNode(i)), xs[i]);
    EXPECT_EQ(workspace.network().NodeY(b.FileNode(i)), ys[i]);
  }
  for (uint32_t n = 1; n < workspace.network().NodeCount(); ++n)
    EXPECT_LE(workspace.network().NodeY(static_cast<NodeIndex>(n - 1)),
              workspace.network().NodeY(static_cast<NodeIndex>(n)));
  NetworkBounds bounds = workspace.network().Bounds();
  EXPECT_EQ(bounds.minX, 0);
  EXPECT_EQ(bounds.minY, 0);
  EXPECT_EQ(bounds.maxX, 200);
  EXPECT_EQ(bounds.maxY, 100);

  // Already loaded: nothing is opened again.
  long opens = DosFaultControl().opens;
  EXPECT_EQ(LoadNetwork(workspace.network(), 7), 7);
  EXPECT_EQ(DosFaultControl().opens, opens);

  // Releasing the nodes keeps the others and the bounds.
  EXPECT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING), 7);
  EXPECT_EQ(workspace.network().loadedParts, NET_LINKS | NET_ROUTING);
  EXPECT_EQ(workspace.network().nodes, nullptr);
  EXPECT_EQ(workspace.network().Bounds().maxX, 200);
  EXPECT_EQ(LoadNetwork(workspace.network(), 0), NET_LINKS | NET_ROUTING);
  EXPECT_EQ(workspace.network().loadedParts, 0);
  EXPECT_EQ(TableLiveCount(), baseline);
}

TEST_F(PartLoaderTest, EveryAllocationFailureLeavesTheEarlierPartsAndFreesTheFailingOne) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  TableAllocReset();
  ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
  const long allocations = TableAllocCount();
  ASSERT_EQ(LoadNetwork(workspace.network(), 0), 7);
  ASSERT_GE(allocations, 5);  // links 3, routing 1, nodes 1 (a search makes its own labels and queue)
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    long before = TableLiveCount();
    TableAllocFailAt(n, false);
    EXPECT_FALSE(LoadNetwork(workspace.network(), 7));
    TableAllocFailAt(0, false);
    // The parts are loaded in the order 1, 2, 4; those before the failing one stay.
    EXPECT_TRUE(workspace.network().loadedParts == 0 || workspace.network().loadedParts == NET_LINKS ||
                workspace.network().loadedParts == (NET_LINKS | NET_ROUTING))
        << workspace.network().loadedParts;
    uint16_t kept = workspace.network().loadedParts;
    LoadNetwork(workspace.network(), 0);
    EXPECT_EQ(TableLiveCount(), before);
    // The failed part really was the one after the kept ones: loading it now succeeds.
    EXPECT_EQ(LoadNetwork(workspace.network(), 7), 0);
    EXPECT_EQ(LoadNetwork(workspace.network(), 0), 7);
    (void)kept;
  }
}

TEST_F(PartLoaderTest, EveryReadFailureMakesTheLoadFailWithoutLeaks) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  DosFaultsReset();
  ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
  const long reads = DosFaultControl().reads;
  workspace.network().paramsWriteBack = false;
  LoadNetwork(workspace.network(), 0);
  for (bool shortRead : {false, true})
    for (long n = 1; n <= reads; ++n) {
      SCOPED_TRACE((shortRead ? "short read " : "failed read ") + std::to_string(n));
      long before = TableLiveCount();
      DosFaultsReset();
      (shortRead ? DosFaultControl().shortReadAt : DosFaultControl().failReadAt) = n;
      int result = PartsOrFailure(LoadNetwork(workspace.network(), 7));
      DosFaultsReset();
      // A short read of one item reads nothing at all; only reads of several items can come back
      // half full, and every read the loader makes is required whole.
      EXPECT_EQ(result, -1);
      EXPECT_NE(workspace.network().loadedParts, 7);
      LoadNetwork(workspace.network(), 0);
      EXPECT_EQ(TableLiveCount(), before);
    }
}

// Bytes of a valid data directory, damaged one way each.
TEST_F(PartLoaderTest, DamagedFilesFailTheirPart) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  const std::vector<uint8_t> network = ReadFile("qivdata.ra");
  const std::vector<uint8_t> params = ReadFile("params.ra");
  const std::vector<uint8_t> bounds = ReadFile("minmax.ra");
  const size_t n = 5, l = 12;
  const size_t linksAt = 6 + 4 * n, lowAt = linksAt + 4 * l, baseAt = lowAt + 2 * n;
  auto with = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> put) {
    for (size_t i = 0; i < put.size(); ++i) bytes[at + i] = put[i];
    return bytes;
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  struct Case {
    const char* what;
    const char* file;
    std::vector<uint8_t> bytes;
    uint16_t failingPart;
  } cases[] = {
      {"network file cut in the counts", "qivdata.ra", cut(network, 4), NET_LINKS},
      {"network file cut in the links", "qivdata.ra", cut(network, linksAt + 10), NET_LINKS},
      {"network file without its block table", "qivdata.ra", cut(network, baseAt), NET_LINKS},
      {"link count beyond the file", "qivdata.ra", with(network, 2, {0xFF, 0xFF, 0xFF, 0x0F}), NET_LINKS},
      {"link to a node that does not exist", "qivdata.ra", with(network, linksAt, {5, 0}), NET_LINKS},
      {"first-link offsets out of order", "qivdata.ra", with(network, lowAt + 2, {11, 0}), NET_LINKS},
      {"block base beyond the links", "qivdata.ra", with(network, baseAt, {13, 0, 0, 0}), NET_LINKS},
      {"length unit 0", "unicorn.ra", {0, 0}, NET_LINKS},
      {"length unit 101", "unicorn.ra", {101, 0}, NET_LINKS},
      {"length unit cut", "unicorn.ra", {50}, NET_LINKS},
      {"parameter file of 69 bytes", "params.ra", cut(params, 69), NET_ROUTING},
      {"parameter file without the route type", "params.ra", cut(params, 68), NET_ROUTING},
      {"bounds file cut", "minmax.ra", cut(bounds, 7), NET_NODES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(b);
    WriteFile(c.file, c.bytes);
    long before = TableLiveCount();
    EXPECT_FALSE(LoadNetwork(workspace.network(), 7));
    EXPECT_EQ(workspace.network().loadedParts & c.failingPart, 0);
    EXPECT_EQ(workspace.network().loadedParts, c.failingPart - 1);  // the parts before it stay
    workspace.network().paramsWriteBack = false;
    LoadNetwork(workspace.network(), 0);
    workspace.network().paramsWriteBack = true;
    EXPECT_EQ(TableLiveCount(), before);
  }
  // A missing file fails its part too.
  for (const char* file : {"qivdata.ra", "unicorn.ra", "params.ra", "minmax.ra"}) {
    SCOPED_TRACE(file);
    Write(b);
    fs::remove(dir / file);
    EXPECT_FALSE(LoadNetwork(workspace.network(), 7));
    LoadNetwork(workspace.network(), 0);
  }
}

TEST_F(PartLoaderTest, LengthsAreConvertedByTheUnitAndNeverZero) {
  const uint16_t stored[] = {0, 1, 2, 3, 4, 9, 10, 99, 100, 101, 1023};
  for (uint16_t unit : std::initializer_list<uint16_t>{100, 50, 34, 25, 10, 1}) {
    SCOPED_TRACE("unit " + std::to_string(unit));
    NetworkBuilder b;
    b.SetLengthUnit(unit);
    uint32_t hub = b.AddNode(0, 0);
    std::vector<uint32_t> roads;
    for (uint16_t length : stored) roads.push_back(b.AddRoad(hub, b.AddNode(length, 1), 3, length));
    Write(b);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
    const uint16_t divisor = static_cast<uint16_t>(100 / unit);
    for (size_t i = 0; i < roads.size(); ++i) {
      uint16_t expected = static_cast<uint16_t>(stored[i] / divisor);
      if (expected == 0) expected = 1;
      for (LinkIndex l : {b.ForwardLink(roads[i]), b.BackwardLink(roads[i])}) {
        EXPECT_EQ(workspace.network().LinkLength(l), expected) << "stored " << stored[i];
        EXPECT_EQ(workspace.network().LinkClass(l), 3);
      }
      EXPECT_TRUE(workspace.network().LinkForward(b.ForwardLink(roads[i])) &&
                  workspace.network().LinkBackward(b.ForwardLink(roads[i])));
    }
    LoadNetwork(workspace.network(), 0);
  }
}

TEST_F(PartLoaderTest, RoutingParametersAreReadWithZeroSpeedsAndPreferencesMadeOne) {
  NetworkBuilder b = SquareNetwork();
  b.Params().classes[3] = {0, 0, 77};
  b.Params().classes[4] = {45, 130, 9};
  b.Params().costPerMinute = 12;
  b.Params().costPerKm = 34;
  b.Params().routeType = RouteType::Weighted;
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING), 0);
  EXPECT_EQ(workspace.network().classes[3].speed, 1);
  EXPECT_EQ(workspace.network().classes[3].preference, 1);
  EXPECT_EQ(workspace.network().classes[3].multiplier, 77);
  EXPECT_EQ(workspace.network().ClassSpeed(4), 45);
  EXPECT_EQ(workspace.network().classes[4].preference, 130);
  EXPECT_EQ(workspace.network().costPerMinute, 12);
  EXPECT_EQ(workspace.network().costPerKm, 34);
  EXPECT_EQ(workspace.network().routeType, RouteType::Weighted);
  EXPECT_TRUE(workspace.network().costDirty);
  EXPECT_EQ(workspace.search().Origin(), NONODE);
}

// After a run the parameter file holds the recomputed multipliers and the 1s for zero bytes;
// everything else is as it was.
TEST_F(PartLoaderTest, ReleaseRewritesTheParametersWithTheMultipliers) {
  NetworkBuilder b = SquareNetwork();
  b.Params().classes[6] = {0, 0, 1234};  // no links of class 6: its multiplier stays
  Write(b);
  const std::vector<uint8_t> before = ReadFile("params.ra");
  ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
  RouteLinks route = Route(b.FileNode(3), b.FileNode(4));
  ASSERT_NE(route, nullptr);
  FreeRoute(route);
  RoutingParams inMemory;
  std::memcpy(inMemory.classes, workspace.network().classes.get(), sizeof inMemory.classes);
  LoadNetwork(workspace.network(), 0);
  const std::vector<uint8_t> after = ReadFile("params.ra");
  ASSERT_EQ(after.size(), 70u);
  for (size_t i = 0; i < 70; ++i) {
    bool multiplierByte = i < 64 && i % 4 >= 2;
    if (multiplierByte) {
      uint16_t written = static_cast<uint16_t>(after[i & ~size_t(1)] | (after[i | 1] << 8));
      EXPECT_EQ(written, inMemory.classes[i / 4].multiplier) << "class " << i / 4;
    } else if (i < 64 && before[i] == 0) {
      EXPECT_EQ(after[i], 1) << "byte " << i;
    } else {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(inMemory.classes[6].multiplier, 1234);
  EXPECT_NE(inMemory.classes[1].multiplier, 0);
  // No temporary file is left beside it.
  size_t files = 0;
  for (auto& entry : fs::directory_iterator(dir)) (void)entry, ++files;
  EXPECT_EQ(files, 4u);
}

TEST_F(PartLoaderTest, AFailedRewriteKeepsTheOldParameterFileWholeAndIsSilent) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  const std::vector<uint8_t> before = ReadFile("params.ra");
  struct Fault {
    const char* what;
    long DosFaults::*field;
  } faults[] = {
      {"write", &DosFaults::failWriteAt}, {"flush", &DosFaults::failFlushAt}, {"rename", &DosFaults::failRenameAt}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
    FreeRoute(Route(0, 4));
    DosFaultsReset();
    DosFaultControl().*(f.field) = 1;
    DosFaultControl().sticky = true;
    EXPECT_EQ(LoadNetwork(workspace.network(), 0), 7);
    DosFaultsReset();
    EXPECT_EQ(workspace.network().loadedParts, 0);
    EXPECT_EQ(ReadFile("params.ra"), before);
    // The loader tells no one; the fault is left for its caller.
    EXPECT_EQ(fs::path(DosToHostPath(workspace.network().saveFault.file.c_str())).filename(), "params.ra")
        << workspace.network().saveFault.reason;
    EXPECT_FALSE(workspace.network().saveFault.reason.empty());
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir)) (void)entry, ++files;
    EXPECT_EQ(files, 4u);
  }
}

TEST_F(PartLoaderTest, AQueryToolLeavesTheParameterFileAlone) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  const std::vector<uint8_t> before = ReadFile("params.ra");
  fs::file_time_type stamp = fs::last_write_time(dir / "params.ra");
  workspace.network().paramsWriteBack = false;
  ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
  FreeRoute(Route(0, 4));
  LoadNetwork(workspace.network(), 0);
  EXPECT_EQ(ReadFile("params.ra"), before);
  EXPECT_EQ(fs::last_write_time(dir / "params.ra"), stamp);
}

struct HookLog {
  static std::string& Calls() {
    static std::string calls;
    return calls;
  }
  static int& PlaceResult() {
    static int result = 0;
    return result;
  }
};
// Hooks that log their calls: P/p load/unload the places, R/r the roads.
class LoggingHooks final : public NamePartHooks {
 public:
  bool LoadPlaces(const RoadNetwork&, const DataFileSet*) override {
    return HookLog::Calls() += "P", HookLog::PlaceResult() == 0;
  }
  void UnloadPlaces() override { HookLog::Calls() += "p"; }
  bool LoadRoads(const RoadNetwork&, const DataFileSet*) override { return HookLog::Calls() += "R", true; }
  void UnloadRoads() override { HookLog::Calls() += "r"; }
};

TEST_F(PartLoaderTest, NamePartsGoThroughTheHooksInTheirOrder) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  // Without hooks the name parts cannot be had.
  RoadNetwork net(dir.string());
  EXPECT_FALSE(LoadNetwork(net, NET_ALL_PARTS));
  EXPECT_EQ(net.LoadedParts(), 7);
  LoadNetwork(net, 0);

  LoggingHooks hooks;
  net.nameHooks = &hooks;
  HookLog::Calls().clear();
  HookLog::PlaceResult() = 0;
  EXPECT_EQ(LoadNetwork(net, NET_ALL_PARTS), 0);
  EXPECT_EQ(net.LoadedParts(), NET_ALL_PARTS);
  EXPECT_EQ(LoadNetwork(net, NET_LINKS | NET_PLACE_INDEX), NET_ALL_PARTS);
  EXPECT_EQ(LoadNetwork(net, 0), NET_LINKS | NET_PLACE_INDEX);
  EXPECT_EQ(HookLog::Calls(), "PRrp");

  HookLog::Calls().clear();
  HookLog::PlaceResult() = -1;
  EXPECT_FALSE(LoadNetwork(net, NET_ALL_PARTS));
  EXPECT_EQ(net.LoadedParts(), 7);
  EXPECT_EQ(HookLog::Calls(), "P");
  net.paramsWriteBack = false;
  LoadNetwork(net, 0);
  net.nameHooks = nullptr;
}

TEST_F(PartLoaderTest, DataFilePathsHaveOneSeparatorBeforeTheName) {
  const std::string directory = "C:\\TARVIK\\DATA";
  EXPECT_EQ(DataFilePath(directory, "qivdata.ra"), "C:\\TARVIK\\DATA\\qivdata.ra");
  EXPECT_EQ(DataFilePath(directory, LEVELS_FILE), "C:\\TARVIK\\DATA\\nlevels.ra");
  EXPECT_EQ(DataFilePath(directory, "colors.dat"), "C:\\TARVIK\\DATA\\colors.dat");
  EXPECT_EQ(DataFilePath(".", "minmax.ra"), ".\\minmax.ra");
  // A network's files are those of its own directory.
  EXPECT_EQ(RoadNetwork(directory).FilePath(NETWORK_FILE), "C:\\TARVIK\\DATA\\qivdata.ra");
}

TEST_F(PartLoaderTest, FileCountsAreReadWithoutLoading) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  EXPECT_EQ(NetworkFileNodeCount(dirName()), 5);
  EXPECT_EQ(NetworkFileLinkCount(dirName()), 12u);
  EXPECT_EQ(workspace.network().loadedParts, 0);
  WriteFile("qivdata.ra", {5, 0, 12});
  EXPECT_EQ(NetworkFileNodeCount(dirName()), 5);
  EXPECT_FALSE(NetworkFileLinkCount(dirName()));
  fs::remove(dir / "qivdata.ra");
  EXPECT_FALSE(NetworkFileNodeCount(dirName()));
  EXPECT_FALSE(NetworkFileLinkCount(dirName()));
}

TEST_F(PartLoaderTest, NodeLevelsOfTheLargestNetwork) {
  // 65,535 nodes need 16,384 bytes of levels: (N + 3) / 4 must not be taken in 16 bits.
  NetworkBuilder b;
  for (uint32_t i = 0; i < 65535; ++i) b.AddNode(static_cast<uint16_t>(i % 200), static_cast<uint16_t>(i / 4));
  for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 4097u, 65532u, 65533u, 65534u})
    b.SetNodeLevel(i, static_cast<uint8_t>(i % 4 ^ 1));
  Write(b);
  EXPECT_FALSE(workspace.network().HasNodeLevels());
  EXPECT_TRUE(LoadNodeLevels(workspace.network()));
  ASSERT_TRUE(workspace.network().HasNodeLevels());
  EXPECT_EQ(workspace.network().levelBytes, 16384u);
  for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 4097u, 65532u, 65533u, 65534u})
    EXPECT_EQ(workspace.network().NodeLevel(b.FileNode(i)), i % 4 ^ 1) << i;
  EXPECT_EQ(workspace.network().NodeLevel(b.FileNode(5)), 0);
}

TEST_F(PartLoaderTest, ShortLevelFileKeepsItsTableAndMissingOneHasNone) {
  NetworkBuilder b = SquareNetwork();
  for (uint32_t i = 0; i < 5; ++i) b.SetNodeLevel(i, 3);
  Write(b);
  const std::vector<uint8_t> levels = ReadFile("nlevels.ra");
  ASSERT_EQ(levels.size(), 2u);
  WriteFile("nlevels.ra", {levels[0]});
  EXPECT_FALSE(LoadNodeLevels(workspace.network()));
  ASSERT_TRUE(workspace.network().HasNodeLevels());
  for (NodeIndex n = 0; n < 4; ++n) EXPECT_EQ(workspace.network().NodeLevel(n), 3);
  EXPECT_EQ(workspace.network().NodeLevel(4), 0);
  workspace.Fresh(dir.c_str());
  fs::remove(dir / "nlevels.ra");
  EXPECT_FALSE(LoadNodeLevels(workspace.network()));
  EXPECT_FALSE(workspace.network().HasNodeLevels());
}

}  // namespace
