// A sidecar whose projection cannot hold the network (numbers that are not finite or sizes that are
// none, or a grid that puts the network's corners off the earth) is a damaged sidecar: every program
// that reads coordinates refuses it, naming the file, instead of writing null or impossible
// coordinates with exit status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "dataset/route_data.h"
#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "tests/support/data_set_copy.h"
#include "tests/support/program_run.h"

namespace tarvik::test {
namespace {

using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

std::string CopyOfTheDataSet(const std::string& to) { return CopyDataSet(DATA, to); }

struct Impossible {
  const char* field;
  double value;
};
// A scale that overflows, an earth of no size, an origin off the earth, and a mean latitude the file
// allows that stretches the network's longitudes to 354 degrees.
const Impossible IMPOSSIBLE[] = {
    {"unitsPerKm", 1e308}, {"earthRadiusKm", 1e-300}, {"originLon", 1e300}, {"meanLat", 88.99}};

TEST(SidecarProjection, AProjectionThatPutsTheNetworkOffTheEarthIsRefusedByEveryReader) {
  const ScratchDir scratch("tarvik-projection");
  const std::string dir = CopyOfTheDataSet(scratch.str());
  const json original = json::parse(ReadWhole(dir + "/dataset.json"));
  for (const Impossible& bad : IMPOSSIBLE) {
    SCOPED_TRACE(std::string(bad.field) + " " + std::to_string(bad.value));
    json sidecar = original;
    sidecar["projection"][bad.field] = bad.value;
    std::ofstream(dir + "/dataset.json", std::ios::binary) << sidecar.dump();
    for (const char* format : {"--format=json", "--format=geojson", "--format=gpx", "--format=text"}) {
      const ProgramRun run = RunProgram("tarvik-route", {format, dir, "Ankara", "Konya"});
      EXPECT_EQ(run.status, 3) << format << "\n" << run.out.substr(0, 300);
      EXPECT_NE(run.err.find("dataset.json"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("projection"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
    // The server and the web page load through the shared route data.
    RouteDataFailure failure;
    EXPECT_EQ(LoadRouteData(dir, NET_ALL_PARTS, &failure), nullptr);
    EXPECT_EQ(failure.fault.file, DATASET_SIDECAR_FILE);
    EXPECT_TRUE(failure.sidecar);
  }
}

}  // namespace
}  // namespace tarvik::test
