// The map compiler on small GeoJSON fixtures, checked through the program's own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "mkdata_fixture.h"
#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "platform/dos_file.h"

using namespace tarvik;

namespace mkdata_test {
namespace {

// Compiles small GeoJSON inputs and checks the network, names, node levels, link shapes and
// refusals that come out. A typical test passes features to Compile, which writes to out_, and
// then calls Load, which reads that folder into the workspace; Load therefore needs a Compile that
// succeeded. The compiler chooses node and link numbers, so tests look nodes up by grid position
// or name and links by their two ends. Refusal tests skip Load and look at the error text and the
// files left in out_.
void ExpectAscendingY(const RoadNetwork& net) {
  // Equal y values are allowed. With no node or a single one there is no pair to compare and the
  // check passes.
  for (uint32_t n = 1; n < net.NodeCount(); ++n)
    ASSERT_LE(net.NodeY(static_cast<NodeIndex>(n - 1)), net.NodeY(static_cast<NodeIndex>(n))) << "node " << n;
}

// Every link has a partner leading back with the same class and length and mirrored directions.
void ExpectPartners(const RoadNetwork& net) {
  // Visits both directions of each road, so every property is compared from either side.
  for (LinkIndex l = 0; l < net.LinkCount(); ++l) {
    const LinkIndex r = net.ReverseLink(l);
    // Fatal because r is used as an index below. An ASSERT leaves only this helper; the calling
    // test goes on.
    ASSERT_NE(NOROAD, r) << "link " << l;
    EXPECT_EQ(l, net.ReverseLink(r)) << "link " << l;
    EXPECT_EQ(net.LinkClass(l), net.LinkClass(r));
    EXPECT_EQ(net.LinkLength(l), net.LinkLength(r));
    EXPECT_EQ(net.LinkForward(l), net.LinkBackward(r));
    EXPECT_EQ(net.LinkBackward(l), net.LinkForward(r));
  }
}

TEST_F(CompilerTest, SharedAndCrossingPointsBecomeNodesOthersShapeTheLink) {
  // Nodes: three on the first road, two more ends of the second, one more end of the third, so 6.
  // The crossing splits the first two roads into two stretches each and the third stays whole: 5
  // stretches, 10 links, as each has two directions. The place is there because a map without one
  // is refused.
  ASSERT_EQ(0, Compile({
                   Road({{1000, 1000}, {1000, 1100}, {1000, 1200}}, R"("class":2,"name":"E80;D100")"),
                   // Crosses the first road at (1000, 1100): 0.3 units off, the same grid point.
                   Road({{900, 1100}, {1000, 1100.3}, {1100, 1100}}, R"("class":3)"),
                   // (1150, 1150) is on this road only: a shape point, not a node.
                   Road({{1100, 1100}, {1150, 1150}, {1200, 1200}}, R"("class":4)"),
                   Place(1000, 1000, R"("name":"South")"),
               }));
  Load();
  EXPECT_EQ(6, workspace.network().NodeCount());
  EXPECT_EQ(10u, workspace.network().LinkCount());
  ExpectAscendingY(workspace.network());
  ExpectPartners(workspace.network());
  const NodeIndex cross = NodeAt(1000, 1100);
  ASSERT_NE(NONODE, cross);
  EXPECT_EQ(4u, Degree(cross));
  // The shape point must not become a node; otherwise the third road would be two links and the
  // lookup of bent would fail.
  EXPECT_EQ(NONODE, NodeAt(1150, 1150));
  const LinkIndex bent = LinkBetween(NodeAt(1100, 1100), NodeAt(1200, 1200));
  ASSERT_NE(NOROAD, bent);
  EXPECT_NEAR(141, workspace.network().LinkLength(bent), 1);  // along both legs, not the straight 141.4 / 1.41
  // The named road names both directions of its links; the others have none.
  const LinkIndex north = LinkBetween(NodeAt(1000, 1000), cross);
  // Fatal, as the link number is used to read names next.
  ASSERT_NE(NOROAD, north);
  ASSERT_NE(nullptr, workspace.names().RoadNameOf(north));
  EXPECT_STREQ("E80;D100", workspace.names().RoadNameOf(north));
  EXPECT_STREQ("E80;D100", workspace.names().RoadNameOf(workspace.network().ReverseLink(north)));
  EXPECT_EQ(nullptr, workspace.names().RoadNameOf(bent));
}

TEST_F(CompilerTest, LongRoadsAreCutIntoEqualLinks) {
  struct Case {
    double units;  // length of a north-south road in tenths of a kilometre
    double detour;
    uint32_t links;
  };
  // A link holds at most 1023 units, and detour multiplies the length before the cut. 1023 fits in
  // one link and 1024 needs two of 512; 2500 gives 834 + 833 + 833; 2500 * 1.5 = 3750 needs four;
  // 40 * 1.25 = 50 stays whole.
  const Case cases[] = {{1023, 1.0, 1}, {1024, 1.0, 2}, {2500, 1.0, 3}, {2500, 1.5, 4}, {40, 1.25, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    SCOPED_TRACE(c.detour);
    char props[64];
    std::snprintf(props, sizeof props, R"("class":1,"detour":%.2f)", c.detour);
    ASSERT_EQ(0, Compile({Road({{1000, 1000}, {1000, 1000 + c.units}}, props), Place(1000, 1000, R"("name":"A")")}));
    Load();
    // The pieces form one chain, which has one node more than it has links. The place sits on the
    // road's first point and adds no node.
    EXPECT_EQ(c.links + 1, workspace.network().NodeCount());
    ASSERT_EQ(2 * c.links, workspace.network().LinkCount());
    ExpectAscendingY(workspace.network());
    ExpectPartners(workspace.network());
    uint32_t total = 0;
    // Start values at the opposite ends of the range, so the first link counted replaces them or
    // equals them.
    uint16_t shortest = 1023, longest = 0;
    for (LinkIndex l = 0; l < workspace.network().LinkCount(); ++l) {
      // The target of the reverse link is the node where l starts, so this keeps the direction
      // that leads to the higher node number.
      if (workspace.network().LinkTarget(l) < workspace.network().LinkTarget(workspace.network().ReverseLink(l)))
        continue;  // count each road once
      total += workspace.network().LinkLength(l);
      shortest = std::min(shortest, workspace.network().LinkLength(l));
      longest = std::max(longest, workspace.network().LinkLength(l));
    }
    // Cutting must not lose or add length: the rounded pieces still have to sum to the rounded
    // whole.
    EXPECT_EQ(std::lround(c.units * c.detour), static_cast<long>(total));
    EXPECT_LE(longest, 1023);
    // Equal means within one unit, since a length such as 2500 does not divide by 3.
    EXPECT_LE(longest - shortest, 1);
    // The next round compiles into the same folder, so this round's data is dropped first.
    workspace.Drop();
  }
}

TEST_F(CompilerTest, OneWayRoadsHaveMirroredPartners) {
  // Both true and "yes" mark a one-way road. The second road is drawn from y 1300 down to 1200, so
  // its permitted direction runs against the ascending node order.
  ASSERT_EQ(0, Compile({
                   Road({{1000, 1000}, {1000, 1100}}, R"("class":7,"oneway":true)"),
                   Road({{1000, 1300}, {1000, 1200}}, R"("class":7,"oneway":"yes")"),
                   Road({{1000, 1100}, {1000, 1200}}, R"("class":7,"oneway":false)"),
                   Place(1000, 1000, R"("name":"A")"),
               }));
  Load();
  ExpectPartners(workspace.network());
  struct Case {
    uint16_t fromY, toY;
    int forward, backward;
  };
  // Each road is listed from both ends. The one drawn 1300 to 1200 reads 1, 0 from 1300 and 0, 1
  // from 1200; the two-way road reads 1, 1 either way.
  const Case cases[] = {{1000, 1100, 1, 0}, {1100, 1000, 0, 1}, {1300, 1200, 1, 0},
                        {1200, 1300, 0, 1}, {1100, 1200, 1, 1}, {1200, 1100, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromY);
    SCOPED_TRACE(c.toY);
    const LinkIndex l = LinkBetween(NodeAt(1000, c.fromY), NodeAt(1000, c.toY));
    ASSERT_NE(NOROAD, l);
    EXPECT_EQ(c.forward, workspace.network().LinkForward(l));
    EXPECT_EQ(c.backward, workspace.network().LinkBackward(l));
  }
}

TEST_F(CompilerTest, PlacesTakeNearNodesOrGetConnectors) {
  // The fixture's settings attach a place within 0.5 km, which is 5 grid units. Near is 3 units
  // from the road's end and takes that node. Twin lies exactly on it but comes later in the input,
  // so it has to get a connector.
  ASSERT_EQ(0, Compile({
                   Road({{1000, 1000}, {1000, 1200}}, R"("class":2)"),
                   Road({{1400, 1400}, {1500, 1500}, {1600, 1600}}, R"("class":2)"),
                   Place(1003, 1200, R"("name":"Near")"),  // 0.3 km from the road's end
                   Place(1000, 1200, R"("name":"Twin")"),  // that node is taken: a node of its own
                   Place(1300, 1000, R"("name":"Far")"),   // 30 km from any road
                   Place(1500, 1500, R"("name":"Mid")"),   // on a shape point, which becomes a node
               }));
  Load();
  ExpectPartners(workspace.network());
  // Twin and Far need connectors; Near and Mid sit on road nodes.
  EXPECT_EQ(2u, summary_.connectors);
  const NodeIndex end = NodeAt(1000, 1200);
  ASSERT_NE(NONODE, end);
  EXPECT_STREQ("Near", workspace.names().PlaceNameOfNode(end));
  EXPECT_EQ(NONODE, NodeAt(1003, 1200));

  // Searched by name because Twin was given the same grid point as the road's end, and NodeAt
  // returns just the first node it finds at a point.
  const NodeIndex twin = workspace.names().FindPlaceNode("Twin");
  ASSERT_NE(NONODE, twin);
  EXPECT_NE(end, twin);
  ASSERT_EQ(1u, Degree(twin));
  EXPECT_EQ(end, workspace.network().LinkTarget(workspace.network().LinkRange(twin).first));
  // Class 0 marks a connector, as opposed to the class 2 of the roads here.
  EXPECT_EQ(0, workspace.network().LinkClass(workspace.network().LinkRange(twin).first));
  EXPECT_EQ(1, workspace.network().LinkLength(workspace.network().LinkRange(twin).first));  // no link is shorter than 1

  const NodeIndex far = NodeAt(1300, 1000);
  ASSERT_NE(NONODE, far);
  EXPECT_STREQ("Far", workspace.names().PlaceNameOfNode(far));
  ASSERT_EQ(1u, Degree(far));
  const LinkIndex connector = workspace.network().LinkRange(far).first;
  // The road's lower end, (1000, 1000), is 300 units from Far, nearer than its upper end at (1000,
  // 1200).
  EXPECT_EQ(NodeAt(1000, 1000), workspace.network().LinkTarget(connector));
  EXPECT_EQ(0, workspace.network().LinkClass(connector));
  EXPECT_NEAR(300, workspace.network().LinkLength(connector), 1);

  const NodeIndex mid = NodeAt(1500, 1500);
  ASSERT_NE(NONODE, mid);
  EXPECT_STREQ("Mid", workspace.names().PlaceNameOfNode(mid));
  // Two links, one to each half of the road: the place splits the road and needs no connector.
  EXPECT_EQ(2u, Degree(mid));
}

TEST_F(CompilerTest, NamesAreLatinOneAndUnique) {
  // The first literal uses the delimiter x because its text contains a closing bracket followed by
  // a quote, which would end a plain raw string early.
  ASSERT_EQ(0, Compile({
                   Road({{1000, 1000}, {1000, 2200}}, R"x("class":2,"name":"O-4(TEM)")x"),
                   Place(1000, 1000, R"("name":"Yenice","province":"Çanakkale")"),
                   Place(1000, 1100, R"("name":"Yenice","province":"Karabük")"),
                   Place(1000, 1200, R"("name":"Yenice","province":"Karabük")"),
                   Place(1000, 1300, R"("name":"Şile","province":"İstanbul")"),
                   Place(1000, 1400, R"("name":"Köyceğiz","minor":true)"),
                   Place(1000, 1500, R"("name":"Gerede","brand":"Orvel")"),
                   Place(1000, 1600, R"("name":"Ağrı")"),
                   // One search key, "cay": the accent and the "+" do not tell these apart.
                   Place(1000, 1700, R"("name":"Çay","province":"Afyonkarahisar")"),
                   Place(1000, 1800, R"("name":"Cay","minor":true,"province":"Bolu")"),
                   // One key even with the province: numbered.
                   Place(1000, 1900, R"("name":"Ümraniye","province":"İstanbul")"),
                   Place(1000, 2000, R"("name":"Umraniye","province":"İstanbul")"),
                   // A capital keeps its name beside a village of that name.
                   Place(1000, 2100, R"("name":"Iğdır","province":"Iğdır","level":0)"),
                   Place(1000, 2200, R"("name":"Iğdır","province":"Kars","level":3)"),
               }));
  Load();
  struct Case {
    uint16_t y;
    const char* name;  // ISO 8859-1
  };
  // A name that is unique stays bare, as Sile does. Names that clash get "~" and the province, and
  // if that still clashes the later one gets a number, as in "Yenice~Karabuk 2". A minor place
  // gets "+" in front and a brand goes before the name. The a after \xC7 is written \x61, since a
  // hex escape swallows any hex digits that follow it.
  const Case cases[] = {{1000, "Yenice~Canakkale"},
                        {1100, "Yenice~Karabuk"},
                        {1200, "Yenice~Karabuk 2"},
                        {1300, "Sile"},
                        {1400, "+K\xF6y\x63\x65giz"},
                        {1500, "Orvel Gerede"},
                        {1600, "Agri"},
                        {1700, "\xC7\x61y~Afyonkarahisar"},
                        {1800, "+Cay~Bolu"},
                        {1900, "\xDCmraniye~Istanbul"},
                        {2000, "Umraniye~Istanbul 2"},
                        {2100, "Igdir"},
                        {2200, "Igdir~Kars"}};
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodeIndex n = NodeAt(1000, c.y);
    ASSERT_NE(NONODE, n);
    const char* name = workspace.names().PlaceNameOfNode(n);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ(c.name, name);
    // Looking the written name up must lead back to the same node, so names that differ just by an
    // accent or "+" would fail here if left without a province or number.
    EXPECT_EQ(n, workspace.names().FindPlaceNode(c.name));
    seen.insert(name);
  }
  // Thirteen places went in; a repeated name would make the set smaller.
  EXPECT_EQ(13u, seen.size());
  EXPECT_EQ(13, workspace.names().PlaceNameCount());
}

TEST_F(CompilerTest, ParallelRoadsAndLoopsGetNodesOfTheirOwn) {
  // The second road has the same ends as the first and the third returns to its start, so neither
  // can be stored as a single link.
  ASSERT_EQ(0, Compile({
                   Road({{1000, 1000}, {1000, 1100}}, R"("class":2)"),
                   Road({{1000, 1000}, {1050, 1050}, {1000, 1100}}, R"("class":8)"),
                   Road({{2000, 2000}, {2100, 2000}, {2100, 2100}, {2000, 2000}}, R"("class":5)"),
                   Place(1000, 1000, R"("name":"A")"),
               }));
  Load();
  // Two ends plus one extra node for the second of the parallel roads makes 3. The loop needs
  // three nodes, because with two its halves would be two links between the same pair: 6 in total.
  EXPECT_EQ(6, workspace.network().NodeCount());
  ExpectPartners(workspace.network());
  // Ordered pairs, so a link and its reverse count as different entries while two links in the
  // same direction collide.
  std::set<std::pair<NodeIndex, NodeIndex>> pairs;
  for (uint32_t n = 0; n < workspace.network().NodeCount(); ++n) {
    const LinkSpan span = workspace.network().LinkRange(static_cast<NodeIndex>(n));
    for (LinkIndex l = span.first; l < span.end; ++l) {
      EXPECT_NE(n, workspace.network().LinkTarget(l)) << "a link that returns to its own node";
      EXPECT_TRUE(pairs.insert({static_cast<NodeIndex>(n), workspace.network().LinkTarget(l)}).second)
          << "two links " << n << "->" << workspace.network().LinkTarget(l);
    }
  }
}

TEST_F(CompilerTest, NodeLevelsFollowRoadsAndPlaces) {
  ASSERT_EQ(0, Compile({
                   Road({{1000, 1000}, {1000, 1100}}, R"("class":8)"),
                   Road({{1000, 1100}, {1000, 1200}}, R"("class":3)"),
                   Road({{1000, 1200}, {1000, 1300}, {1000, 1400}}, R"("class":5)"),
                   Place(1000, 1300, R"("name":"Town","level":1)"),
               }));
  Load();
  // Levels are loaded by a call of their own, after the network they belong to.
  ASSERT_TRUE(LoadNodeLevels(workspace.network()));
  ASSERT_TRUE(workspace.network().HasNodeLevels());
  // A node touched by class 8 alone has 0 and by class 5 alone 3. Where roads meet the smaller
  // value stands: 0 at y 1100 (classes 8 and 3) and 2 at y 1200 (classes 3 and 5). At y 1300 the
  // place's level 1 replaces the 3 that its class 5 road would give.
  const std::pair<uint16_t, uint16_t> expected[] = {{1000, 0}, {1100, 0}, {1200, 2}, {1300, 1}, {1400, 3}};
  for (const auto& [y, level] : expected) EXPECT_EQ(level, workspace.network().NodeLevel(NodeAt(1000, y))) << "y " << y;
}

// Writes roads i -> i + 1 .. i + span between count nodes in ascending y.
std::vector<std::string> DenseRoads(int count, int span) {
  // Node i lies at y 1000 + i, so ascending y keeps the nodes in the order of i. A node away from
  // both ends has span neighbours on each side, hence 2 * span links.
  std::vector<std::string> roads;
  for (int i = 0; i < count; ++i)
    for (int k = 1; k <= span && i + k < count; ++k)
      roads.push_back(
          Road({{1000.0 + (i % 7) * 3, 1000.0 + i}, {1000.0 + ((i + k) % 7) * 3, 1000.0 + i + k}}, R"("class":5)"));
  return roads;
}

TEST_F(CompilerTest, RefusalsNameTheFeatureAndWriteNothing) {
  // 32768 separate roads with two ends each make 65536 nodes, one above the limit of 65,535. The
  // place lies on the first road's start and adds none.
  std::vector<std::string> manyNodes = {Place(1000, 1000, R"("name":"A")")};
  for (int i = 0; i < 32768; ++i)
    manyNodes.push_back(
        Road({{1000.0 + (i % 128) * 20, 1000.0 + (i / 128) * 10}, {1010.0 + (i % 128) * 20, 1000.0 + (i / 128) * 10}},
             R"("class":5)"));
  struct Case {
    const char* what;
    std::vector<std::string> features;
    const char* reason;
  };
  // One character longer than the 132 that a name may have.
  const std::string longName(133, 'a');
  std::vector<std::string> manyPlaces = {Road({{1000, 1000}, {1000, 1100}}, R"("class":2)")};
  // A square of 256 by 256 distinct points, so 65536 places that cannot all have a node.
  for (int i = 0; i < 65536; ++i)
    manyPlaces.push_back(Place(1000.0 + i % 256, 2000.0 + i / 256, "\"name\":\"P" + std::to_string(i) + "\""));
  // With 9 neighbours on each side a node has up to 18 links. The first 4096 nodes then hold about
  // 73,700 links, more than a 16-bit offset can count.
  std::vector<std::string> dense = DenseRoads(4200, 9);
  dense.push_back(Place(1000, 1000, R"("name":"A")"));
  // Each reason is a part of the message, not all of it. Features are counted from 0, so "feature
  // 1" is the second one in the list, and its name is added where it has one.
  const std::vector<Case> cases = {
      {"class", {Road({{1000, 1000}, {1000, 1100}}, R"("class":16)")}, "feature 0: class 16 is outside 0..15"},
      {"no class", {Road({{1000, 1000}, {1000, 1100}}, R"("name":"D100")")}, "needs a \"class\""},
      {"grid",
       {Road({{1000, 1000}, {1000, 1100}}, R"("class":1)"), Place(-5, 1000, R"("name":"West")")},
       "feature 1 (\"West\"): position"},
      {"grid top", {Road({{1000, 1000}, {1000, 32768}}, R"("class":1)")}, "outside the grid"},
      {"long name", {Place(1000, 1000, "\"name\":\"" + longName + "\"")}, "at most 132"},
      {"letter", {Place(1000, 1000, R"("name":"Αθήνα")")}, "ISO 8859-1"},
      {"duplicate",
       {Place(1000, 1000, R"("name":"Yenice")"), Place(1000, 1100, R"("name":"Yenice")")},
       "no \"province\""},
      {"no place", {Road({{1000, 1000}, {1000, 1100}}, R"("class":1)")}, "input.geojson: there is no place"},
      {"nodes", manyNodes, "65,535"},
      {"places", manyPlaces, "65536 places; each needs a node of its own"},
      {"block", dense, "a block of 4096 nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with a folder holding one known file, so a leftover of the case before
    // cannot hide or cause a failure.
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    WriteText("out/qivdata.ra", "old");
    std::string error;
    EXPECT_EQ(-1, Compile(c.features, &error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) {
      (void)entry;
      ++files;
    }
    // Together with the text check below this shows that the refused run neither added a file nor
    // replaced the old one.
    EXPECT_EQ(1u, files);
    std::ifstream old(out_ + "/qivdata.ra");
    std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ("old", text);
  }
}

// A place far from the roads is joined to the nearest road node (found through the grid of cells):
// against the distance to every road node, on a random network.
TEST_F(CompilerTest, ConnectorsGoToTheNearestRoadNode) {
  // A fixed seed repeats the same number sequence on every run. The unsigned arithmetic wraps by
  // definition, and the shift drops the low bits, which vary least in such a generator.
  unsigned seed = 20261224;
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
  };
  std::vector<std::string> features;
  for (int r = 0; r < 40; ++r) {
    const int x = 1000 + next(2000), y = 1000 + next(2000);
    features.push_back(
        Road({{double(x), double(y)}, {double(x + 40 + next(200)), double(y + next(200))}}, R"("class":3)"));
  }
  // Places range up to 2400 units from the origin while roads start within 2000, so some places
  // fall outside the area where roads begin.
  for (int p = 0; p < 300; ++p)
    features.push_back(Place(1000 + next(2400), 1000 + next(2400), "\"name\":\"P" + std::to_string(p) + "\""));
  ASSERT_EQ(0, Compile(features));
  Load();
  const RoadNetwork& net = workspace.network();
  // Connectors have class 0, so one link of another class is enough to show that a road passes
  // through the node.
  auto isRoadNode = [&net](NodeIndex n) {
    const LinkSpan span = net.LinkRange(n);
    for (LinkIndex l = span.first; l < span.end; ++l)
      if (net.LinkClass(l) != 0) return true;
    return false;
  };
  // Squared distances of whole grid coordinates are exact in a double, which allows the exact
  // comparison below. Comparing distances and not node numbers also accepts either of two equally
  // near nodes.
  auto dist2 = [&net](NodeIndex a, NodeIndex b) {
    const double dx = double(net.NodeX(a)) - net.NodeX(b), dy = double(net.NodeY(a)) - net.NodeY(b);
    return dx * dx + dy * dy;
  };
  int checked = 0;
  for (uint32_t n = 0; n < workspace.network().NodeCount(); ++n) {
    const NodeIndex place = static_cast<NodeIndex>(n);
    // Leaves nodes with a single connector link: places on a road node need no check, and a node
    // with several links does not show which one is its own connector.
    if (isRoadNode(place) || Degree(place) != 1) continue;
    const NodeIndex to = workspace.network().LinkTarget(workspace.network().LinkRange(place).first);
    if (!isRoadNode(to)) continue;  // a long connector cut into parts
    // Larger than any squared distance on the grid, so the first road node replaces it.
    double best = 1e18;
    for (uint32_t m = 0; m < workspace.network().NodeCount(); ++m)
      if (isRoadNode(static_cast<NodeIndex>(m))) best = std::min(best, dist2(place, static_cast<NodeIndex>(m)));
    EXPECT_EQ(best, dist2(place, to)) << workspace.names().PlaceNameOfNode(place);
    ++checked;
  }
  // Guards against the filters above skipping nearly everything, which would let the test pass
  // without checking much.
  EXPECT_GT(checked, 200);
}

// A write that fails (a full disk) leaves the target as it was: a folder that the run made is gone
// again, one that was there keeps its files; the message names the file in the target, with the
// host's separators and the system's reason.
TEST_F(CompilerTest, AFailedWriteLeavesNoFolderBehindAndNamesTheFile) {
  const std::vector<std::string> features = {Road({{1000, 1000}, {1000, 1100}}, R"("class":2)"),
                                             Place(1000, 1000, R"("name":"A")")};
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "folder there before" : "new folder");
    std::filesystem::remove_all(out_);
    if (existed) {
      std::filesystem::create_directories(out_);
      WriteText("out/keep.txt", "mine");
    }
    // The folder is not rebuilt between these two rounds, so the second also relies on the first
    // having left it as it was.
    for (long at : {1L, 4L}) {
      // Clears what an earlier run left in the fault state before the new fault is set.
      DosFaultsReset();
      DosFaultControl().failWriteAt = at;
      std::string error;
      EXPECT_EQ(-1, Compile(features, &error));
      // Switched off before the checks, so that the fault cannot reach later file work.
      DosFaultsReset();
      EXPECT_NE(std::string::npos, error.find("cannot write " + out_ + "/")) << error;
      EXPECT_EQ(std::string::npos, error.find('\\')) << error;
      EXPECT_EQ(std::string::npos, error.find(".mkdata-")) << error;
      EXPECT_EQ(existed, std::filesystem::exists(out_));
      if (existed) {
        // A default-constructed directory_iterator is the end iterator, so this counts the
        // entries: keep.txt alone.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(out_), {}));
      }
    }
  }
  // The same features compile once the fault is gone, which shows that the failures came from the
  // writes and not from the input.
  ASSERT_EQ(0, Compile(features));
}

TEST_F(CompilerTest, DenseBlockBelowTheLimitIsAccepted) {
  // Eight links a node fit a block's 16-bit offsets; the refusal above is about the limit only.
  std::vector<std::string> features = DenseRoads(4200, 4);
  features.push_back(Place(1000, 1000, R"("name":"A")"));
  // Four neighbours on each side give up to 8 links a node, so the first 4096 nodes hold fewer
  // than 4096 * 8 = 32768, well inside 16 bits.
  ASSERT_EQ(0, Compile(features));
  Load();
  // The place lies on the first road node and adds none.
  EXPECT_EQ(4200, workspace.network().NodeCount());
  ExpectPartners(workspace.network());
}

TEST_F(CompilerTest, ARefusedNameIsQuotedWithItsControlCharactersEscaped) {
  const struct {
    std::string json;    // the name as written in the source
    std::string quoted;  // as the refusal quotes it
  } cases[] = {{R"(\u001b]0;title\u0007Ank)", R"("\x1B]0;title\x07Ank")"},
               {R"(Beta\u0000x)", R"("Beta\x00x")"},
               {R"(Ank\u0085ara)", R"("Ank\xC2\x85ara")"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    std::string error;
    EXPECT_EQ(-1, Compile({Road({{1000, 1000}, {1100, 1000}}, R"("class":2)"),
                           Place(1000, 1000, R"("name":")" + c.json + "\"")},
                          &error));
    EXPECT_NE(error.find(c.quoted + ": holds a control character"), std::string::npos) << error;
    // The length 3 is needed because the last of the three characters is a NUL, at which a string
    // built from the literal alone would stop.
    EXPECT_EQ(error.find_first_of(std::string("\x1B\x07\0", 3)), std::string::npos) << "raw control bytes";
  }
}

TEST(Utf8ToLatin1, TurkishLettersAndRefusals) {
  struct Case {
    const char* utf8;
    const char* latin1;  // null: refused, for the reason
    const char* reason;
  };
  // Letters that Latin-1 has, such as ü and Ç, are kept; the Turkish ones it lacks become plain
  // letters. A lone C3 announces a second byte that never comes. E2 82 AC is well-formed and
  // decodes to U+20AC, so it is refused for the character and not for the encoding.
  const Case cases[] = {{"Gümüşhane", "G\xFCm\xFCshane", ""},
                        {"İĞŞığş", "IGSigs", ""},
                        {"Çankırı", "\xC7\x61nkiri", ""},
                        {"\xC3", nullptr, "is not valid UTF-8"},
                        {"a\x01", nullptr, "holds a control character"},
                        {"\xE2\x82\xAC", nullptr, "holds U+20AC, which ISO 8859-1 cannot write"}};
  for (const Case& c : cases) {
    std::string reason;
    const std::optional<std::string> out = Utf8ToLatin1(c.utf8, &reason);
    EXPECT_EQ(out, c.latin1 ? std::optional<std::string>(c.latin1) : std::nullopt) << c.utf8;
    // On success the reason must stay empty.
    EXPECT_EQ(reason, c.reason) << c.utf8;
  }
}

}  // namespace
}  // namespace mkdata_test

namespace mkdata_test {
namespace {

// The WGS84 position of grid point (x, y) in the fixtures' projection.
GeoPosition GridWgs84(double x, double y) {
  // Uses the same formula as At in the fixture, so both must change together; the 10 is its units
  // per kilometre. Latitude comes first here, whereas GeoJSON puts longitude first. Grid (1000,
  // 1000) gives 40 N, 30 E.
  return GeoPosition{ORIGIN_LAT + (y - ORIGIN_GRID) / (KmPerDegLat() * 10),
                     ORIGIN_LON + (x - ORIGIN_GRID) / (KmPerDegLon() * 10)};
}

}  // namespace

TEST_F(CompilerTest, EveryLinkCarriesItsRoadsLine) {
  // A bent road, and a long one with a bend that is cut into three links.
  ASSERT_EQ(0, Compile({
                   Road({{1100, 1100}, {1150, 1150}, {1200, 1200}}, R"("class":4)"),
                   Road({{1200, 1200}, {1300, 2450}, {1200, 3700}}, R"("class":1)"),
                   Place(1100, 1100, R"("name":"South")"),
               }));
  Load();
  // Three road ends, one of them shared, and two cuts: the long road measures about 2508 units,
  // which takes three links of at most 1023.
  ASSERT_EQ(5u, workspace.network().NodeCount());
  LinkShapes shapes;
  std::string reason;
  ASSERT_EQ(LinkShapeStatus::Loaded, ReadLinkShapes(workspace.network(), &shapes, &reason)) << reason;
  GridProjection projection;  // not used where shapes are stored
  const LinkIndex bent = LinkBetween(NodeAt(1100, 1100), NodeAt(1200, 1200));
  ASSERT_NE(NOROAD, bent);
  const std::vector<GeoPosition> line = LinkLine(workspace.network(), shapes, projection, bent);
  // Both ends and the bend between them.
  ASSERT_EQ(3u, line.size());
  const GeoPosition bend = GridWgs84(1150, 1150);
  EXPECT_LT(DistanceMetres(line[1], bend), 0.05);
  // The reverse link must give the same line the other way round, so its first point is the last
  // of line.
  const std::vector<GeoPosition> back =
      LinkLine(workspace.network(), shapes, projection, workspace.network().ReverseLink(bent));
  ASSERT_EQ(3u, back.size());
  EXPECT_LT(DistanceMetres(back[0], line[2]), 0.05);
  // The long road's three links chain from one end to the other along its line: each link's line
  // begins where the one before ended, the bend lies on one of them, and together they are as long
  // as the road.
  NodeIndex at = NodeAt(1200, 1200);
  GeoPosition end = GridWgs84(1200, 1200);
  double km = 0;
  bool bendFound = false;
  for (int k = 0; k < 3; ++k) {
    LinkIndex next = NOROAD;
    const LinkSpan span = workspace.network().LinkRange(at);
    // The long road climbs in y from 1200 to 3700, so the link to a higher y is the next piece;
    // the one back, or the bent road at the start, leads lower.
    for (LinkIndex l = span.first; l < span.end; ++l)
      if (workspace.network().NodeY(workspace.network().LinkTarget(l)) > workspace.network().NodeY(at)) next = l;
    ASSERT_NE(NOROAD, next) << "link " << k;
    const std::vector<GeoPosition> part = LinkLine(workspace.network(), shapes, projection, next);
    EXPECT_LT(DistanceMetres(part.front(), end), 0.05) << "link " << k;
    for (const GeoPosition& p : part) bendFound = bendFound || DistanceMetres(p, GridWgs84(1300, 2450)) < 0.05;
    km += LineKm(part);
    end = part.back();
    at = workspace.network().LinkTarget(next);
  }
  EXPECT_TRUE(bendFound);
  EXPECT_LT(DistanceMetres(end, GridWgs84(1200, 3700)), 0.05);
  const double roadKm = LineKm({GridWgs84(1200, 1200), GridWgs84(1300, 2450), GridWgs84(1200, 3700)});
  // One metre of tolerance on a road of about 250 km, so a piece that skipped the bend or
  // overlapped another would show.
  EXPECT_NEAR(roadKm, km, 0.001);
  // The shape file belongs to the data set: the sidecar's manifest lists it with its CRC-32.
  DataSetSidecar sidecar;
  ASSERT_EQ(SidecarStatus::Loaded, ReadDataSetSidecar(out_, &sidecar, &reason)) << reason;
  bool listed = false;
  // An entry counts only if its crc32 is set as well.
  for (const ManifestEntry& e : sidecar.manifest) listed = listed || (e.file == LINK_SHAPE_FILE && e.crc32);
  EXPECT_TRUE(listed);
}

}  // namespace mkdata_test
