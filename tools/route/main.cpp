// tarvik-route: answers one route query on a data directory from the command line.
//
//   tarvik-route --nodes DATADIR A B
//
// loads the network, computes the route from node A to node B and prints one line per link of the
// route (link number, target node, class, length), then the route's minutes and its distance in
// tenths of a kilometre. Exit status: 0 with a route, 1 when there is none or a node is out of
// range, 2 for a usage error, 3 when the data cannot be read. A query tool never writes into the
// data directory: the routing parameters are not written back.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/messages.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"

namespace {

constexpr int EXIT_ROUTE = 0;
constexpr int EXIT_NO_ROUTE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_DATA = 3;

const char* const USAGE =
    "usage: tarvik-route --nodes DATADIR A B\n"
    "  A, B: node numbers; prints each link of the route from A to B (link, target, class,\n"
    "  length), then the route's minutes and its distance in tenths of a kilometre.\n";

// Everything the command line says. The by-name form and the listing options add their fields
// and cases in ParseArguments.
struct RouteOptions {
  bool nodes = false;          // FROM and TO are node numbers
  std::string dataDirectory;
  std::string from;
  std::string to;
};

// Fills options from the arguments; false (with the reason in *error) for a usage error.
bool ParseArguments(int argc, char** argv, RouteOptions* options, std::string* error) {
  std::string positional[3];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--nodes") == 0) {
      options->nodes = true;
    } else if (arg[0] == '-' && arg[1] == '-') {
      *error = std::string("unknown option ") + arg;
      return false;
    } else if (count < 3) {
      positional[count++] = arg;
    } else {
      *error = "too many arguments";
      return false;
    }
  }
  if (!options->nodes) {
    *error = "only the --nodes form is available";
    return false;
  }
  if (count != 3) {
    *error = "DATADIR, A and B are needed";
    return false;
  }
  options->dataDirectory = positional[0];
  options->from = positional[1];
  options->to = positional[2];
  return true;
}

// A node number: decimal digits only, at most 65535 (NONODE stands for no node).
bool ParseNode(const std::string& text, unsigned long* node) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *node = std::strtoul(text.c_str(), nullptr, 10);
  return *node < NONODE;
}

int RunNodeQuery(const RouteOptions& options) {
  unsigned long from = 0, to = 0;
  if (!ParseNode(options.from, &from) || !ParseNode(options.to, &to)) {
    std::fprintf(stderr, "tarvik-route: a node is a number 0..65534\n%s", USAGE);
    return EXIT_USAGE;
  }
  SetDataDirectory(options.dataDirectory.c_str());
  if (LoadNetwork(NET_LINKS | NET_ROUTING | NET_NODES) == -1) {
    std::fprintf(stderr, MESSAGES[MSG_NO_NETWORK], DataDirectory());
    std::fputc('\n', stderr);
    LoadNetwork(0);
    return EXIT_NO_DATA;
  }
  const unsigned long count = roadNetwork.nodeCount;
  if (from >= count || to >= count) {
    std::fprintf(stderr, "tarvik-route: node %lu is not in the network (it has %lu nodes)\n",
                 from >= count ? from : to, count);
    LoadNetwork(0);
    return EXIT_NO_ROUTE;
  }
  NodeIndex start = static_cast<NodeIndex>(from), dest = static_cast<NodeIndex>(to);
  if (start == dest) {
    // The route from a node to itself has no links.
    std::printf("0 0\n");
    LoadNetwork(0);
    return EXIT_ROUTE;
  }
  RouteLinks route = ComputeRoute(start, dest);  // reports why there is none on standard error
  if (!route) {
    LoadNetwork(0);
    return EXIT_NO_ROUTE;
  }
  for (size_t i = 0; route[i] != NOROAD; ++i)
    std::printf("%lu %u %u %u\n", static_cast<unsigned long>(route[i]), LinkTarget(route[i]), LinkClass(route[i]),
                LinkLength(route[i]));
  uint32_t minutes = 0;
  uint16_t distance = 0;
  RouteTotals(start, &minutes, &distance);
  std::printf("%lu %u\n", static_cast<unsigned long>(minutes), distance);
  FreeRoute(route);
  LoadNetwork(0);
  return std::fflush(stdout) == 0 ? EXIT_ROUTE : EXIT_NO_DATA;
}

}  // namespace

int main(int argc, char** argv) {
  RouteOptions options;
  std::string error;
  if (!ParseArguments(argc, argv, &options, &error)) {
    std::fprintf(stderr, "tarvik-route: %s\n%s", error.c_str(), USAGE);
    return EXIT_USAGE;
  }
  paramsWriteBack = false;
  return RunNodeQuery(options);
}
