// One loaded RouteData shared by eight threads, each with its own RouteSession, answering a
// thousand mixed queries each (routes by every route type, via points, avoided classes,
// alternatives, matrix rows, place names): every answer must be the one the same query gets alone
// in a fresh session, and the shared data must be left exactly as loaded. Run under
// ThreadSanitizer by `make test-tsan`.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "network/part_loader.h"
#include "service/place_resolver.h"
#include "service/route_matrix.h"
#include "service/route_request.h"
#include "service/route_service.h"
#include "tests/support/scratch_dir.h"
#include "tools/writers/name_table_writer.h"
#include "tools/writers/network_writer.h"

namespace {

using namespace tarvik;

constexpr int SIDE = 18;  // an 18 x 18 grid of places
constexpr int THREADS = 8;
constexpr int QUERIES_PER_THREAD = 1000;

// A grid with roads of every class along its rows and columns, a few one-way, each place named
// (some minor, some stations of the brand), each road named.
class SharedDataSet {
 public:
  SharedDataSet() {
    NetworkBuilder b;
    for (int y = 0; y < SIDE; ++y)
      for (int x = 0; x < SIDE; ++x)
        b.AddNode(static_cast<uint16_t>(500 + 300 * x), static_cast<uint16_t>(400 + 280 * y));
    uint32_t k = 0;
    auto road = [&](int a, int c) {
      b.AddRoad(static_cast<uint32_t>(a), static_cast<uint32_t>(c), static_cast<uint16_t>((k * 7) % 16),
                static_cast<uint16_t>(20 + (k * 37) % 260), k % 23 == 5);
      ++k;
    };
    for (int y = 0; y < SIDE; ++y)
      for (int x = 0; x + 1 < SIDE; ++x) road(y * SIDE + x, y * SIDE + x + 1);
    for (int y = 0; y + 1 < SIDE; ++y)
      for (int x = 0; x < SIDE; ++x) road(y * SIDE + x, (y + 1) * SIDE + x);
    std::string error;
    EXPECT_EQ(b.Write(dir.str().c_str(), &error), 0) << error;
    std::vector<PlaceNameInput> places;
    for (int n = 0; n < SIDE * SIDE; ++n) {
      std::string name = "Yer" + std::to_string(n);
      if (n % 11 == 3) name = "+" + name;
      if (n % 17 == 8) name = "Orvel " + name;
      places.push_back({name, {b.FileNode(static_cast<uint32_t>(n))}});
      names.push_back(name);
      nodes.push_back(b.FileNode(static_cast<uint32_t>(n)));
    }
    NameTableWriterOptions options;
    options.blockSize = 64;
    EXPECT_TRUE(WritePlaceNameFiles(dir.str().c_str(), places, SIDE * SIDE, options, &error)) << error;
    // Forty designations, each on many roads, so that the stops show road changes.
    std::map<std::string, std::vector<LinkIndex>> linksOf;
    for (uint32_t r = 0; r < b.RoadCount(); ++r) {
      std::vector<LinkIndex>& links = linksOf["D" + std::to_string(100 + r % 40) + ";E" + std::to_string(r % 7)];
      links.push_back(b.ForwardLink(r));
      links.push_back(b.BackwardLink(r));
    }
    std::vector<RoadNameInput> roads;
    for (const auto& [name, links] : linksOf) roads.push_back({name, links});
    EXPECT_TRUE(WriteRoadNameFiles(dir.str().c_str(), roads, static_cast<uint32_t>(2 * b.RoadCount()), options, &error))
        << error;
    RouteDataFailure failure;
    data = LoadRouteData(dir.str(), NET_ALL_PARTS, &failure);
    EXPECT_TRUE(data) << failure.fault.file << " " << failure.fault.reason;
  }

  ScratchDir dir{"tarvik_concurrent"};
  std::vector<std::string> names;
  std::vector<NodeIndex> nodes;
  std::unique_ptr<RouteData> data;
};

// Query i of the mix, as a request and the places it is planned through.
struct Query {
  RouteRequest request;
  std::vector<NodeIndex> places;
  std::string placeName;  // kind 4: a name to resolve
};

Query MakeQuery(const SharedDataSet& set, uint32_t i) {
  uint32_t state = i * 2654435761u + 12345u;
  auto next = [&](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const uint32_t n = static_cast<uint32_t>(set.nodes.size());
  Query q;
  const uint32_t kind = next(5);
  const uint32_t type = next(4);
  if (type > 0) q.request.type = static_cast<RouteType>(type - 1);
  static const uint16_t MASKS[] = {0, 1u << 8, 0x7E00, (1u << 6) | (1u << 14), (1u << 4) | (1u << 5), 1u << 15};
  q.request.avoidMask = next(3) == 0 ? MASKS[next(6)] : 0;
  q.request.longDescription = next(2) == 1;
  q.request.roadsOnly = next(5) == 0;
  q.request.format = OutputFormat::Dos;
  switch (kind) {
    case 0:  // a route
      q.places = {set.nodes[next(n)], set.nodes[next(n)]};
      break;
    case 1:  // via points
      q.places = {set.nodes[next(n)], set.nodes[next(n)], set.nodes[next(n)]};
      break;
    case 2:  // alternatives
      q.request.alternatives = true;
      q.places = {set.nodes[next(n)], set.nodes[next(n)]};
      break;
    case 3:  // a matrix row block
      q.request.matrix = true;
      for (int k = 0; k < 4; ++k) q.places.push_back(set.nodes[next(n)]);
      break;
    default:  // a place by name, then a route from it
      q.placeName = set.names[next(n)];
      q.places = {set.nodes[next(n)]};
      break;
  }
  return q;
}

// Everything an answer holds, as text: the plan's status and message, each route's links and
// totals, and the listing (or the matrix) as written.
std::string Answer(const RouteData& data, RouteSession& session, const Query& query) {
  std::string out;
  std::vector<NodeIndex> places = query.places;
  if (!query.placeName.empty()) {
    PlaceBook book(data, nullptr);
    std::string typed = query.placeName[0] == '+' ? query.placeName.substr(1) : query.placeName;
    const PlaceAnswer found = book.Resolve(typed, false);
    out += "place " + std::to_string(static_cast<int>(found.status)) + " " + std::to_string(found.node) + "\n";
    for (const std::string& line : found.messages) out += line + "\n";
    if (found.status != PlaceStatus::Found) return out;
    places.insert(places.begin(), found.node);
  }
  if (query.request.matrix) {
    PrepareSession(session, query.request);
    std::vector<std::vector<MatrixCell>> cells;
    if (!PlanMatrix(session, places, &cells)) return out + "no memory\n";
    return out + WriteMatrix(data, query.request, places, cells);
  }
  const RouteAnswer answer = PlanRequest(data, session, query.request, places);
  out +=
      std::to_string(static_cast<int>(answer.plan.status)) + " " + answer.plan.message + " " + answer.routeType + "\n";
  for (const PlannedRoute& route : answer.plan.routes) {
    for (LinkIndex l : route.Links()) out += std::to_string(l) + " ";
    out += "| " + std::to_string(route.minutes) + " " + std::to_string(route.distance) + "\n";
  }
  if (answer.plan.status != PlanStatus::Found) return out;
  std::string written;
  if (std::optional<std::string> why = WriteRouteAnswer(data, answer, query.request, &written)) return out + *why;
  return out + written;
}

std::vector<uint16_t> LinkWords(const RoadNetwork& network) {
  std::vector<uint16_t> words;
  for (uint32_t l = 0; l < network.LinkCount(); ++l) words.push_back(network.links[l].attributes);
  return words;
}

TEST(ConcurrentPlans, EightThreadsAnswerAsEachQueryAlone) {
  SharedDataSet set;
  ASSERT_TRUE(set.data);
  const RouteData& data = *set.data;
  const uint32_t total = THREADS * QUERIES_PER_THREAD;
  std::vector<Query> queries;
  for (uint32_t i = 0; i < total; ++i) queries.push_back(MakeQuery(set, i));

  // Each query alone: a fresh session every time.
  std::vector<std::string> alone(total);
  for (uint32_t i = 0; i < total; ++i) {
    RouteSession session(data);
    alone[i] = Answer(data, session, queries[i]);
  }
  const uint32_t version = data.network.Version();
  const std::vector<uint16_t> words = LinkWords(data.network);

  // The same queries from eight threads at once, each thread one session for all of its queries
  // (so a kept tree, a changed route type or avoided classes carry over from one query to the next).
  std::vector<std::string> shared(total);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      RouteSession session(data);
      for (uint32_t k = 0; k < QUERIES_PER_THREAD; ++k) {
        const uint32_t i = static_cast<uint32_t>(t) + THREADS * k;  // the threads interleave the list
        shared[i] = Answer(data, session, queries[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  uint32_t found = 0, differing = 0;
  for (uint32_t i = 0; i < total; ++i) {
    found += alone[i].find("| ") != std::string::npos;
    if (shared[i] != alone[i] && ++differing <= 3)
      ADD_FAILURE() << "query " << i << " alone:\n" << alone[i] << "\nshared:\n" << shared[i];
  }
  EXPECT_EQ(differing, 0u);
  // The mix found routes (a test of nothing but failures would prove nothing).
  EXPECT_GT(found, total / 2);
  EXPECT_EQ(data.network.Version(), version) << "a query changed the shared network";
  EXPECT_EQ(LinkWords(data.network), words) << "a query changed the shared links";
}

// Two data sets served at once (a service swapping in a new one while the old one still answers):
// threads of each plan over their own data set, and every answer is the one it gets alone.
TEST(ConcurrentPlans, TwoDataSetsAnswerAtOnce) {
  SharedDataSet first, second;
  ASSERT_TRUE(first.data && second.data);
  const SharedDataSet* sets[2] = {&first, &second};
  constexpr uint32_t PER_THREAD = 150;
  std::vector<Query> queries[2];
  std::vector<std::string> alone[2], shared[2];
  for (int d = 0; d < 2; ++d) {
    for (uint32_t i = 0; i < THREADS / 2 * PER_THREAD; ++i) queries[d].push_back(MakeQuery(*sets[d], i * 7 + d));
    for (const Query& q : queries[d]) {
      RouteSession session(*sets[d]->data);
      alone[d].push_back(Answer(*sets[d]->data, session, q));
    }
    shared[d].resize(queries[d].size());
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      const int d = t % 2;
      const RouteData& data = *sets[d]->data;
      RouteSession session(data);
      for (uint32_t k = 0; k < PER_THREAD; ++k) {
        const uint32_t i = static_cast<uint32_t>(t / 2) + THREADS / 2 * k;
        shared[d][i] = Answer(data, session, queries[d][i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int d = 0; d < 2; ++d)
    for (size_t i = 0; i < alone[d].size(); ++i)
      EXPECT_EQ(shared[d][i], alone[d][i]) << "data set " << d << " query " << i;
}

}  // namespace
