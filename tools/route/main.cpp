// tarvik-route: answers one route query on a data directory from the command line.
//
//   tarvik-route [options] [DATADIR] FROM TO
//
// (without DATADIR the data set is the one the planner uses without one: DefaultDataDirectory)
// runs the same search and route description as the program and prints the listing that the
// result screen's F8 writes to "route.txt" (the same code writes both). FROM and TO are place names
// in UTF-8, converted as the keyboard converts typed text (ISO 8859-1, Turkish letters outside it
// transliterated); the listing is printed with its names in UTF-8, or with --raw byte for byte as
// the listing file holds them.
//
//   --long          minor places too (the long description, F3)
//   --miles         distances in miles (the /D switch)
//   --roads         road changes instead of places (the /R switch)
//   --alternatives  the alternatives that F4 would find, accepted by the same test, as further
//                   listings (the main route's listing then ends with the summary of all of them)
//   --nodes         FROM and TO are node numbers
//   --links         instead of the listing: a line with the two places' names separated by a tab,
//                   a line per link of the route (link number, target node, class, length), and
//                   the route's minutes and its distance in tenths of a kilometre; with
//                   --alternatives each alternative follows the same way after an empty line
//   --raw           names as the data holds them (ISO 8859-1), no conversion
//
// Exit status: 0 with a route; 1 when a place is unknown or the destination cannot be reached (the
// message on standard error); 2 for a usage error; 3 when the data cannot be read. A query tool
// never writes into the data directory: the routing parameters are not written back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "names/name_index.h"
#include "network/alternatives.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/keyboard.h"
#include "platform/table_alloc.h"
#include "platform/text_encoding.h"
#include "presentation/result_screen.h"
#include "presentation/route_listing.h"
#include "presentation/stop_table.h"
#include "screen/messages.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"
#include "names/route_data.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

constexpr int EXIT_ROUTE = 0;
constexpr int EXIT_NO_ROUTE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_DATA = 3;

const char* const USAGE =
    "usage: tarvik-route [--long] [--miles] [--roads] [--alternatives] [--nodes] [--links] [--raw]\n"
    "                    [DATADIR] FROM TO\n"
    "  prints the route listing from FROM to TO (place names, or node numbers with --nodes);\n"
    "  --links prints the names, the route's links (link, target, class, length) and its totals.\n";

// Everything the command line says.
struct RouteOptions {
  bool longDescription = false;
  bool miles = false;
  bool roads = false;
  bool alternatives = false;
  bool nodes = false;   // FROM and TO are node numbers
  bool links = false;   // the links form instead of the listing
  bool raw = false;     // no conversion of the names to UTF-8
  std::string dataDirectory;
  std::string from;
  std::string to;
};

struct Flag {
  const char* name;
  bool RouteOptions::*field;
};

const Flag FLAGS[] = {
    {"--long", &RouteOptions::longDescription}, {"--miles", &RouteOptions::miles},
    {"--roads", &RouteOptions::roads},          {"--alternatives", &RouteOptions::alternatives},
    {"--nodes", &RouteOptions::nodes},          {"--links", &RouteOptions::links},
    {"--raw", &RouteOptions::raw},
};

// Fills options from the arguments; false (with the reason in *error) for a usage error.
bool ParseArguments(int argc, char** argv, RouteOptions* options, std::string* error) {
  std::string positional[3];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '-' && arg[1] == '-') {
      const Flag* flag = nullptr;
      for (const Flag& f : FLAGS) {
        if (std::strcmp(arg, f.name) == 0) flag = &f;
      }
      if (flag == nullptr) {
        *error = std::string("unknown option ") + arg;
        return false;
      }
      options->*(flag->field) = true;
    } else if (count < 3) {
      positional[count++] = arg;
    } else {
      *error = "too many arguments";
      return false;
    }
  }
  if (count < 2) {
    *error = "FROM and TO are needed";
    return false;
  }
  // Without DATADIR: the data set the planner would use (data_directory.h).
  options->dataDirectory = count == 3 ? positional[0] : DefaultDataDirectory();
  options->from = positional[count - 2];
  options->to = positional[count - 1];
  return true;
}

// A node number: decimal digits only, at most 65534 (65535 stands for no node).
bool ParseNode(const std::string& text, NodeIndex* node) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value >= NONODE) return false;
  *node = static_cast<NodeIndex>(value);
  return true;
}

// UTF-8 text to the ISO 8859-1 bytes the keyboard would have typed; false when a character cannot
// be typed or the text is not UTF-8.
bool TypedText(const std::string& utf8, std::string* typed) {
  typed->clear();
  std::vector<uint32_t> codepoints;
  if (!DecodeUtf8(utf8, &codepoints)) return false;
  for (uint32_t codepoint : codepoints) {
    const int code = TypedCharacterCode(codepoint);
    if (code < 0x20 || code > 0xFF) return false;
    typed->push_back(static_cast<char>(code));
  }
  return true;
}

// ISO 8859-1 bytes as UTF-8 (or unchanged with raw).
std::string Shown(const std::string& latin1, bool raw) { return raw ? latin1 : Latin1ToUtf8(latin1); }

void Release() {
  BoundAlternatives().Clear();
  LoadNetwork(BoundNetwork(), 0);
}

// The place of a typed name, or NONODE with the message on standard error.
NodeIndex FindPlace(const std::string& utf8) {
  std::string typed;
  NodeIndex node = NONODE;
  if (TypedText(utf8, &typed)) node = BoundNames().FindPlaceNode(typed.c_str());
  if (node == NONODE) std::fprintf(stderr, "tarvik-route: unknown place '%s'\n", utf8.c_str());
  return node;
}

std::string PlaceName(NodeIndex node) {
  const char* name = BoundNames().PlaceNameOfNode(node);
  return name != nullptr ? name : "";
}

int RunQuery(const RouteOptions& options) {
  NodeIndex start = NONODE;
  NodeIndex dest = NONODE;
  if (options.nodes && (!ParseNode(options.from, &start) || !ParseNode(options.to, &dest))) {
    std::fprintf(stderr, "tarvik-route: a node is a number 0..65534\n%s", USAGE);
    return EXIT_USAGE;
  }
  SetDataDirectory(options.dataDirectory.c_str());
  // The query's route data; a query tool never writes the routing parameters back.
  RouteData data;
  RouteDataBinding binding(data);
  data.network.paramsWriteBack = false;
  if (!LoadNetwork(BoundNetwork(), NET_LINKS | NET_ROUTING | NET_NODES)) {
    std::fprintf(stderr, MESSAGES[MSG_NO_NETWORK], DataDirectory());
    std::fprintf(stderr, "\ntarvik-route: %s\n",
                 DescribeDataFault(BoundNetwork().loadFault, BoundNetwork().Directory()).c_str());
    Release();
    return EXIT_NO_DATA;
  }
  // The names: needed to find places by name; a network without them still answers by node.
  bool haveNames = LoadNetwork(BoundNetwork(), NET_ALL_PARTS).has_value();
  if (!haveNames && !options.nodes) {
    std::fprintf(stderr, MESSAGES[MSG_NO_NETWORK], DataDirectory());
    std::fprintf(stderr, "\ntarvik-route: %s\n",
                 DescribeDataFault(BoundNetwork().loadFault, BoundNetwork().Directory()).c_str());
    Release();
    return EXIT_NO_DATA;
  }
  if (options.nodes) {
    const unsigned long count = BoundNetwork().NodeCount();
    if (start >= count || dest >= count) {
      std::fprintf(stderr, "tarvik-route: node %u is not in the network (it has %lu nodes)\n",
                   start >= count ? start : dest, count);
      Release();
      return EXIT_NO_ROUTE;
    }
  } else {
    start = FindPlace(options.from);
    dest = start == NONODE ? NONODE : FindPlace(options.to);
    if (start == NONODE || dest == NONODE) {
      Release();
      return EXIT_NO_ROUTE;
    }
  }

  Ui().options.distanceFactor = options.miles ? MILES_FACTOR : 1.0f;
  Ui().options.roadChangesOnly = options.roads;

  RouteResult result;
  std::memset(&result, 0, sizeof result);
  result.start = start;
  result.destination = dest;
  result.slotLimit = ROUTE_SLOT_COUNT;
  uint32_t minutes = 0;
  uint16_t distance = 0;
  if (start == dest) {
    // The route from a place to itself has no links.
    result.slots[0].links = static_cast<LinkIndex*>(TableAlloc(sizeof(LinkIndex)));
    if (result.slots[0].links == nullptr) {
      Release();
      return EXIT_NO_DATA;
    }
    result.slots[0].links[0] = NOROAD;
  } else {
    result.slots[0].links = ComputeReportedRoute(data, start, dest);  // says why there is none on standard error
    if (result.slots[0].links == nullptr) {
      Release();
      return EXIT_NO_ROUTE;
    }
    BoundSearch().RouteTotals(start, &minutes, &distance);
  }
  result.slots[0].time = static_cast<uint16_t>(minutes * 10);
  result.slots[0].distance = distance;

  // The routes the result screen would offer, one F4 after the other.
  int found = 1;
  if (options.alternatives && start != dest) {
    for (int n = 1; n < ROUTE_SLOT_COUNT; ++n) {
      FindAlternative(&result, n);
      if (result.slots[n].links == nullptr) break;
      found = n + 1;
    }
  }

  std::string out;
  if (options.links) {
    // Each further route follows after an empty line, with its own totals.
    out = Shown(PlaceName(start) + "\t" + PlaceName(dest), options.raw) + "\n";
    for (int k = 0; k < found; ++k) {
      if (k > 0) out += "\n";
      const LinkIndex* route = result.slots[k].links;
      for (size_t i = 0; route[i] != NOROAD; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%lu %u %u %u\n", static_cast<unsigned long>(route[i]),
                      BoundNetwork().LinkTarget(route[i]), BoundNetwork().LinkClass(route[i]), BoundNetwork().LinkLength(route[i]));
        out += line;
      }
      uint32_t shownMinutes = k == 0 ? minutes : result.slots[k].time / 10u;
      uint16_t shownDistance = k == 0 ? distance : result.slots[k].distance;
      out += std::to_string(shownMinutes) + " " + std::to_string(shownDistance) + "\n";
    }
  } else {
    std::string listing;
    StopTable table{};  // the tool's own: it shows no result screen
    for (int k = 0; k < found; ++k) {
      table.cumulative = 0;
      uint16_t count = BuildStops(table, start, dest, result.slots[k].links, options.longDescription);
      WriteRouteListing(StringSink(&listing), &result, k, &table, count);
    }
    out = Shown(listing, options.raw);
  }

  FreeRoute(result.slots[0].links);
  for (int k = 1; k < ROUTE_SLOT_COUNT; ++k) TableFree(result.slots[k].links);
  Release();
  bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  return written && std::fflush(stdout) == 0 ? EXIT_ROUTE : EXIT_NO_DATA;
}

}  // namespace

int main(int argc, char** argv) {
  RouteOptions options;
  std::string error;
  if (!ParseArguments(argc, argv, &options, &error)) {
    std::fprintf(stderr, "tarvik-route: %s\n%s", error.c_str(), USAGE);
    return EXIT_USAGE;
  }
  return RunQuery(options);
}
