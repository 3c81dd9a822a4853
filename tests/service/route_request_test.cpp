// The request model's refusals are the service's, for every front end: each names its fault, and
// its reason names no front end's options (the route tool words them with its own); the option
// words are taken in any case.
#include <gtest/gtest.h>

#include "service/route_request.h"

namespace tarvik {
namespace {

TEST(RouteRequest, RefusalsNameTheirFaultInNoFrontEndsWords) {
  auto with = [](auto change) {
    RouteRequest r;
    r.places = {"Ankara", "Konya"};
    change(r);
    return r;
  };
  struct Case {
    RouteRequest request;
    RequestFault fault;
  } cases[] = {
      {with([](RouteRequest& r) { r.links = r.matrix = true; }), RequestFault::LinksWithOtherOutput},
      {with([](RouteRequest& r) { r.links = true, r.format = OutputFormat::Json; }),
       RequestFault::LinksWithOtherOutput},
      {with([](RouteRequest& r) { r.matrix = true, r.format = OutputFormat::Gpx; }), RequestFault::MatrixFormat},
      {with([](RouteRequest& r) { r.matrix = r.alternatives = true; }), RequestFault::MatrixWithRouteOptions},
      {with([](RouteRequest& r) { r.matrix = true, r.places = {"Ankara"}; }), RequestFault::TooFewMatrixPlaces},
      {with([](RouteRequest& r) { r.places = {"Ankara"}; }), RequestFault::NoStartOrDestination},
      {with([](RouteRequest& r) {
         r.alternatives = true, r.places = {"A", "B", "C"};
       }),
       RequestFault::AlternativesWithVias},
  };
  for (const Case& c : cases) {
    const std::optional<RequestProblem> problem = c.request.Validate();
    ASSERT_TRUE(problem.has_value());
    SCOPED_TRACE(problem->reason);
    EXPECT_EQ(problem->fault, c.fault);
    EXPECT_EQ(problem->reason.find("--"), std::string::npos);
    EXPECT_EQ(problem->reason.find("FROM"), std::string::npos);
  }
  // The matrix is CSV or JSON, the text form being its CSV.
  for (OutputFormat f : {OutputFormat::Text, OutputFormat::Csv, OutputFormat::Json})
    EXPECT_FALSE(with([f](RouteRequest& r) { r.matrix = true, r.format = f; }).Validate().has_value());
}

TEST(RouteRequest, OptionWordsInAnyCase) {
  EXPECT_EQ(ParseOutputFormat("GeoJSON"), OutputFormat::GeoJson);
  EXPECT_EQ(ParseOutputFormat("CSV"), OutputFormat::Csv);
  EXPECT_EQ(ParseOutputFormat("xml"), std::nullopt);
  EXPECT_EQ(ParseRouteType("Distance"), RouteType::ByDistance);
  std::vector<std::string> names;
  std::string bad;
  EXPECT_EQ(AvoidMask({"Ferry,MOTORWAY"}, &names, &bad), AvoidMask({"ferry,motorway"}, &names, &bad));
  EXPECT_EQ(names.front(), "ferry");
  EXPECT_EQ(AvoidMask({"Toll"}, &names, &bad), std::nullopt);
  EXPECT_EQ(bad, "Toll");  // as given
}

}  // namespace
}  // namespace tarvik
