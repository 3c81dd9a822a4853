#include <map>
#include <set>

#include "network_fixture.h"

using namespace tarvik;

namespace {

using RoadNetworkTest = NetworkTest;

// Reads the raw first-link tables back from the file, to see what the writer put there.
struct RawIndex {
  std::vector<uint16_t> low;
  std::vector<uint32_t> base;
};
RawIndex ReadRawIndex(const std::vector<uint8_t>& file) {
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | (file[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
  uint32_t n = u16(0), l = u32(2);
  RawIndex raw;
  size_t at = 6 + 4 * size_t(n) + 4 * size_t(l);
  for (uint32_t i = 0; i < n; ++i, at += 2) raw.low.push_back(u16(at));
  for (uint32_t k = 0; k <= n >> 12; ++k, at += 4) raw.base.push_back(u32(at));
  EXPECT_EQ(at, file.size());
  return raw;
}

// Every node's range, as the loader rebuilds it, holds exactly the links the builder gave it: for
// networks that end inside a block, exactly at a block boundary, and one node past it.
TEST_F(RoadNetworkTest, LinkRangesAcrossTheBlocksOfTheFirstLinkIndex) {
  for (uint32_t nodes : {1u, 2u, 4095u, 4096u, 4097u, 8192u, 8193u, 12000u}) {
    SCOPED_TRACE(std::to_string(nodes) + " nodes");
    NetworkBuilder b;
    for (uint32_t i = 0; i < nodes; ++i) b.AddNode(static_cast<uint16_t>(i % 7), static_cast<uint16_t>(i));
    std::map<uint32_t, std::multiset<uint32_t>> neighbours;
    auto road = [&](uint32_t p, uint32_t q) {
      b.AddRoad(p, q, p % 16, (p + q) % 1024);
      neighbours[p].insert(q);
      neighbours[q].insert(p);
    };
    for (uint32_t i = 0; i + 1 < nodes; ++i) road(i, i + 1);
    // Extra links around each block boundary, so that a node's first link lies in the numbering
    // of the next block and the last node of a block has several links.
    for (uint32_t edge = 4095; edge < nodes; edge += 4096)
      for (uint32_t k = 1; k <= 5 && edge + k < nodes; ++k) road(edge, edge + k);
    if (nodes > 3) road(nodes - 1, 0);  // the last node with two links
    // In the larger networks the full blocks are dense enough that link numbers pass 65535 within
    // the first two blocks, so the offsets only make sense above their block's base.
    if (nodes >= 8192) {
      for (uint32_t s = 0; s + 4096 <= nodes; s += 4096)
        for (uint32_t i = 0; i < 4096; ++i)
          for (uint32_t k = 1; k <= 6; ++k) road(s + i, s + (i + k * 37) % 4096);
    }
    Write(b);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
    ASSERT_EQ(workspace.network().NodeCount(), nodes);
    LinkIndex expectedFirst = 0;
    for (uint32_t i = 0; i < nodes; ++i) {
      LinkSpan span = workspace.network().LinkRange(static_cast<NodeIndex>(i));
      ASSERT_EQ(span.first, expectedFirst) << "node " << i;
      std::multiset<uint32_t> targets;
      for (LinkIndex l = span.first; l < span.end; ++l) targets.insert(workspace.network().LinkTarget(l));
      ASSERT_EQ(targets, neighbours[i]) << "node " << i;
      expectedFirst = span.end;
    }
    EXPECT_EQ(expectedFirst, workspace.network().LinkCount());  // the last range ends at L
    // Entry N is the loader's: the file holds N offsets, and entry N closes the last range.
    RawIndex raw = ReadRawIndex(ReadFile("qivdata.ra"));
    ASSERT_EQ(raw.low.size(), nodes);
    EXPECT_EQ(workspace.network().firstLinkLow[nodes],
              static_cast<uint16_t>(workspace.network().LinkCount() - raw.base[nodes >> 12]));
    // Each block's base is its first node's first link (L for the empty block after a full one),
    // and the offsets are relative to it: 16 bits each although the link numbers go beyond.
    for (uint32_t k = 0; k < raw.base.size(); ++k)
      EXPECT_EQ(raw.base[k], k * 4096 < nodes ? workspace.network().FirstLink(static_cast<NodeIndex>(k * 4096))
                                              : workspace.network().LinkCount());
    if (nodes >= 8192) {
      EXPECT_GT(raw.base[2], 65535u);
    }
    for (uint32_t i = 0; i < nodes; ++i)
      ASSERT_EQ(raw.base[i >> 12] + raw.low[i], workspace.network().FirstLink(static_cast<NodeIndex>(i)))
          << "node " << i;
    LoadNetwork(workspace.network(), 0);
  }
}

TEST_F(RoadNetworkTest, ANodeWithoutLinksHasAnEmptyRange) {
  NetworkBuilder b;
  uint32_t p = b.AddNode(0, 0), lonely = b.AddNode(5, 5), q = b.AddNode(9, 9);
  b.AddRoad(p, q, 1, 10);
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
  LinkSpan span = workspace.network().LinkRange(b.FileNode(lonely));
  EXPECT_EQ(span.first, span.end);
  EXPECT_EQ(span.first, workspace.network().LinkRange(b.FileNode(p)).end);
}

TEST_F(RoadNetworkTest, ReverseLinkFindsThePartner) {
  NetworkBuilder b = SquareNetwork();
  uint32_t extra = b.AddNode(50, 50);
  // Parallel roads between the same two nodes, alike and unlike, one of them one-way and one
  // added the other way round: each road's two links find each other.
  b.AddRoad(extra, 0, 2, 30);
  b.AddRoad(extra, 0, 7, 40);
  b.AddRoad(extra, 0, 2, 30);
  b.AddRoad(0, extra, 2, 30, true);
  b.AddRoad(extra, 0, 2, 30);
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
  for (uint32_t r = 0; r < b.RoadCount(); ++r) {
    EXPECT_EQ(workspace.network().ReverseLink(b.ForwardLink(r)), b.BackwardLink(r)) << "road " << r;
    EXPECT_EQ(workspace.network().ReverseLink(b.BackwardLink(r)), b.ForwardLink(r)) << "road " << r;
  }
  // Mirrored direction bits on every pair.
  for (uint32_t r = 0; r < b.RoadCount(); ++r) {
    EXPECT_EQ(workspace.network().LinkForward(b.ForwardLink(r)), workspace.network().LinkBackward(b.BackwardLink(r)));
    EXPECT_EQ(workspace.network().LinkBackward(b.ForwardLink(r)), workspace.network().LinkForward(b.BackwardLink(r)));
  }
  EXPECT_EQ(workspace.network().ReverseLink(workspace.network().LinkCount()), NOROAD);
}

TEST_F(RoadNetworkTest, OneWayRoadsCarryTheirDirectionOnBothLinks) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
  LinkIndex along = b.ForwardLink(5), back = b.BackwardLink(5);  // road 5: one-way 1 -> 4
  EXPECT_EQ(workspace.network().LinkTarget(along), b.FileNode(4));
  EXPECT_EQ(workspace.network().LinkTarget(back), b.FileNode(1));
  EXPECT_EQ(workspace.network().LinkForward(along), 1);
  EXPECT_EQ(workspace.network().LinkBackward(along), 0);
  EXPECT_EQ(workspace.network().LinkForward(back), 0);
  EXPECT_EQ(workspace.network().LinkBackward(back), 1);
}

TEST_F(RoadNetworkTest, SetLinkLengthKeepsTheLowTenBitsOnBothLinks) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS), 0);
  const uint16_t cases[][2] = {{500, 500}, {1023, 1023}, {1024, 0}, {1100, 76}, {0, 0}, {0xFFFF, 1023}};
  for (uint32_t road : {0u, 5u}) {
    LinkIndex l = b.ForwardLink(road), partner = b.BackwardLink(road);
    const uint16_t otherBits = workspace.network().links[l].attributes & ~LINK_LENGTH_MASK;
    const uint16_t partnerBits = workspace.network().links[partner].attributes & ~LINK_LENGTH_MASK;
    for (auto& c : cases) {
      SCOPED_TRACE("road " + std::to_string(road) + " length " + std::to_string(c[0]));
      workspace.network().SetLinkLength(l, c[0]);
      EXPECT_EQ(workspace.network().LinkLength(l), c[1]);
      EXPECT_EQ(workspace.network().LinkLength(partner), c[1]);
      EXPECT_EQ(workspace.network().links[l].attributes & ~LINK_LENGTH_MASK, otherBits);
      EXPECT_EQ(workspace.network().links[partner].attributes & ~LINK_LENGTH_MASK, partnerBits);
    }
  }
  // Other links are untouched.
  EXPECT_EQ(workspace.network().LinkLength(b.ForwardLink(1)), 100);
}

TEST_F(RoadNetworkTest, ClassSpeedOfEachClassAndBeyond) {
  NetworkBuilder b = SquareNetwork();
  for (int k = 0; k < 16; ++k) b.Params().classes[k].speed = static_cast<uint8_t>(10 + k);
  Write(b);
  EXPECT_EQ(workspace.network().ClassSpeed(1), 0xFFFF);  // no routing part yet
  ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING), 0);
  for (uint16_t k = 0; k < 16; ++k) EXPECT_EQ(workspace.network().ClassSpeed(k), 10 + k);
  for (uint16_t k : std::initializer_list<uint16_t>{16, 17, 255, 0xFFFF})
    EXPECT_EQ(workspace.network().ClassSpeed(k), 0xFFFF);
}

}  // namespace
