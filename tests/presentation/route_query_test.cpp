// The planner's route query: the search on its workspace and, without a route, the report of why,
// naming the destination's place; a query that asks for no search reports nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/part_loader.h"
#include "platform/table_alloc.h"
#include "presentation/route_query.h"
#include "screen/report.h"
#include "tests/support/captured_reports.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_workspace.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"

using namespace tarvik;

namespace {

class RouteQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CapturedReports().clear();
    SetAlertHandler(CaptureReport);
  }
  void TearDown() override {
    TableAllocFailAt(0, false);
    workspace.Drop();
    SetAlertHandler(nullptr);
  }

  // Three nodes, a road between the last two; node 0, alone, is the place Ankara when `named`.
  void WriteAndLoad(bool named) {
    NetworkBuilder b;
    b.AddNode(0, 0);
    b.AddNode(5, 5);
    b.AddNode(9, 9);
    b.AddRoad(1, 2, 1, 10);
    std::string error;
    ASSERT_EQ(b.Write(dir.str().c_str(), &error), 0) << error;
    for (uint32_t i = 0; i < 3; ++i) node[i] = b.FileNode(i);
    uint16_t parts = NET_LINKS | NET_ROUTING | NET_NODES;
    if (named) {
      const std::vector<PlaceNameInput> places = {{"Ankara", {node[0]}}};
      ASSERT_TRUE(WritePlaceNameFiles(dir.str().c_str(), places, 3, NameTableWriterOptions{}, &error)) << error;
      parts |= NET_PLACE_INDEX;
    }
    workspace.Fresh(dir.str());
    ASSERT_EQ(LoadNetwork(workspace.network(), parts), 0);
  }

  ScratchDir dir{"tarvik-route-query"};
  TestWorkspace workspace;
  NodeIndex node[3] = {NONODE, NONODE, NONODE};
};

TEST_F(RouteQueryTest, EachFailureIsReportedWithItsMessage) {
  struct Case {
    RouteOutcome outcome;
    const char* destination;
    bool reported;
    Severity level;
    const char* text;
  } cases[] = {
      {{RouteStatus::Unreachable, nullptr, 0},
       "Ankara",
       true,
       Severity::Unreachable,
       "The location 'Ankara' can not be reached."},
      {{RouteStatus::Unreachable, nullptr, 0},
       nullptr,
       true,
       Severity::Unreachable,
       "The location '' can not be reached."},
      {{RouteStatus::NoMemory, nullptr, 1234},
       "Ankara",
       true,
       Severity::NoMemory,
       "Insufficient memory, need 1234 more bytes."},
      {{RouteStatus::NoQuery, nullptr, 0}, "Ankara", false, Severity::Unreachable, ""},
      {{RouteStatus::Found, nullptr, 0}, "Ankara", false, Severity::Unreachable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CapturedReports().clear();
    ReportRouteFailure(c.outcome, c.destination);
    ASSERT_EQ(CapturedReports().size(), c.reported ? 1u : 0u);
    if (!c.reported) continue;
    EXPECT_EQ(CapturedReports()[0].level, c.level);
    EXPECT_EQ(CapturedReports()[0].text, c.text);
  }
}

TEST_F(RouteQueryTest, AnUnreachableDestinationIsNamedByItsPlace) {
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "with place names" : "without place names");
    WriteAndLoad(named);
    CapturedReports().clear();
    EXPECT_EQ(ComputeReportedRoute(*workspace, node[2], node[0]), nullptr);
    ASSERT_EQ(CapturedReports().size(), 1u);
    EXPECT_EQ(CapturedReports()[0].level, Severity::Unreachable);
    EXPECT_EQ(CapturedReports()[0].text,
              std::string("The location '") + (named ? "Ankara" : "") + "' can not be reached.");
    // The exhausted tree answers the same query at once, with the same report.
    EXPECT_EQ(ComputeReportedRoute(*workspace, node[2], node[0]), nullptr);
    EXPECT_EQ(CapturedReports().size(), 2u);
  }
}

TEST_F(RouteQueryTest, ARouteAndAQueryWithoutASearchReportNothing) {
  WriteAndLoad(true);
  RouteLinks route = ComputeReportedRoute(*workspace, node[1], node[2]);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route[1], NOROAD);
  FreeRoute(route);
  for (auto [start, dest] : {std::pair<NodeIndex, NodeIndex>{node[1], node[1]}, {NONODE, node[1]}, {node[1], NONODE}})
    EXPECT_EQ(ComputeReportedRoute(*workspace, start, dest), nullptr);
  EXPECT_TRUE(CapturedReports().empty());
}

TEST_F(RouteQueryTest, NoMemoryForTheRouteIsReportedWithTheBytesWanted) {
  WriteAndLoad(false);
  ASSERT_EQ(workspace.search().Search(node[1], node[2]), SearchResult::Found);  // the queue's blocks exist now
  const uint32_t nodes = workspace.search().CountRouteNodes(node[1]);
  TableAllocFailAt(1, false);
  EXPECT_EQ(ComputeReportedRoute(*workspace, node[1], node[2]), nullptr);
  TableAllocFailAt(0, false);
  ASSERT_EQ(CapturedReports().size(), 1u);
  EXPECT_EQ(CapturedReports()[0].level, Severity::NoMemory);
  EXPECT_EQ(CapturedReports()[0].text, "Insufficient memory, need " + std::to_string(4 * (nodes + 1)) + " more bytes.");
}

}  // namespace
