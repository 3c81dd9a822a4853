#include "network/cost_model.h"

#include "network_fixture.h"

using namespace tarvik;

namespace {

using CostModelTest = NetworkTest;
using SV = ScaledValue;

std::string Show(SV v) { return "(" + std::to_string(v.mantissa) + ", " + std::to_string(v.exponent) + ")"; }

TEST(ScaledValueTest, Operations) {
  struct Case {
    const char* what;
    SV got, want;
  } cases[] = {
      {"FromInt(65535)", ScaledFromInt(65535), {32767, 1}},
      {"FromInt(-32768)", ScaledFromInt(-32768), {-16384, 1}},
      {"FromInt(32767)", ScaledFromInt(32767), {32767, 0}},
      {"FromInt(-32767)", ScaledFromInt(-32767), {-32767, 0}},
      {"FromInt(100000)", ScaledFromInt(100000), {25000, 2}},
      {"FromInt(0)", ScaledFromInt(0), {0, 0}},
      {"100 / 100", ScaledDiv(ScaledFromInt(100), ScaledFromInt(100)), {16384, -14}},
      {"100 / 25", ScaledDiv(ScaledFromInt(100), ScaledFromInt(25)), {16384, -12}},
      {"-7 / 2", ScaledDiv(ScaledFromInt(-7), ScaledFromInt(2)), {-28672, -13}},
      {"0 / 5", ScaledDiv(ScaledFromInt(0), ScaledFromInt(5)), {0, 0}},
      {"4 x 544 strips both", ScaledMul({16384, -12}, ScaledFromInt(544)), {17, 7}},
      {"1 x 1023", ScaledMul({16384, -14}, ScaledFromInt(1023)), {1023, 0}},
      {"32767 x 32767", ScaledMul({32767, 0}, {32767, 0}), {32766, 15}},
      {"-3 x 5", ScaledMul({-3, 0}, {5, 0}), {-15, 0}},
      {"3 + 5", ScaledAdd({3, 0}, {5, 0}), {8, 0}},
      {"1 + 4 aligns the smaller exponent", ScaledAdd({1, 0}, {1, 2}), {1, 2}},
      {"32767 + 32767", ScaledAdd({32767, 0}, {32767, 0}), {32767, 1}},
      {"-5 + 3, truncated toward zero", ScaledAdd({-5, -1}, {3, 0}), {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << Show(c.got);
}

TEST(ScaledValueTest, CompareAndToInt) {
  struct Cmp {
    SV a, b;
    int sign;
  } cmps[] = {
      {{2, 0}, {1, 0}, 1},     {{1, 0}, {2, 0}, -1},
      {{1, 0}, {1, 2}, -1},    {{3, 0}, {1, 1}, 0},            // 1 x 2^1 aligned against 3 loses the low bit: 1 vs 1
      {{32767, 2}, {0, 0}, 1}, {{32767, 1}, {-32767, 1}, -1},  // only the low 16 bits of the difference count
  };
  for (const Cmp& c : cmps) {
    int16_t r = ScaledCmp(c.a, c.b);
    int sign = r > 0 ? 1 : r < 0 ? -1 : 0;
    EXPECT_EQ(sign, c.sign) << Show(c.a) << " vs " << Show(c.b);
  }
  struct ToInt {
    SV v;
    int32_t want;
  } ints[] = {{{32767, 1}, 65534},  {{16384, -14}, 1}, {{-3, -1}, -1},       {{-16384, 1}, -32768},
              {{25000, 2}, 100000}, {{5, -3}, 0},      {{1, 31}, INT32_MIN}, {{1, 40}, 0}};
  for (const ToInt& c : ints) EXPECT_EQ(ScaledToInt(c.v), c.want) << Show(c.v);
}

struct ClassSetup {
  uint16_t roadClass, speed, preference, longest;
};

// Writes a network with one road per setup (of the longest length) plus shorter ones of its class,
// loads it and computes the multipliers.
class MultiplierTest : public NetworkTest {
 protected:
  void Build(const std::vector<ClassSetup>& setups, RouteType type, uint16_t perMinute = 0, uint16_t perKm = 0) {
    NetworkBuilder b;
    uint32_t hub = b.AddNode(0, 0);
    for (const ClassSetup& s : setups) {
      b.Params().classes[s.roadClass].speed = static_cast<uint8_t>(s.speed);
      b.Params().classes[s.roadClass].preference = static_cast<uint8_t>(s.preference);
      b.AddRoad(hub, b.AddNode(1, 1), s.roadClass, s.longest);
      b.AddRoad(hub, b.AddNode(2, 2), s.roadClass, static_cast<uint16_t>(s.longest / 2));
    }
    b.Params().classes[12].multiplier = 4321;  // no links of class 12
    b.Params().routeType = type;
    b.Params().costPerMinute = perMinute;
    b.Params().costPerKm = perKm;
    Write(b);
    ASSERT_EQ(LoadNetwork(workspace.network(), NET_LINKS | NET_ROUTING), 0);
    ASSERT_TRUE(workspace.network().costDirty);
    ComputeClassMultipliers(workspace.network());
    EXPECT_FALSE(workspace.network().costDirty);
    EXPECT_EQ(workspace.network().classes[12].multiplier, 4321);
  }
  uint16_t M(int k) { return workspace.network().classes[k].multiplier; }
};

TEST_F(MultiplierTest, ByDistanceEveryClassGets64AndTheLongestLinkCosts2047) {
  Build({{0, 50, 100, 300}, {3, 70, 100, 1023}, {8, 110, 100, 17}}, RouteType::ByDistance);
  EXPECT_EQ(M(0), 64);
  EXPECT_EQ(M(3), 64);
  EXPECT_EQ(M(8), 64);
  EXPECT_EQ(LinkCostOf(M(3), 1023), 2047);
}

TEST_F(MultiplierTest, ByTimeFollowsTheSpeeds) {
  Build({{0, 90, 100, 1023}, {1, 70, 100, 800}, {2, 50, 100, 500}}, RouteType::ByTime);
  EXPECT_EQ(M(0), 63);
  EXPECT_EQ(M(1), 81);
  EXPECT_EQ(M(2), 114);
}

TEST_F(MultiplierTest, NearlyEqualCandidatesKeepTheEarlierClassAsMaximum) {
  EXPECT_EQ(ScaledMul(ScaledDiv(ScaledFromInt(100), ScaledFromInt(25)), ScaledFromInt(544)), (SV{17, 7}));
  Build({{0, 50, 25, 544}, {1, 50, 14, 320}}, RouteType::ByDistance);
  EXPECT_EQ(M(0), 120);
  EXPECT_EQ(M(1), 215);
  EXPECT_GT(215u * 320u, 65535u);
  // Such a link costs the most a link can, not the wrapped remainder of its product.
  EXPECT_EQ(LinkCostOf(M(1), 320), 2048);
}

TEST_F(MultiplierTest, NearlyEqualCandidatesSwapped) {
  Build({{0, 50, 14, 320}, {1, 50, 25, 544}}, RouteType::ByDistance);
  EXPECT_EQ(M(0), 204);
  EXPECT_EQ(M(1), 114);
}

TEST_F(MultiplierTest, ThePreferenceMakesAClassCheaper) {
  Build({{0, 60, 100, 1000}, {1, 60, 200, 1000}, {2, 60, 50, 200}}, RouteType::ByTime);
  EXPECT_NEAR(M(0), 2 * M(1), 1);
  EXPECT_NEAR(M(2), 2 * M(0), 1);
}

// The weighted type adds FromInt(workspace.network().costPerKm), of exponent 0, to the time term, so the time term
// loses its fraction in the alignment: 60 x 7 / 90 counts as 4, 60 x 7 / 70 (whose quotient falls
// just short of 6) as 5, 60 x 7 / 50 as 8. Class 0's 4 x 1023 is then the maximum.
TEST_F(MultiplierTest, WeightedByTimeOnlyLosesTheFractionsOfTheTimeTerm) {
  Build({{0, 90, 100, 1023}, {1, 70, 100, 800}, {2, 50, 120, 500}}, RouteType::Weighted, 7, 0);
  EXPECT_EQ(M(0), 64);
  EXPECT_EQ(M(1), 80);
  EXPECT_EQ(M(2), 106);
}

// With workspace.network().costPerMinute 0 the time term is a zero whose exponent comes from the speed: 90 = 45 x 2^1
// gives (0, 1), which halves workspace.network().costPerKm 3 to 1 x 2^1 = 2 in the alignment; 20 = 5 x 2^2 gives (0, 0)
// and leaves 3.
TEST_F(MultiplierTest, WeightedByDistanceOnlyKeepsTheZerosExponent) {
  Build({{0, 90, 100, 1023}, {1, 20, 100, 800}}, RouteType::Weighted, 0, 3);
  EXPECT_EQ(M(0), 54);
  EXPECT_EQ(M(1), 81);
}

TEST_F(MultiplierTest, AnUnknownRouteTypePricesByTime) {
  Build({{0, 90, 100, 1023}, {1, 70, 100, 800}, {2, 50, 100, 500}}, static_cast<RouteType>(9));
  EXPECT_EQ(M(0), 63);
  EXPECT_EQ(M(1), 81);
  EXPECT_EQ(M(2), 114);
}

TEST_F(CostModelTest, RecomputationHappensOnceAndDiscardsTheKeptTree) {
  NetworkBuilder b = SquareNetwork();
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
  FreeRoute(Route(0, 3));
  EXPECT_EQ(workspace.search().Origin(), 3);
  EXPECT_FALSE(workspace.network().costDirty);
  workspace.network().classes[1].multiplier = 999;
  ComputeClassMultipliers(workspace.network());  // not dirty: nothing changes
  EXPECT_EQ(workspace.network().classes[1].multiplier, 999);
  EXPECT_EQ(workspace.search().Origin(), 3);
  workspace.network().costDirty = true;
  ComputeClassMultipliers(workspace.network());
  EXPECT_NE(workspace.network().classes[1].multiplier, 999);
  EXPECT_EQ(workspace.search().Origin(), NONODE);
}

TEST_F(CostModelTest, ANetworkWithoutLinksKeepsTheStoredMultipliers) {
  NetworkBuilder b;
  b.AddNode(0, 0);
  b.AddNode(1, 1);
  for (int k = 0; k < 16; ++k) b.Params().classes[k].multiplier = static_cast<uint16_t>(k * 3);
  Write(b);
  ASSERT_EQ(LoadNetwork(workspace.network(), 7), 0);
  ComputeClassMultipliers(workspace.network());
  for (int k = 0; k < 16; ++k) EXPECT_EQ(workspace.network().classes[k].multiplier, k * 3);
  EXPECT_EQ(Route(0, 1), nullptr);
}

TEST(LinkCostTest, ProductIsShiftedAndSaturates) {
  const uint16_t cases[][3] = {
      // multiplier, length, cost
      {0, 1023, 1},        {1, 1, 1},        {32, 1, 2},       {64, 1023, 2047}, {64, 1, 3},       {215, 320, 2048},
      {65535, 1023, 2048}, {2048, 32, 2048}, {2047, 32, 2048}, {2047, 31, 1984}, {1000, 65, 2032},
  };
  for (auto& c : cases) EXPECT_EQ(LinkCostOf(c[0], c[1]), c[2]) << c[0] << " x " << c[1];
}

}  // namespace
