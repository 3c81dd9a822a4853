#include "tools/mkdata/osm_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <strings.h>
#include <unordered_map>

#include "names/name_fold.h"
#include "tools/mkdata/map_compiler.h"
#include "tools/mkdata/nearest_index.h"
#include "tools/mkdata/osm_reader.h"
#include "tools/mkdata/parallel_for.h"
#include "tools/mkdata/road_generalisation.h"

using namespace tarvik;

namespace tarvik {
namespace {

const char* const CLASS_KIND[16] = {"connector",
                                    "main state road",
                                    "state road",
                                    "provincial road",
                                    "minor road",
                                    "local road",
                                    "track",
                                    "urban road",
                                    "motorway",
                                    "main road, unpaved",
                                    "state road, unpaved",
                                    "provincial, unpaved",
                                    "minor, unpaved",
                                    "local, unpaved",
                                    "track, unpaved",
                                    "ferry"};

std::string Latin1(const std::string& utf8) { return Utf8ToLatin1(utf8).value_or(std::string()); }

// Whether p lies inside the area whose outline the lines make (an odd number of crossings of the
// ray from p to the east).
bool Inside(const OsmProvince& area, const LonLat& p) {
  if (p.lon < area.minLon || p.lon > area.maxLon || p.lat < area.minLat || p.lat > area.maxLat) return false;
  bool in = false;
  for (const auto& line : area.lines) {
    for (size_t i = 1; i < line.size(); ++i) {
      const LonLat& a = line[i - 1];
      const LonLat& b = line[i];
      if ((a.lat > p.lat) == (b.lat > p.lat)) continue;
      const double x = a.lon + (p.lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
      if (x > p.lon) in = !in;
    }
  }
  return in;
}

struct Window {
  double minLon, minLat, maxLon, maxLat;
  bool Holds(const LonLat& p) const { return p.lon >= minLon && p.lon <= maxLon && p.lat >= minLat && p.lat <= maxLat; }
};

// The parts of a line inside the window (each segment cut where it crosses the window's edge).
std::vector<std::vector<LonLat>> Clip(const std::vector<LonLat>& line, const Window& w) {
  std::vector<std::vector<LonLat>> out;
  std::vector<LonLat> part;
  auto flush = [&] {
    if (part.size() >= 2) out.push_back(part);
    part.clear();
  };
  for (size_t i = 1; i < line.size(); ++i) {
    const LonLat a = line[i - 1], b = line[i];
    double t0 = 0, t1 = 1;
    const double dx = b.lon - a.lon, dy = b.lat - a.lat;
    bool visible = true;
    auto edge = [&](double p, double q) {
      if (p == 0) {
        if (q < 0) visible = false;
        return;
      }
      const double r = q / p;
      if (p < 0) {
        if (r > t1)
          visible = false;
        else if (r > t0)
          t0 = r;
      } else {
        if (r < t0)
          visible = false;
        else if (r < t1)
          t1 = r;
      }
    };
    edge(-dx, a.lon - w.minLon);
    edge(dx, w.maxLon - a.lon);
    edge(-dy, a.lat - w.minLat);
    edge(dy, w.maxLat - a.lat);
    if (!visible) {
      flush();
      continue;
    }
    const LonLat p{a.lon + t0 * dx, a.lat + t0 * dy}, q{a.lon + t1 * dx, a.lat + t1 * dy};
    if (part.empty()) part.push_back(p);
    part.push_back(q);
    if (t1 < 1) flush();
  }
  flush();
  return out;
}

class Importer {
 public:
  Importer(const OsmSettings& s, const ProfileDefaults& profile, OsmExtract& x, uint32_t budget, Input* input)
      : s_(s), profile_(profile), x_(x), budget_(budget), in_(*input) {}
  bool Run(std::string* report, std::string* error);

 private:
  struct Place {
    size_t source;  // index into x_.places
    std::string name, nameUtf8, province, provinceUtf8;
    int level = 3;
    bool station = false;
  };
  void TakeNamedPoints();
  void TakeCrossings(const GeneralNetwork& net);
  void ChoosePlaces();
  uint32_t PlaceNodes(const GeneralNetwork& net, std::vector<bool>* keep,
                      std::map<std::string, uint32_t>* ownByKind = nullptr) const;
  void Provinces();
  void Emit(const GeneralNetwork& net, const std::vector<bool>& keepPlace);

  const OsmSettings& s_;
  ProfileDefaults profile_;
  OsmExtract& x_;
  uint32_t budget_;
  Input& in_;
  std::vector<Place> places_;
  std::set<std::string> droppedKinds_;  // place kinds left out for the budget
  std::string report_;
};

// Without a place of the settings' kinds (a town's extract) and without places of the GeoJSON input,
// the named points are the places; those
// of one name within 0.3 km of one another (the stops of one station) are one place.
void Importer::TakeNamedPoints() {
  if (!in_.places.empty()) return;  // the GeoJSON input beside the files has the places
  for (const OsmPlace& p : x_.places)
    if (p.brand.empty()) return;
  std::map<std::string, std::vector<LonLat>> taken;
  uint32_t merged = 0, added = 0;
  for (OsmPlace& p : x_.namedPoints) {
    std::vector<LonLat>& at = taken[SearchKey(Latin1(p.name))];
    if (std::any_of(at.begin(), at.end(), [&](const LonLat& q) { return GeodesicKm(p.pos, q) <= 0.3; })) {
      ++merged;
      continue;
    }
    at.push_back(p.pos);
    x_.places.push_back(std::move(p));
    ++added;
  }
  if (added + merged == 0) return;
  char line[256];
  std::snprintf(line, sizeof line,
                "places: none of the place kinds in the files; %u named points taken as places (the settings' "
                "\"osm\" \"namedPoints\"), %u of a name already taken within 0.3 km left out\n",
                added, merged);
  report_ += line;
  x_.namedPoints.clear();
}

// Without any place or named point (an extract of streets alone), the crossings of named streets
// are the places: "Main Street / 2nd Street", the two names in order, each crossing once.
void Importer::TakeCrossings(const GeneralNetwork& net) {
  if (!in_.places.empty()) return;
  for (const OsmPlace& p : x_.places)
    if (p.brand.empty()) return;
  std::vector<std::set<uint32_t>> names(net.nodes.size());
  for (const GeneralEdge& e : net.edges)
    if (e.name != 0) {
      names[e.a].insert(e.name);
      names[e.b].insert(e.name);
    }
  std::set<std::string> taken;
  uint32_t added = 0;
  for (uint32_t n = 0; n < net.nodes.size(); ++n) {
    if (names[n].size() < 2) continue;
    std::vector<std::string> texts;
    for (uint32_t k : names[n]) texts.push_back(x_.roadNamesUtf8[k]);
    std::sort(texts.begin(), texts.end());
    const std::string name = texts[0] + " / " + texts[1];
    if (Latin1(name).empty() || !taken.insert(SearchKey(Latin1(name))).second) continue;
    OsmPlace p;
    p.id = n;
    p.type = 'j';
    p.pos = net.nodes[n];
    p.name = name;
    p.kind = "crossing";
    x_.places.push_back(std::move(p));
    ++added;
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "places: no place or named point in the files; %u crossings of named streets taken as places\n", added);
  report_ += line;
}

void Importer::ChoosePlaces() {
  for (size_t i = 0; i < x_.places.size(); ++i) {
    const OsmPlace& p = x_.places[i];
    Place q;
    q.source = i;
    if (!p.brand.empty()) {
      q.station = true;
      q.level = 3;
      places_.push_back(q);
      continue;
    }
    q.nameUtf8 = p.name;
    q.name = Latin1(p.name);
    if (q.name.empty()) continue;
    const long pop = p.population;
    int level = p.kind == "city" ? 1 : p.kind == "town" ? 2 : 3;
    if (pop >= 5000) level = std::min(level, 2);
    if (pop >= 20000 || p.capital == 6 || p.capital == 5) level = std::min(level, 1);
    if (pop >= 100000 || (p.capital >= 2 && p.capital <= 4)) level = 0;
    q.level = level;
    if ((p.kind == "village" || p.kind == "hamlet") && p.capital == 0 && pop < 2500) {
      q.name = "+" + q.name;
      q.nameUtf8 = "+" + q.nameUtf8;
    }
    places_.push_back(q);
  }
}

// Which places lie near enough to a kept road node, and how many of them will need a node of
// their own (no free road node within the attach distance).
uint32_t Importer::PlaceNodes(const GeneralNetwork& net, std::vector<bool>* keep,
                              std::map<std::string, uint32_t>* ownByKind) const {
  const NearestIndex index(net.nodes, std::max(s_.placeDistanceKm, s_.attachKm));
  keep->assign(places_.size(), false);
  if (ownByKind) ownByKind->clear();
  std::vector<bool> taken(net.nodes.size(), false);
  uint32_t own = 0;
  for (size_t i = 0; i < places_.size(); ++i) {
    const OsmPlace& o = x_.places[places_[i].source];
    if (!places_[i].station && droppedKinds_.count(o.kind)) continue;
    double km = 0;
    const long n = index.Nearest(o.pos, s_.placeDistanceKm, &km);
    if (n < 0) continue;
    (*keep)[i] = true;
    if (km > s_.attachKm || taken[static_cast<size_t>(n)]) {
      ++own;
      if (ownByKind && !places_[i].station) ++(*ownByKind)[o.kind];
    } else {
      taken[static_cast<size_t>(n)] = true;
    }
  }
  return own;
}

// Provinces for the places whose names repeat.
void Importer::Provinces() {
  std::unordered_map<std::string, int> count;
  for (const Place& p : places_)
    if (!p.station) ++count[SearchKey(p.name)];
  for (OsmProvince& area : x_.provinces)
    for (auto& line : area.lines) line = SimplifyLine(line, 0.2);
  std::vector<LonLat> towns;
  std::vector<std::string> townNames;
  for (const Place& p : places_) {
    const OsmPlace& o = x_.places[p.source];
    if (!p.station && (o.kind == "city" || o.kind == "town")) {
      towns.push_back(o.pos);
      townNames.push_back(o.name);
    }
  }
  const NearestIndex nearTown(towns, 20);
  for (Place& p : places_) {
    const OsmPlace& o = x_.places[p.source];
    if (p.station || count[SearchKey(p.name)] < 2) continue;
    for (const OsmProvince& area : x_.provinces)
      if (Inside(area, o.pos)) {
        p.provinceUtf8 = area.name;
        break;
      }
    if (p.provinceUtf8.empty()) p.provinceUtf8 = o.provinceTag;
    if (p.provinceUtf8.empty() || Latin1(p.provinceUtf8).empty()) {
      const long t = nearTown.Nearest(o.pos, 200, nullptr);
      p.provinceUtf8 = t >= 0 ? townNames[static_cast<size_t>(t)] : std::to_string(o.id);
    }
    p.province = Latin1(p.provinceUtf8);
  }
  // Stations are named after their brand and their own name, else the nearest place.
  std::vector<LonLat> all;
  std::vector<std::string> allNames;
  for (const Place& p : places_)
    if (!p.station) {
      all.push_back(x_.places[p.source].pos);
      allNames.push_back(p.nameUtf8[0] == '+' ? p.nameUtf8.substr(1) : p.nameUtf8);
    }
  const NearestIndex nearPlace(all, 5);
  for (Place& p : places_) {
    if (!p.station) continue;
    const OsmPlace& o = x_.places[p.source];
    std::string rest = o.name;
    if (rest.size() >= o.brand.size() && strncasecmp(rest.c_str(), o.brand.c_str(), o.brand.size()) == 0)
      rest = rest.substr(o.brand.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-')) rest.erase(rest.begin());
    if (rest.empty()) {
      const long n = nearPlace.Nearest(o.pos, 100, nullptr);
      rest = n >= 0 ? allNames[static_cast<size_t>(n)] : std::to_string(o.id);
    }
    p.nameUtf8 = o.brand + " " + rest;
    p.name = Latin1(p.nameUtf8);
    p.provinceUtf8 = o.provinceTag;
    if (p.provinceUtf8.empty() || Latin1(p.provinceUtf8).empty()) {
      const long t = nearTown.Nearest(o.pos, 200, nullptr);
      p.provinceUtf8 = t >= 0 ? townNames[static_cast<size_t>(t)] : std::to_string(o.id);
    }
    p.province = Latin1(p.provinceUtf8);
  }
}

void Importer::Emit(const GeneralNetwork& net, const std::vector<bool>& keepPlace) {
  double minLon = 180, minLat = 90, maxLon = -180, maxLat = -90;
  // The drawn lines' lengths, measured over the cores.
  std::vector<double> shapeKms(net.edges.size(), 0.0);
  ParallelFor(
      net.edges.size(),
      [&](size_t k) {
        const GeneralEdge& e = net.edges[k];
        double cosLat = e.shape.empty() ? 0 : CosLat(e.shape[0]);
        for (size_t i = 1; i < e.shape.size(); ++i) {
          const double next = CosLat(e.shape[i]);
          shapeKms[k] += GeodesicKm(e.shape[i - 1], cosLat, e.shape[i], next);
          cosLat = next;
        }
      },
      64);
  for (const GeneralEdge& e : net.edges) {
    const double shapeKm = shapeKms[static_cast<size_t>(&e - net.edges.data())];
    RoadIn r;
    r.where = x_.files[e.file] + " way " + std::to_string(e.way);
    r.roadClass = e.roadClass;
    r.name = x_.roadNames[e.name];
    r.sourceName = x_.roadNamesUtf8[e.name];
    r.oneway = e.oneway;
    r.shapeOnly = true;
    // The link's length is the road's: the drawn line may be shorter (simplified) or longer (its
    // ends moved to the merged junctions' centres), so the factor may be below 1 as well.
    r.detour = shapeKm > 1e-9 ? e.km / shapeKm : 1.0;
    r.parts.push_back(e.shape);
    for (const LonLat& p : e.shape) {
      minLon = std::min(minLon, p.lon);
      maxLon = std::max(maxLon, p.lon);
      minLat = std::min(minLat, p.lat);
      maxLat = std::max(maxLat, p.lat);
    }
    in_.roads.push_back(std::move(r));
  }
  for (size_t i = 0; i < places_.size(); ++i) {
    if (!keepPlace[i] || places_[i].name.empty() || places_[i].name.size() > 132) continue;
    const OsmPlace& o = x_.places[places_[i].source];
    PlaceIn p;
    p.where = o.type == 'j' ? x_.files[o.file] + " crossing (\"" + o.name + "\")"
                            : x_.files[o.file] + (o.type == 'w' ? " way " : " node ") + std::to_string(o.id) + " (\"" +
                                  o.name + "\")";
    p.name = places_[i].name;
    p.nameUtf8 = places_[i].nameUtf8;
    p.sourceName = places_[i].nameUtf8;
    p.province = places_[i].province;
    p.sourceProvince = places_[i].provinceUtf8;
    p.level = places_[i].level;
    p.pos = o.pos;
    in_.places.push_back(std::move(p));
  }
  // Borders and coasts, simplified and cut to the roads' extent with a margin (and to the grid).
  const double midLat = (minLat + maxLat) / 2;
  const double mLat = s_.boundaryMarginKm / KM_PER_DEG;
  const double mLon = s_.boundaryMarginKm / (KM_PER_DEG * std::max(0.05, std::cos(midLat * DEG)));
  Window w{minLon - mLon, minLat - mLat, maxLon + mLon, maxLat + mLat};
  if (s_.hasProjection) {
    const double kmLon = KM_PER_DEG * std::cos(s_.meanLat * DEG) * s_.unitsPerKm, kmLat = KM_PER_DEG * s_.unitsPerKm;
    w.minLon = std::max(w.minLon, s_.originLon + (0.5 - s_.originX) / kmLon);
    w.maxLon = std::min(w.maxLon, s_.originLon + (32766.5 - s_.originX) / kmLon);
    w.minLat = std::max(w.minLat, s_.originLat + (0.5 - s_.originY) / kmLat);
    w.maxLat = std::min(w.maxLat, s_.originLat + (32766.5 - s_.originY) / kmLat);
  }
  BoundaryIn b;
  b.where = "the borders and coasts of the OSM files";
  size_t segments = 0;
  for (const auto& line : x_.boundaries) {
    for (auto& part : Clip(SimplifyLine(line, s_.boundarySimplifyKm), w)) {
      segments += part.size() - 1;
      b.lines.push_back(std::move(part));
    }
  }
  char text[160];
  std::snprintf(text, sizeof text, "borders and coasts: %zu ways read, %zu lines of %zu segments kept\n",
                x_.boundaries.size(), b.lines.size(), segments);
  report_ += text;
  if (!b.lines.empty()) in_.boundaries.push_back(std::move(b));
}

bool Importer::Run(std::string* report, std::string* error) {
  if (x_.roads.empty()) {
    std::string files;
    for (const std::string& f : x_.files) files += (files.empty() ? "" : ", ") + f;
    *error = files + ": no road that the class table keeps (" + std::to_string(x_.waysRead) + " ways read)";
    return false;
  }
  // What was read, per class.
  uint64_t readWays[16] = {}, keptLinks[16] = {};
  double readKm[16] = {}, keptKm[16] = {};
  for (const OsmRoadWay& r : x_.roads) {
    ++readWays[r.roadClass];
    for (uint32_t k = r.first + 1; k < r.first + r.count; ++k) readKm[r.roadClass] += x_.refKm[k];
  }
  TakeNamedPoints();
  // The road node nearest each place within the attach distance stays a node, so that the places
  // along a road are named where a route passes them (not in a town, where a place would cut a
  // street into two links, each stored as at least 0.1 km: a place there sits on a junction near it
  // or has a connector of its own).
  std::vector<uint32_t> placeNodes;
  if (profile_.placesCutRoads) {
    std::vector<LonLat> at;
    for (const OsmPlace& p : x_.places) at.push_back(p.pos);
    const NearestIndex index(at, s_.attachKm);
    std::vector<std::pair<double, uint32_t>> best(at.size(), {1e9, 0});
    index.NearestOfEach(
        x_.refs.size(), [&](size_t k) { return x_.nodes[x_.refs[k]]; }, s_.attachKm,
        [&](size_t k, long p, double km) {
          if (km < best[static_cast<size_t>(p)].first) best[static_cast<size_t>(p)] = {km, x_.refs[k]};
        });
    for (const auto& [km, ref] : best)
      if (km <= s_.attachKm) placeNodes.push_back(ref);
  }
  GeneralNetwork net = BuildChains(x_, s_.simplifyKm, placeNodes);
  std::vector<LonLat>().swap(x_.nodes);
  std::vector<uint32_t>().swap(x_.refs);
  std::vector<double>().swap(x_.refKm);
  MergeJunctions(&net, s_.mergeDistanceKm);
  uint32_t detached = TidyNetwork(&net, s_.simplifyKm, profile_.foldKm);
  TakeCrossings(net);
  ChoosePlaces();

  // GeoJSON input beside the OSM files takes its share of the budget: its places and its roads' ends.
  const uint64_t others = in_.places.size() + 2 * in_.roads.size();
  std::vector<bool> keepPlace;
  bool droppedClass[16] = {};
  std::string budgetNotes;
  // What the budget leaves out, least important first: road classes, and among them the hamlets
  // (after the unpaved minor roads) and the villages (after the urban roads) that need a node of
  // their own.
  struct Step {
    int roadClass;     // -1 for a place kind
    const char* kind;  // a place kind, or nullptr
  };
  std::vector<Step> steps;
  for (int c : CLASS_DROP_ORDER) {
    steps.push_back({c, nullptr});
    if (c == 12) steps.push_back({-1, "hamlet"});
    if (c == 7) steps.push_back({-1, "village"});
  }
  for (;;) {
    std::map<std::string, uint32_t> ownByKind;
    const uint64_t need = CompiledNodeCount(net) + PlaceNodes(net, &keepPlace, &ownByKind) + others;
    if (need <= budget_) break;
    int present[16] = {};
    for (const GeneralEdge& e : net.edges) present[e.roadClass] = 1;
    int classes = 0;
    for (int c = 0; c < 16; ++c) classes += present[c];
    int drop = -1;
    const char* dropKind = nullptr;
    for (const Step& step : steps) {
      if (step.kind && !droppedKinds_.count(step.kind) && ownByKind[step.kind] > 0) {
        dropKind = step.kind;
        break;
      }
      if (step.roadClass >= 0 && present[step.roadClass]) {
        drop = step.roadClass;
        break;
      }
    }
    if (dropKind) {
      char text[200];
      std::snprintf(text, sizeof text, "budget: %llu nodes needed, %u allowed: places of kind %s left out\n",
                    static_cast<unsigned long long>(need), budget_, dropKind);
      budgetNotes += text;
      droppedKinds_.insert(dropKind);
      continue;
    }
    if (classes <= 1 || drop < 0) {
      *error = "the roads of the most important class alone need " + std::to_string(need) + " nodes; the budget is " +
               std::to_string(budget_);
      return false;
    }
    char text[200];
    std::snprintf(text, sizeof text, "budget: %llu nodes needed, %u allowed: class %d (%s) left out\n",
                  static_cast<unsigned long long>(need), budget_, drop, CLASS_KIND[drop]);
    budgetNotes += text;
    droppedClass[drop] = true;
    DropClass(&net, drop);
    detached += TidyNetwork(&net, s_.simplifyKm, profile_.foldKm);
  }
  if (net.edges.empty()) {
    *error = x_.files[0] + ": no connected road network";
    return false;
  }
  for (const GeneralEdge& e : net.edges) {
    ++keptLinks[e.roadClass];
    keptKm[e.roadClass] += e.km;
  }
  Provinces();
  char line[256];
  std::snprintf(line, sizeof line, "OSM: %llu nodes, %llu ways, %llu relations read\n",
                static_cast<unsigned long long>(x_.nodesRead), static_cast<unsigned long long>(x_.waysRead),
                static_cast<unsigned long long>(x_.relationsRead));
  report_ += line;
  for (int c = 0; c < 16; ++c) {
    if (readWays[c] == 0) continue;
    std::snprintf(line, sizeof line, "class %2d %-20s %8llu ways %9.1f km read; %6llu links %9.1f km kept%s\n", c,
                  CLASS_KIND[c], static_cast<unsigned long long>(readWays[c]), readKm[c],
                  static_cast<unsigned long long>(keptLinks[c]), keptKm[c],
                  droppedClass[c] ? " (left out for the budget)" : "");
    report_ += line;
  }
  report_ += budgetNotes;
  std::snprintf(line, sizeof line, "roads: %u links in pieces not connected to the main network dropped\n", detached);
  report_ += line;
  Emit(net, keepPlace);
  struct KindCount {
    uint32_t kept = 0, far = 0, budget = 0;
  };
  std::map<std::string, KindCount> placeKinds;
  for (size_t i = 0; i < places_.size(); ++i) {
    const OsmPlace& o = x_.places[places_[i].source];
    const bool station = places_[i].station;
    KindCount& k = placeKinds[station ? "fuel station" : o.kind];
    if (keepPlace[i])
      ++k.kept;
    else if (!station && droppedKinds_.count(o.kind))
      ++k.budget;
    else
      ++k.far;
  }
  for (const auto& [kind, k] : placeKinds) {
    std::snprintf(line, sizeof line, "places %-12s %6u kept, %6u further than %.1f km from a kept road left out%s\n",
                  kind.c_str(), k.kept, k.far, s_.placeDistanceKm,
                  k.budget ? (", " + std::to_string(k.budget) + " left out for the budget").c_str() : "");
    report_ += line;
  }
  *report = report_;
  return true;
}

}  // namespace

bool ImportOsm(const std::vector<std::string>& paths, const std::string& settingsPath, MapProfile profile,
               uint32_t budgetNodes, Input* input, std::string* report, std::string* error) {
  OsmSettings settings;
  if (!ReadOsmSettings(settingsPath, profile, &settings, error)) return false;
  OsmExtract extract;
  if (!ReadOsmFiles(paths, settings, &extract, error)) return false;
  std::string text, why;
  if (!Importer(settings, DefaultsOf(profile), extract, budgetNodes, input).Run(&text, &why)) {
    if (error) *error = why;
    return false;
  }
  if (report) *report += text;
  return true;
}

}  // namespace tarvik
