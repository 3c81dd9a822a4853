// Snapping onto roads: the nearest point on a link's line, the ways out of and into it that the
// road's directions allow, and the route ends chosen with the search.
#include <memory>
#include <thread>
#include <vector>

#include "network/cost_model.h"
#include "network/road_snap.h"
#include "tests/network/network_fixture.h"

namespace {

class RoadSnapTest : public NetworkTest {
 protected:
  void TearDown() override {
    search.reset();
    net.reset();
    NetworkTest::TearDown();
  }
  // The square network (10 km sides at 10 grid units a km), loaded with its costs.
  void SetUpSquare() {
    builder = SquareNetwork();
    Write(builder);
    net = std::make_unique<RoadNetwork>(dirName());
    net->paramsWriteBack = false;
    ASSERT_TRUE(LoadNetwork(*net, NET_LINKS | NET_ROUTING | NET_NODES));
    ComputeClassMultipliers(*net);
    projection.originLon = 30;
    projection.originLat = 40;
    projection.meanLat = 40;
    search = std::make_unique<RouteSearch>(*net);
  }
  RoadSnap SnapAt(double x, double y) {
    const RoadSnapIndex index(*net, shapes, projection);
    std::optional<RoadSnap> snap = index.Nearest(projection.ToWgs84(x, y));
    EXPECT_TRUE(snap.has_value());
    return snap.value_or(RoadSnap{});
  }
  NodeIndex Node(uint32_t n) const { return builder.FileNode(n); }
  // The fraction of road r's a -> b direction at which a snap lies.
  double AlongForward(const RoadSnap& s, uint32_t road) const {
    return s.link == builder.ForwardLink(road) ? s.along : 1.0 - s.along;
  }

  NetworkBuilder builder;
  std::unique_ptr<RoadNetwork> net;
  std::unique_ptr<RouteSearch> search;
  LinkShapes shapes;
  GridProjection projection;
};

TEST_F(RoadSnapTest, NearestPointOnTheNearestRoad) {
  SetUpSquare();
  struct Case {
    double x, y;    // grid units (0.1 km)
    uint32_t road;  // of SquareNetwork
    double along;   // from the road's first node
    double metres;  // from the road
  };
  const Case cases[] = {
      {50, 2, 0, 0.5, 200},       // beside the south road's middle
      {-3, 30, 3, 0.7, 300},      // west road, from n3 to n0
      {100, 100, 1, 1.0, 0},      // on a node: the lowest segment number of those there
      {150, 5, 5, 0.5, 0},        // on the one-way road
      {50, 55, 4, 0.525, 353.6},  // off the diagonal, 0.25 km past its middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const RoadSnap s = SnapAt(c.x, c.y);
    if (c.metres == 0 && c.road == 1) {
      EXPECT_LT(s.metres, 1.0);
      continue;
    }
    ASSERT_TRUE(s.link == builder.ForwardLink(c.road) || s.link == builder.BackwardLink(c.road)) << s.link;
    EXPECT_NEAR(AlongForward(s, c.road), c.along, 0.01);
    EXPECT_NEAR(s.metres, c.metres, 0.02 * c.metres + 1);
  }
  // However far a point lies, the nearest road is found and its distance told (a point in the
  // Atlantic, the network's coordinates with latitude and longitude swapped).
  const RoadSnapIndex index(*net, shapes, projection);
  for (const GeoPosition far : {GeoPosition{0, 0}, GeoPosition{30.05, 40.05}}) {
    std::optional<RoadSnap> s = index.Nearest(far);
    ASSERT_TRUE(s.has_value());
    EXPECT_GT(s->metres, 500e3);
    EXPECT_NEAR(s->metres, DistanceMetres(far, projection.ToWgs84(0, 0)), 50e3);
  }
}

TEST_F(RoadSnapTest, WaysFollowTheRoadsDirections) {
  SetUpSquare();
  const RoadSnap twoWay = SnapAt(40, 1);
  EXPECT_EQ(WaysOut(*net, twoWay).size(), 2u);
  EXPECT_EQ(WaysIn(*net, twoWay).size(), 2u);
  const RoadSnap oneWay = SnapAt(150, 6);  // on n1 -> n4
  const std::vector<SnapExit> out = WaysOut(*net, oneWay), in = WaysIn(*net, oneWay);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(out[0].node, Node(4));
  EXPECT_EQ(in[0].node, Node(1));
  // The pieces: from the point to n4 and from n1 to the point, each half the road's 5 km.
  EXPECT_NEAR(out[0].piece.Length(*net), 25, 0.5);
  EXPECT_NEAR(in[0].piece.Length(*net), 25, 0.5);
  EXPECT_NEAR(out[0].piece.Length(*net) + in[0].piece.Length(*net), net->LinkLength(out[0].piece.link), 1e-9);
}

TEST_F(RoadSnapTest, RouteEndsAreChosenWithTheSearch) {
  SetUpSquare();
  SnappedEnds ends;
  // Halfway along the south road to n4 beyond the one-way road: out toward n1, in over n1 -> n4.
  const RoadSnap middle = SnapAt(50, 1), atFour = SnapAt(200, 10);
  ASSERT_EQ(ChooseSnappedEnds(*search, &middle, NONODE, &atFour, NONODE, &ends), SnappedStatus::Found);
  EXPECT_FALSE(ends.direct);
  EXPECT_EQ(ends.from, Node(1));
  EXPECT_EQ(ends.to, Node(1));
  ASSERT_TRUE(ends.head && ends.tail);
  EXPECT_NEAR(ends.head->Length(*net), 50, 0.5);  // half of the south road's 10 km
  EXPECT_NEAR(ends.tail->Length(*net), 50, 0.5);  // all of the one-way road
  // From a node to a point: the route ends with the piece of the road up to it.
  ASSERT_EQ(ChooseSnappedEnds(*search, nullptr, Node(3), &middle, NONODE, &ends), SnappedStatus::Found);
  EXPECT_EQ(ends.from, Node(3));
  EXPECT_EQ(ends.to, Node(0));
  ASSERT_TRUE(ends.tail && !ends.head);
  EXPECT_NEAR(ends.tail->Length(*net), 50, 0.5);
  // Two points on one road: the piece between them, either way along a two-way road.
  const RoadSnap a = SnapAt(30, 1), b = SnapAt(70, -1);
  for (const auto& [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    ASSERT_EQ(ChooseSnappedEnds(*search, from, NONODE, to, NONODE, &ends), SnappedStatus::Found);
    ASSERT_TRUE(ends.direct);
    EXPECT_NEAR(ends.direct->Length(*net), 40, 0.5);
  }
  // Against a one-way road's direction there is no piece, and its end n4 leads nowhere.
  const RoadSnap late = SnapAt(180, 8), early = SnapAt(120, 2);
  EXPECT_EQ(ChooseSnappedEnds(*search, &late, NONODE, &early, NONODE, &ends), SnappedStatus::Unreachable);
  ASSERT_EQ(ChooseSnappedEnds(*search, &early, NONODE, &late, NONODE, &ends), SnappedStatus::Found);
  ASSERT_TRUE(ends.direct);
  EXPECT_NEAR(ends.direct->Length(*net), 30, 0.5);
}

TEST_F(RoadSnapTest, APiecesLineIsItsPartOfTheRoad) {
  SetUpSquare();
  const RoadSnap s = SnapAt(30, 1);
  for (const SnapExit& e : WaysOut(*net, s)) {
    const std::vector<GeoPosition> line = e.piece.Line(*net, shapes, projection);
    ASSERT_GE(line.size(), 2u);
    EXPECT_LT(DistanceMetres(line.front(), s.point), 1.0);
    const GeoPosition end = projection.ToWgs84(net->NodeX(e.node), net->NodeY(e.node));
    EXPECT_LT(DistanceMetres(line.back(), end), 1.0);
    EXPECT_NEAR(LineKm(line) * 10, e.piece.Length(*net), 0.1);
  }
}

// A position at a node is at that node: on the end of a road of the node, though another road's
// line passes through the same point (n2 lies on the line of n0 -> n1 without being its node), and
// within a metre of it; a few metres on it lies between the nodes.
TEST_F(RoadSnapTest, APositionAtANodeSnapsOntoThatNode) {
  builder = NetworkBuilder();
  builder.AddNode(0, 0);      // 0
  builder.AddNode(100, 100);  // 1
  builder.AddNode(50, 50);    // 2, on the line of road 0
  builder.AddNode(50, 0);     // 3
  builder.AddRoad(0, 1, 1, 141);
  builder.AddRoad(2, 3, 2, 50);
  Write(builder);
  net = std::make_unique<RoadNetwork>(dirName());
  net->paramsWriteBack = false;
  ASSERT_TRUE(LoadNetwork(*net, NET_LINKS | NET_ROUTING | NET_NODES));
  projection.originLon = 30;
  projection.originLat = 40;
  projection.meanLat = 40;
  struct Case {
    double x, y;    // grid units (0.1 km)
    int32_t node;   // the node it is at, -1: between nodes
    uint32_t road;  // the road it snaps onto
  };
  const Case cases[] = {
      {50, 50, 2, 1},           // at n2, on road 0's line too
      {0, 0, 0, 0},             // at n0, the end of road 0
      {50, 49.995, 2, 1},       // half a metre from n2 down its road
      {50.004, 50.003, 2, 1},   // half a metre off n2, beside road 0's line
      {50, 49.95, -1, 1},       // 5 m down the road from n2
      {50.035, 50.035, -1, 0},  // 5 m from n2 along road 0's line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const RoadSnap s = SnapAt(c.x, c.y);
    EXPECT_TRUE(s.link == builder.ForwardLink(c.road) || s.link == builder.BackwardLink(c.road)) << s.link;
    EXPECT_EQ(NodeAtSnap(*net, s), c.node < 0 ? NONODE : Node(static_cast<uint32_t>(c.node)));
    if (c.node >= 0) {
      EXPECT_TRUE(s.along == 0 || s.along == 1) << s.along;
      EXPECT_EQ(NearerNode(*net, s), Node(static_cast<uint32_t>(c.node)));
    }
  }
}

TEST_F(RoadSnapTest, SkippedClassesAreLeftOutOfOneSharedIndex) {
  SetUpSquare();
  const RoadSnapIndex index(*net, shapes, projection);
  const GeoPosition p = projection.ToWgs84(50, 2);  // beside the south road (class 1)
  struct Case {
    uint16_t skip;
    uint32_t road;  // of SquareNetwork; -1: none
  };
  const Case cases[] = {
      {0, 0},                               // the south road itself
      {1u << 1, 4},                         // the diagonal (class 5) is next nearest
      {(1u << 1) | (1u << 5), 3},           // then the west road (class 4)
      {static_cast<uint16_t>(0xFFFF), 99},  // every class skipped: no road
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    const std::optional<RoadSnap> s = index.Nearest(p, c.skip);
    if (c.road == 99) {
      EXPECT_FALSE(s.has_value());
      continue;
    }
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->link == builder.ForwardLink(c.road) || s->link == builder.BackwardLink(c.road)) << s->link;
  }
  // Threads read the one index at once (ThreadSanitizer's build checks it) and get what one
  // thread alone gets.
  std::vector<RoadSnap> alone;
  for (int k = 0; k < 64; ++k) alone.push_back(*index.Nearest(projection.ToWgs84(3 * k, 2 * k - 10), k % 3 ? 0 : 2));
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (int k = 0; k < 64; ++k) {
          const std::optional<RoadSnap> s = index.Nearest(projection.ToWgs84(3 * k, 2 * k - 10), k % 3 ? 0 : 2);
          if (!s || s->link != alone[k].link || s->along != alone[k].along) ++wrong[t];
        }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
