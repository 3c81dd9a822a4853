// Network files that the loader accepts but whose partner links disagree (a road stored with one
// class or length one way and another the other way): the search relaxes with one link's cost and
// the route is read off with its partner's, so the labels may not lead back to the destination.
// No route handed out may then stop short of the destination.
#include "robust_fixture.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

using DamagedNetworkTest = RobustTest;

// Whether the links walk from s to d, each link leaving the node the previous one reached.
bool Drives(const RoadNetwork& net, const LinkIndex* route, NodeIndex s, NodeIndex d) {
  NodeIndex cur = s;
  for (; *route != NOROAD; ++route) {
    const LinkSpan span = net.LinkRange(cur);
    if (*route < span.first || *route >= span.end) return false;
    cur = net.LinkTarget(*route);
  }
  return cur == d;
}

TEST_F(DamagedNetworkTest, PartnerLinksThatDisagreeNeverGiveAShortRoute) {
  const std::vector<uint8_t> original = ReadBytes(dir / "qivdata.ra");
  const uint16_t n = static_cast<uint16_t>(original[0] | original[1] << 8);
  const size_t linksAt = 6 + 4u * n;
  const uint32_t links = static_cast<uint32_t>(builder.RoadCount() * 2);
  const NodeIndex s = Node(0, 0), d = Node(GRID_W - 1, GRID_H - 1);
  workspace.network().paramsWriteBack = false;
  int damagedRuns = 0;
  // Every link in turn gets another class (cheaper or dearer than its partner), once alone.
  for (uint32_t l = 0; l < links; ++l) {
    for (uint8_t newClass : {uint8_t(8), uint8_t(14)}) {
      SCOPED_TRACE("link " + std::to_string(l) + " class " + std::to_string(newClass));
      std::vector<uint8_t> bytes = original;
      uint8_t& low = bytes[linksAt + 4 * l + 2];
      if ((low & 0x0F) == newClass) continue;
      low = static_cast<uint8_t>((low & 0xF0) | newClass);
      WriteBytes(dir / "qivdata.ra", bytes);
      workspace.Fresh(dir.c_str());
      ASSERT_EQ(LoadNetwork(workspace.network(), NET_ALL_PARTS), 0);
      LinkIndex* route = ComputeReportedRoute(*workspace, s, d);
      if (route) {
        EXPECT_TRUE(Drives(workspace.network(), route, s, d));
        uint16_t minutes, distance, sharedMinutes, sharedDistance;
        for (int k = 0; k < 3; ++k) {
          LinkIndex* alt =
              workspace.alternatives().Next(s, d, 11, &minutes, &distance, &sharedMinutes, &sharedDistance);
          if (!alt) break;
          EXPECT_TRUE(Drives(workspace.network(), alt, s, d)) << "alternative " << k;
        }
        workspace.alternatives().Clear();
        FreeRoute(route);
      }
      ++damagedRuns;
      LoadNetwork(workspace.network(), 0);
      workspace.Drop();
    }
  }
  EXPECT_GT(damagedRuns, 0);
  WriteBytes(dir / "qivdata.ra", original);
}

}  // namespace
