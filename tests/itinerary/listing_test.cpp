// The route listing: number formats, the rows of the stop table, totals and summary lines, compared
// with golden text files for a small fixture route.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <vector>

#include "itinerary/number_format.h"
#include "itinerary/route_listing.h"
#include "itinerary/stop_table.h"
#include "tests/itinerary/stop_entries.h"
#include "tests/presentation/golden_text.h"

using namespace tarvik;

namespace {

// A stop table and the totals of the routes found, the test's own: the main route first.
class ListingTest : public ::testing::Test {
 protected:
  void AddStop(const char* name, const char* road, uint16_t time, uint16_t distance) {
    test::AddStop(table, name, road, time, distance);
  }

  // Three stops, 1:12 and 48.2 km, then 1:00 and 100.0 km: the main route.
  void ThreeStopRoute() {
    // Times are in tenths of a minute and distances in tenths of a kilometre: 723 is 72.3 minutes,
    // and 482 is 48.2 km. The last stop starts no leg, so its road is empty and its numbers are
    // zero.
    AddStop("Ankara", "D200", 723, 482);
    AddStop("Polatl\xFD", "E90", 600, 1000);  // ISO 8859-1 byte, written unchanged
    AddStop("Sivrihisar", "", 0, 0);
    // Entered by hand, the totals must equal the sums of the legs above: 723 + 600 = 1323 and 482
    // + 1000 = 1482.
    routes = {RouteTotals{1323, 1482}};
  }

  // Returns the listing of route k as a string. k indexes routes and so must be below its size;
  // the same table is passed whichever route is chosen.
  std::string Listing(int k = 0) {
    std::string text;
    WriteRouteListing(StringSink(&text), k, table, table.stopCount, routes[static_cast<size_t>(k)], routes, unit);
    return text;
  }

  StopTable table{};
  // The one zero entry lets Listing() read route 0 in a test that adds stops but sets no totals.
  std::vector<RouteTotals> routes = {RouteTotals{0, 0}};
  DistanceUnit unit = DistanceUnit::Kilometres;
};

struct TimeCase {
  uint16_t tenths;
  const char* shown;
};

TEST(NumberFormats, TimesRoundToTheNearestMinute) {
  // Half a minute rounds up: 594 is 59.4 minutes and stays at 0:59, 595 is 59.5 and becomes 1:00.
  // Adding 5 to 65535 in 16 bits would leave 4 and show 0:00; the expected text is 6554 minutes,
  // 109 hours and 14.
  const TimeCase cases[] = {
      {0, "0:00"},   {4, "0:00"},     {5, "0:01"},       {594, "0:59"},
      {595, "1:00"}, {6000, "10:00"}, {65535, "109:14"},  // no 16-bit wrap in the rounding sum
  };
  for (const TimeCase& c : cases) {
    char text[16];
    FormatTime(text, sizeof text, c.tenths);
    EXPECT_STREQ(text, c.shown) << c.tenths;
  }
}

struct DistanceCase {
  bool miles;
  uint16_t tenths;
  const char* shown;
};

TEST(NumberFormats, DistancesShowTheNearestTenth) {
  // The input is in tenths of a kilometre for both units, so 1609 (160.9 km) has to come out as
  // 100.0 miles.
  const DistanceCase cases[] = {
      {false, 0, "0.0"},        {false, 9, "0.9"},     {false, 482, "48.2"},
      {false, 65535, "6553.5"}, {true, 482, "30.0"},  // 299.5 tenths of a mile and a half: 300
      {true, 1, "0.1"},                               // 0.62 tenths of a mile round up
      {true, 0, "0.0"},         {true, 1609, "100.0"}, {true, 1600, "99.4"},
  };
  for (const DistanceCase& c : cases) {
    char text[16];
    FormatDistance(text, sizeof text, c.tenths, c.miles ? DistanceUnit::Miles : DistanceUnit::Kilometres);
    EXPECT_STREQ(text, c.shown) << (c.miles ? "miles " : "km ") << c.tenths;
  }
}

TEST(NumberFormats, UnitWordFollowsTheUnit) {
  EXPECT_STREQ(DistanceUnitWord(DistanceUnit::Kilometres), "kilometer");
  EXPECT_STREQ(DistanceUnitWord(DistanceUnit::Miles), "miles");
}

TEST_F(ListingTest, MatchesTheGoldenListingInKilometres) {
  ThreeStopRoute();
  ExpectGoldenText(Listing(), "listing_km.txt");
}

TEST_F(ListingTest, MatchesTheGoldenListingInMiles) {
  unit = DistanceUnit::Miles;
  ThreeStopRoute();
  ExpectGoldenText(Listing(), "listing_miles.txt");
}

TEST_F(ListingTest, MatchesTheGoldenListingOfAnAlternative) {
  ThreeStopRoute();
  // Listing(2) picks the third entry. The table still holds the main route's legs, which do not
  // add up to 1510 and 1611; the totals come from routes alone.
  routes.push_back(RouteTotals{1400, 1530});
  routes.push_back(RouteTotals{1510, 1611});
  ExpectGoldenText(Listing(2), "listing_alternative.txt");
}

TEST_F(ListingTest, TwoStopsGiveTwoRowsOneWithLegsOneWithTotals) {
  AddStop("Ankara", "O-4", 595, 482);
  AddStop("Bolu", "", 0, 0);
  routes = {RouteTotals{595, 482}};
  std::string text = Listing();
  // The name is padded to 28 characters and the road to 13, then time and distance take 8 each.
  // 595 tenths round up to 1:00.
  const std::string first =
      std::string("Ankara") + std::string(22, ' ') + "O-4" + std::string(10, ' ') + "    1:00    48.2\r\n";
  // The destination's road column and both leg columns (8 + 8) are blank; the totals follow in
  // columns of 9 and 8.
  const std::string second = std::string("Bolu") + std::string(24, ' ') + std::string(13, ' ') + std::string(16, ' ') +
                             "     1:00    48.2\r\n";
  EXPECT_NE(text.find("\r\n" + first + second), std::string::npos) << text;
}

TEST_F(ListingTest, SummaryLinesOnlyWithAlternatives) {
  ThreeStopRoute();
  std::string alone = Listing();
  EXPECT_EQ(alone.find(" : "), std::string::npos);

  routes.push_back(RouteTotals{1400, 1530});
  std::string withOne = Listing();
  // Label and padding make 42 characters in both lines: 13 + 29 here, 19 + 23 for the alternative.
  // The colon is then the 44th character, which is 44 places after the preceding line feed.
  size_t main = withOne.find("Asil Guzergah" + std::string(29, ' ') + " : 2:12, 148.2 kilometer\r\n");
  size_t other = withOne.find("Diger Guzergah    1" + std::string(23, ' ') + " : 2:20, 153.0 kilometer\r\n");
  EXPECT_NE(main, std::string::npos) << withOne;
  EXPECT_NE(other, std::string::npos) << withOne;
  // Both kinds of line put the colon in column 44.
  EXPECT_EQ(withOne[withOne.rfind('\n', main) + 44], ':');
  EXPECT_EQ(withOne[withOne.rfind('\n', other) + 44], ':');
  EXPECT_EQ(withOne.find("Diger Guzergah    2"), std::string::npos);
}

TEST_F(ListingTest, CumulativeTableListsAsLegsAndIsLeftCumulative) {
  ThreeStopRoute();
  std::string legs = Listing();
  ToggleCumulative(table);
  // Without this check a toggle that did nothing would let the comparison of the two listings pass
  // for no reason.
  ASSERT_EQ(table.stops[1].time, 723);  // totals from the start
  StopTable before = table;
  std::string fromCumulative = Listing();
  EXPECT_EQ(fromCumulative, legs);
  EXPECT_EQ(table.cumulative, 1);
  // The whole record is compared, so a listing that switched the table to legs and did not restore
  // it exactly would fail.
  EXPECT_EQ(std::memcmp(&before, &table, sizeof before), 0);
}

TEST_F(ListingTest, LongNamesAreCutToTheirColumns) {
  AddStop("Abcdefghijklmnopqrstuvwxyz0123", "E80;D100(TEM)", 10, 10);
  AddStop("B", "", 0, 0);
  std::string text = Listing();
  // 27 bytes of the name padded to 28, 12 of the road padded to 13.
  EXPECT_NE(text.find("\r\nAbcdefghijklmnopqrstuvwxyz0 E80;D100(TEM "), std::string::npos) << text;
}

TEST_F(ListingTest, EveryLineEndsWithCarriageReturnAndTheListingWithAFormFeed) {
  ThreeStopRoute();
  std::string text = Listing();
  // back() on an empty string is undefined, so the test has to end here if nothing was written.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\f');
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << i;
    }
  }
}

}  // namespace
