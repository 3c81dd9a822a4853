#include "network_fixture.h"

using namespace tarvik;

namespace {

using NetworkWriterTest = NetworkTest;

// Each description that the files cannot hold is refused with a reason, and no file is written.
TEST_F(NetworkWriterTest, RefusesWhatTheFilesCannotHold) {
  struct Case {
    const char* what;
    void (*describe)(NetworkBuilder&);
    const char* reason;
  } cases[] = {
      {"length above 1023",
       [](NetworkBuilder& b) {
         b.AddNode(0, 0), b.AddNode(1, 1);
         b.AddRoad(0, 1, 1, 1024);
       },
       "long"},
      {"class above 15",
       [](NetworkBuilder& b) {
         b.AddNode(0, 0), b.AddNode(1, 1);
         b.AddRoad(0, 1, 16, 10);
       },
       "class"},
      {"road to a missing node",
       [](NetworkBuilder& b) {
         b.AddNode(0, 0);
         b.AddRoad(0, 1, 1, 10);
       },
       "does not exist"},
      {"65536 nodes",
       [](NetworkBuilder& b) {
         for (uint32_t i = 0; i < 65536; ++i) b.AddNode(0, static_cast<uint16_t>(i));
       },
       "too many nodes"},
      {"first-link offsets beyond 16 bits in a block",
       [](NetworkBuilder& b) {
         for (uint32_t i = 0; i < 4097; ++i) b.AddNode(0, static_cast<uint16_t>(i));
         for (int r = 0; r < 33000; ++r) b.AddRoad(0, 1, 1, 10);  // node 2 starts at link 66000
       },
       "65535"},
      {"length unit 0", [](NetworkBuilder& b) { b.SetLengthUnit(0); }, "unit"},
      {"length unit 101", [](NetworkBuilder& b) { b.SetLengthUnit(101); }, "unit"},
      {"level 4",
       [](NetworkBuilder& b) {
         b.AddNode(0, 0);
         b.SetNodeLevel(0, 4);
       },
       "level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    NetworkBuilder b;
    c.describe(b);
    std::string error;
    EXPECT_EQ(b.Write(dir.c_str(), &error), -1);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

// The largest network the files hold: 65,535 nodes, and a block whose last node's links reach past
// 65535 (only first links need to fit).
TEST_F(NetworkWriterTest, WritesTheLargestNetworks) {
  NetworkBuilder b;
  for (uint32_t i = 0; i < 65535; ++i) b.AddNode(static_cast<uint16_t>(i), static_cast<uint16_t>(i / 3));
  for (int r = 0; r < 33000; ++r) b.AddRoad(4095, 4096, 1, 10);
  b.AddRoad(0, 65534, 2, 1023);
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_NODES), 0);
  EXPECT_EQ(workspace.network().NodeCount(), 65535);
  EXPECT_EQ(workspace.network().LinkRange(4095).end - workspace.network().LinkRange(4095).first, 33000u);
  EXPECT_EQ(workspace.network().LinkRange(65534).end, workspace.network().LinkCount());
  EXPECT_EQ(workspace.network().LinkTarget(workspace.network().LinkRange(65534).first), 0);
  EXPECT_EQ(workspace.network().LinkLength(workspace.network().LinkRange(0).first), 1023);
  EXPECT_EQ(workspace.network().Bounds().maxY, 65534 / 3);
}

}  // namespace
