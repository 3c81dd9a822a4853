// Writes the key script of the soak run: tarvik-soakkeys DATADIR ROUTES [SEED]
// Each turn types a start and a destination (two different places of the data set between which a
// route exists, picked at random), looks at the result with some of F4 (alternative), F3 (long or
// short description), F5 (legs or totals) and F8 (listing to "route.txt"), and closes it with Esc.
// The script ends with the quit prompt. Names are written as UTF-8, as typed text is.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "screen/report.h"
#include "dataset/route_workspace.h"
#include "presentation/route_query.h"

using namespace tarvik;

namespace {

std::string Utf8(const char* latin1) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(latin1); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

// Key-script text for a name: '{' is written doubled.
std::string Typed(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '{' ? std::string("{{") : std::string(1, c);
  return out;
}

void Quiet(Severity, const char*) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tarvik-soakkeys DATADIR ROUTES [SEED]\n");
    return 2;
  }
  RouteWorkspace data(argv[1]);
  data.network.paramsWriteBack = false;
  if (!LoadNetwork(data.network, NET_ALL_PARTS)) {
    std::fprintf(stderr, "tarvik-soakkeys: cannot read the data in %s\n", argv[1]);
    return 3;
  }
  SetAlertHandler(Quiet);
  const long routes = std::atol(argv[2]);
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1u);
  const int32_t count = data.names.PlaceNameCount();
  std::uniform_int_distribution<int32_t> pick(0, count - 1);
  std::string script;
  for (long i = 0; i < routes;) {
    const char* a = data.names.PlaceNameAt(pick(random));
    if (!a) continue;
    const std::string from = a;
    const char* b = data.names.PlaceNameAt(pick(random));
    if (!b) continue;
    const std::string to = b;
    // Only pairs the program will route: two different nodes, one reachable from the other.
    const NodeIndex s = data.names.FindPlaceNode(from.c_str()), d = data.names.FindPlaceNode(to.c_str());
    if (s == NONODE || d == NONODE || s == d) continue;
    RouteLinks route = ComputeReportedRoute(data, s, d);
    if (!route) continue;
    FreeRoute(route);
    script += Typed(Utf8(from.c_str())) + "{Enter}" + Typed(Utf8(to.c_str())) + "{Enter}";
    // An alternative that is refused shows a message that waits for a key: F9, which the result
    // screen ignores, answers it either way.
    if (i % 3 == 0) script += "{F4}{F9}";
    if (i % 5 == 0) script += "{F3}";
    if (i % 7 == 0) script += "{F5}{Down}{PgDn}";
    if (i % 4 == 1) script += "{F4}{F9}{F4}{F9}";
    if (i % 97 == 0) script += "{F8}{Enter}";
    script += "{Esc}\n";
    ++i;
  }
  script += "{Esc}y";
  std::fwrite(script.data(), 1, script.size(), stdout);
  LoadNetwork(data.network, 0);
  return 0;
}
