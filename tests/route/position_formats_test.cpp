// A route between positions is one route whatever the output: the text listing and the link list
// snap the positions onto the roads' lines as JSON does, so their totals are JSON's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

const std::string DATA = TARVIK_DATA_TR;

TEST(PositionFormats, TheListingAndTheLinkListPlanTheRouteJsonPlans) {
  // Positions beside the roads (a place's own position lies off its road's line).
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"38.013779,32.016931", "41.027406,34.084866"}, {"39.93,32.86", "37.87,32.49"}, {"40.74052,43.6145", "Konya"}};
  for (const auto& [from, to] : pairs) {
    SCOPED_TRACE(from + " " + to);
    const ProgramRun j = RunProgram("tarvik-route", {"--format=json", DATA, from, to});
    ASSERT_EQ(j.status, 0) << j.err;
    const double km = nlohmann::json::parse(j.out)["routes"][0]["distance_km"].get<double>();
    const ProgramRun links = RunProgram("tarvik-route", {"--links", DATA, from, to});
    ASSERT_EQ(links.status, 0) << links.err;
    std::istringstream lines(links.out);
    std::string line, last;
    while (std::getline(lines, line))
      if (!line.empty()) last = line;
    EXPECT_NEAR(std::stod(last.substr(last.find(' ') + 1)) / 10, km, 1e-9) << links.out;
    const ProgramRun text = RunProgram("tarvik-route", {DATA, from, to});
    ASSERT_EQ(text.status, 0) << text.err;
    char total[32];
    std::snprintf(total, sizeof total, "%.1f", km);
    // The listing's total line ends with the route's kilometres.
    EXPECT_NE(text.out.find(std::string(" ") + total + "\n\n"), std::string::npos) << text.out;
  }
}

}  // namespace
}  // namespace tarvik::test
