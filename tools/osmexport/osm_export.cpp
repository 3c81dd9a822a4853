#include "tools/osmexport/osm_export.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <nlohmann/json.hpp>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <set>
#include <unistd.h>

#include "network/road_network.h"
#include "platform/geodesy.h"
#include "platform/text_encoding.h"

using namespace tarvik;

namespace tarvik {
namespace {

using nlohmann::json;

constexpr double PI = std::numbers::pi;

// Round-trip geometry, in km: half the distance between two carriageways, the roundabout's
// radius, and where a motorway's carriageways end and its slip roads begin.
constexpr double CARRIAGEWAY_OFFSET_KM = 0.015;
constexpr double ROUNDABOUT_RADIUS_KM = 0.04;
constexpr double SLIP_START_KM = 0.15;
constexpr int ROUNDABOUT_POINTS = 12;

using Pt = LonLat;

double PathKm(const std::vector<Pt>& path) {
  double km = 0;
  for (size_t i = 1; i < path.size(); ++i) km += GeodesicKm(path[i - 1], path[i]);
  return km;
}

// Moves p by (dx, dy) km east and north.
Pt Offset(const Pt& p, double dx, double dy) {
  return {p.lon + dx / (KM_PER_DEG * std::cos(p.lat * DEG)), p.lat + dy / KM_PER_DEG};
}

// The direction from a to b as a unit vector in local km (east, north).
void Direction(const Pt& a, const Pt& b, double* ux, double* uy) {
  const double dx = (b.lon - a.lon) * KM_PER_DEG * std::cos((a.lat + b.lat) / 2 * DEG);
  const double dy = (b.lat - a.lat) * KM_PER_DEG;
  const double n = std::hypot(dx, dy);
  *ux = n > 0 ? dx / n : 1;
  *uy = n > 0 ? dy / n : 0;
}

struct Road {
  int roadClass = 5;
  std::string name;
  bool oneway = false;
  double detour = 1.0;
  std::vector<Pt> pts;
};

struct Place {
  Pt pos;
  std::string name, province, brand;
  long population = -1;
  int level = 3;
  bool minor = false;
};

struct Line {
  bool border = false;
  std::vector<std::string> countries;
  std::vector<Pt> pts;
};

struct Sources {
  std::vector<Road> roads;
  std::vector<Place> places;
  std::vector<Line> lines;
};

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

Pt ReadPt(const json& p, const std::string& where) {
  if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
    Fail(where + ": a position is not [longitude, latitude]");
  return {p[0].get<double>(), p[1].get<double>()};
}

std::vector<Pt> ReadLinePts(const json& c, const std::string& where) {
  if (!c.is_array() || c.size() < 2) Fail(where + ": a line needs at least two positions");
  std::vector<Pt> out;
  for (const json& p : c) out.push_back(ReadPt(p, where));
  return out;
}

// A text as a message quotes it: control characters and bytes that are not UTF-8 as escapes, so
// that the message neither ends early (at a NUL) nor writes them to the terminal.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(bytes + i, text.size() - i, &cp);
    char escape[16];
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", bytes[i]);
      out += escape;
      ++i;
      continue;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
      out += escape;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out + "\"";
}

// A text property of a feature, "" when it is not there. A text that the OSM file cannot carry is
// refused: one that is not UTF-8, or one with a control character (a NUL would cut the tag short,
// and XML has no form for the others); the map compiler refuses such a name too.
std::string Text(const json& props, const char* key, const std::string& where) {
  if (!props.contains(key) || !props[key].is_string()) return std::string();
  std::string text = props[key].get<std::string>();
  std::vector<uint32_t> cps;
  if (!DecodeUtf8(text, &cps)) Fail(where + ": \"" + key + "\" " + Quoted(text) + " is not valid UTF-8");
  for (uint32_t cp : cps)
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
      Fail(where + ": \"" + key + "\" " + Quoted(text) + " holds a control character");
  return text;
}

void ReadSource(const std::string& path, Sources* s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": cannot be read");
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("features") || !j["features"].is_array())
    Fail(path + ": is not a GeoJSON FeatureCollection");
  size_t k = 0;
  for (const json& f : j["features"]) {
    const std::string where = path + " feature " + std::to_string(k++);
    if (!f.is_object() || !f.contains("geometry") || !f["geometry"].is_object()) Fail(where + ": has no geometry");
    static const json empty = json::object();
    const json& props = f.contains("properties") && f["properties"].is_object() ? f["properties"] : empty;
    const json& g = f["geometry"];
    const std::string type = g.value("type", "");
    if (type == "Point") {
      Place p;
      p.pos = ReadPt(g["coordinates"], where);
      p.name = Text(props, "name", where);
      if (p.name.empty()) Fail(where + ": a place needs a \"name\"");
      p.province = Text(props, "province", where);
      p.brand = Text(props, "brand", where);
      if (props.contains("population") && props["population"].is_number())
        p.population = props["population"].get<long>();
      if (props.contains("level") && props["level"].is_number_integer()) p.level = props["level"].get<int>();
      p.minor = props.contains("minor") && props["minor"].is_boolean() && props["minor"].get<bool>();
      s->places.push_back(std::move(p));
      continue;
    }
    std::vector<std::vector<Pt>> parts;
    if (type == "LineString") {
      parts.push_back(ReadLinePts(g["coordinates"], where));
    } else if (type == "MultiLineString") {
      for (const json& l : g["coordinates"]) parts.push_back(ReadLinePts(l, where));
    } else {
      Fail(where + ": geometry \"" + type + "\" is neither a place nor a line");
    }
    if (props.contains("boundary")) {
      for (auto& part : parts) {
        Line l;
        l.border = Text(props, "boundary", where) != "coast";
        std::string c = Text(props, "countries", where);
        for (size_t a = 0; a <= c.size();) {
          const size_t b = std::min(c.find(';', a), c.size());
          if (b > a) l.countries.push_back(c.substr(a, b - a));
          a = b + 1;
        }
        l.pts = std::move(part);
        s->lines.push_back(std::move(l));
      }
      continue;
    }
    if (!props.contains("class") || !props["class"].is_number_integer()) Fail(where + ": a road needs a \"class\"");
    for (auto& part : parts) {
      Road r;
      r.roadClass = props["class"].get<int>();
      if (r.roadClass < 0 || r.roadClass > 15) Fail(where + ": class outside 0..15");
      r.name = Text(props, "name", where);
      if (props.contains("oneway")) {
        const json& o = props["oneway"];
        r.oneway = (o.is_boolean() && o.get<bool>()) || (o.is_number_integer() && o.get<int>() == 1) ||
                   (o.is_string() && o == "yes");
      }
      if (props.contains("detour") && props["detour"].is_number())
        r.detour = std::max(1.0, props["detour"].get<double>());
      r.pts = std::move(part);
      s->roads.push_back(std::move(r));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The OSM objects, collected before they are written (nodes first, in id order).

using Tags = std::vector<std::pair<std::string, std::string>>;

struct WayOut {
  Tags tags;
  std::vector<int64_t> nodes;
};

struct RelationOut {
  Tags tags;
  std::vector<int64_t> ways;
};

class OsmModel {
 public:
  int64_t AddNode(const Pt& p, Tags tags = {}) {
    nodes_.push_back(p);
    const int64_t id = static_cast<int64_t>(nodes_.size());
    if (!tags.empty()) nodeTags_.emplace(id, std::move(tags));
    return id;
  }
  const Pt& NodeAt(int64_t id) const { return nodes_[static_cast<size_t>(id - 1)]; }
  int64_t AddWay(Tags tags, std::vector<int64_t> nodes) {
    ways_.push_back(WayOut{std::move(tags), std::move(nodes)});
    return static_cast<int64_t>(ways_.size());
  }
  void AddRelation(Tags tags, std::vector<int64_t> ways) {
    relations_.push_back(RelationOut{std::move(tags), std::move(ways)});
  }
  void Write(const std::string& path, OsmExportSummary* summary) const;

 private:
  std::vector<Pt> nodes_;
  std::map<int64_t, Tags> nodeTags_;
  std::vector<WayOut> ways_;
  std::vector<RelationOut> relations_;
};

template <typename TBuilder>
void AddTags(TBuilder& parent, const Tags& tags) {
  if (tags.empty()) return;
  osmium::builder::TagListBuilder t{parent};
  for (const auto& [k, v] : tags) t.add_tag(k, v);
}

void OsmModel::Write(const std::string& path, OsmExportSummary* summary) const {
  osmium::io::Header header;
  header.set("generator", "tarvik-osm-export");
  osmium::io::Writer writer{osmium::io::File{path}, header, osmium::io::overwrite::allow};
  const size_t chunk = 1 << 20;
  osmium::memory::Buffer buffer{chunk, osmium::memory::Buffer::auto_grow::yes};
  auto flush = [&](bool force) {
    if (buffer.committed() > chunk - 4096 || (force && buffer.committed() > 0)) {
      writer(std::move(buffer));
      buffer = osmium::memory::Buffer{chunk, osmium::memory::Buffer::auto_grow::yes};
    }
  };
  for (size_t i = 0; i < nodes_.size(); ++i) {
    {
      osmium::builder::NodeBuilder b{buffer};
      const int64_t id = static_cast<int64_t>(i + 1);
      b.set_id(id).set_version(1).set_location(osmium::Location{nodes_[i].lon, nodes_[i].lat});
      auto it = nodeTags_.find(id);
      if (it != nodeTags_.end()) AddTags(b, it->second);
    }
    buffer.commit();
    flush(false);
  }
  for (size_t i = 0; i < ways_.size(); ++i) {
    {
      osmium::builder::WayBuilder b{buffer};
      b.set_id(static_cast<int64_t>(i + 1)).set_version(1);
      {
        osmium::builder::WayNodeListBuilder nl{b};
        for (int64_t n : ways_[i].nodes) nl.add_node_ref(osmium::NodeRef{n});
      }
      AddTags(b, ways_[i].tags);
    }
    buffer.commit();
    flush(false);
  }
  for (size_t i = 0; i < relations_.size(); ++i) {
    {
      osmium::builder::RelationBuilder b{buffer};
      b.set_id(static_cast<int64_t>(i + 1)).set_version(1);
      {
        osmium::builder::RelationMemberListBuilder ml{b};
        for (int64_t w : relations_[i].ways) ml.add_member(osmium::item_type::way, w, "outer");
      }
      AddTags(b, relations_[i].tags);
    }
    buffer.commit();
    flush(false);
  }
  flush(true);
  writer.close();
  summary->nodes = nodes_.size();
  summary->ways = ways_.size();
  summary->relations = relations_.size();
}

// ---------------------------------------------------------------------------------------------
// Roads

// The highway tags the importer's standard class table reads back as each class (class 7, the
// urban through road, has no OSM kind of its own and goes out as a residential road).
Tags RoadTags(const Road& r) {
  static const char* const HIGHWAY[] = {"service",      "trunk", "primary",     "secondary", "tertiary",
                                        "unclassified", "track", "residential", "motorway"};
  Tags t;
  const RoadClass c = RoadClassOf(static_cast<unsigned>(r.roadClass));
  if (c == RoadClass::Ferry) {
    t.push_back({"route", "ferry"});
    t.push_back({"motorcar", "yes"});  // a car ferry (routers leave out ferries without it)
  } else {
    t.push_back({"highway", HIGHWAY[RoadClassNumber(PavedForm(c))]});
    if (IsUnpaved(c)) t.push_back({"surface", "unpaved"});
  }
  if (!r.name.empty()) t.push_back({"ref", r.name});
  return t;
}

bool IsDual(const Road& r) {
  const RoadClass c = RoadClassOf(static_cast<unsigned>(r.roadClass));
  return !r.oneway && (c == RoadClass::MainStateRoad || c == RoadClass::Motorway);
}

using PointKey = std::pair<int64_t, int64_t>;
PointKey KeyOf(const Pt& p) { return {std::llround(p.lon * 1e7), std::llround(p.lat * 1e7)}; }

// A road between two network nodes.
struct Link {
  size_t road;
  std::vector<Pt> path;
  PointKey a, b;
};

// The end of a link at a node: which link, which end, and the bearing from the node along it.
struct LinkEnd {
  size_t link;
  bool atStart;
  double angle;  // radians, counterclockwise from east
};

// Where a link's carriageway (or its single way) meets the node.
struct Attachment {
  int64_t out = 0;  // leaving the node along the link
  int64_t in = 0;   // arriving at the node from the link
};

class Exporter {
 public:
  Exporter(const Sources& s, const OsmExportOptions& o) : s_(s), o_(o) {}
  void Run(OsmExportSummary* summary);

 private:
  void CutLinks();
  void BuildJunctions();
  int64_t JunctionNode(const PointKey& k);
  // The interior points of a way from a to b along `centre`, offset sideways by `side` km, laid in
  // a zigzag so that the whole way (a, the points, b) is targetKm long.
  std::vector<Pt> Body(const Pt& a, const std::vector<Pt>& interior, const Pt& b, double side, double targetKm) const;
  void EmitLink(size_t l);
  void EmitPlaces();
  void EmitLines();

  const Sources& s_;
  const OsmExportOptions& o_;
  OsmModel m_;
  std::vector<Link> links_;
  std::map<PointKey, Pt> junctionPos_;
  std::map<PointKey, std::vector<LinkEnd>> ends_;
  std::map<PointKey, int64_t> plainNode_;
  std::map<std::pair<size_t, bool>, Attachment> attach_;  // (link, at start) -> nodes
};

void Exporter::CutLinks() {
  std::map<PointKey, int> visits;
  for (const Road& r : s_.roads) {
    for (size_t i = 0; i < r.pts.size(); ++i) {
      if (i > 0 && KeyOf(r.pts[i]) == KeyOf(r.pts[i - 1])) continue;
      visits[KeyOf(r.pts[i])] += 1;
    }
    visits[KeyOf(r.pts.front())] += 2;
    visits[KeyOf(r.pts.back())] += 2;
  }
  for (size_t r = 0; r < s_.roads.size(); ++r) {
    const auto& pts = s_.roads[r].pts;
    std::vector<Pt> path{pts[0]};
    for (size_t i = 1; i < pts.size(); ++i) {
      if (KeyOf(pts[i]) == KeyOf(path.back())) continue;
      path.push_back(pts[i]);
      if (i + 1 < pts.size() && visits[KeyOf(pts[i])] < 2) continue;
      if (path.size() >= 2) links_.push_back(Link{r, path, KeyOf(path.front()), KeyOf(path.back())});
      path = {pts[i]};
    }
  }
  for (size_t l = 0; l < links_.size(); ++l) {
    const Link& k = links_[l];
    double ux, uy;
    Direction(k.path[0], k.path[1], &ux, &uy);
    ends_[k.a].push_back(LinkEnd{l, true, std::atan2(uy, ux)});
    Direction(k.path.back(), k.path[k.path.size() - 2], &ux, &uy);
    ends_[k.b].push_back(LinkEnd{l, false, std::atan2(uy, ux)});
    junctionPos_[k.a] = k.path.front();
    junctionPos_[k.b] = k.path.back();
  }
}

int64_t Exporter::JunctionNode(const PointKey& k) {
  auto it = plainNode_.find(k);
  if (it != plainNode_.end()) return it->second;
  const int64_t id = m_.AddNode(junctionPos_.at(k));
  plainNode_.emplace(k, id);
  return id;
}

// In the round trip, a node that a carriageway road meets becomes a roundabout: a ring of nodes
// at the roundabout's radius, driven counterclockwise, with a node where each way joins it.
void Exporter::BuildJunctions() {
  for (auto& [key, list] : ends_) {
    bool dual = false;
    for (const LinkEnd& e : list) dual = dual || IsDual(s_.roads[links_[e.link].road]);
    if (!o_.roundTrip || !dual) {
      const int64_t id = JunctionNode(key);
      for (const LinkEnd& e : list) attach_[{e.link, e.atStart}] = Attachment{id, id};
      continue;
    }
    const Pt centre = junctionPos_.at(key);
    const double delta = std::asin(CARRIAGEWAY_OFFSET_KM / ROUNDABOUT_RADIUS_KM);
    struct RingPoint {
      double angle;
      size_t link;
      bool atStart;
      int role;  // 0: ring only, 1: out, 2: in, 3: both
    };
    std::vector<RingPoint> ring;
    for (int k = 0; k < ROUNDABOUT_POINTS; ++k) ring.push_back({2 * PI * k / ROUNDABOUT_POINTS, 0, false, 0});
    int bestClass = 99;
    std::string ringHighway = "primary";
    for (const LinkEnd& e : list) {
      const Road& road = s_.roads[links_[e.link].road];
      if (IsDual(road)) {
        ring.push_back({e.angle - delta, e.link, e.atStart, 1});
        ring.push_back({e.angle + delta, e.link, e.atStart, 2});
      } else {
        ring.push_back({e.angle, e.link, e.atStart, 3});
      }
      const int rank = road.roadClass == 8 ? 0 : road.roadClass == 15 ? 98 : road.roadClass;
      if (rank < bestClass) {
        bestClass = rank;
        ringHighway = road.roadClass == 8 ? "primary" : RoadTags(road)[0].second;
      }
    }
    for (RingPoint& p : ring) p.angle = std::fmod(std::fmod(p.angle, 2 * PI) + 2 * PI, 2 * PI);
    std::stable_sort(ring.begin(), ring.end(),
                     [](const RingPoint& x, const RingPoint& y) { return x.angle < y.angle; });
    std::vector<int64_t> ids;
    for (const RingPoint& p : ring) {
      const int64_t id = m_.AddNode(
          Offset(centre, ROUNDABOUT_RADIUS_KM * std::cos(p.angle), ROUNDABOUT_RADIUS_KM * std::sin(p.angle)));
      ids.push_back(id);
      if (p.role == 0) continue;
      Attachment& a = attach_[{p.link, p.atStart}];
      if (p.role & 1) a.out = id;
      if (p.role & 2) a.in = id;
    }
    ids.push_back(ids.front());
    m_.AddWay({{"highway", ringHighway}, {"junction", "roundabout"}}, ids);
  }
}

std::vector<Pt> Exporter::Body(const Pt& a, const std::vector<Pt>& interior, const Pt& b, double side,
                               double targetKm) const {
  std::vector<Pt> centre{a};
  centre.insert(centre.end(), interior.begin(), interior.end());
  centre.push_back(b);
  const double along = PathKm(centre);
  const int n = std::max(1, static_cast<int>(std::lround(along / o_.spacingKm)));
  // The points at equal steps along the centre line, each with the direction of its piece.
  struct Station {
    Pt p;
    double ux, uy;
  };
  std::vector<Station> stations;
  size_t seg = 1;
  double walked = 0;
  for (int k = 1; k < n; ++k) {
    const double at = along * k / n;
    while (seg + 1 < centre.size() && walked + GeodesicKm(centre[seg - 1], centre[seg]) < at) {
      walked += GeodesicKm(centre[seg - 1], centre[seg]);
      ++seg;
    }
    const double step = GeodesicKm(centre[seg - 1], centre[seg]);
    const double t = step > 0 ? std::clamp((at - walked) / step, 0.0, 1.0) : 0.0;
    Station s;
    s.p = {centre[seg - 1].lon + (centre[seg].lon - centre[seg - 1].lon) * t,
           centre[seg - 1].lat + (centre[seg].lat - centre[seg - 1].lat) * t};
    Direction(centre[seg - 1], centre[seg], &s.ux, &s.uy);
    stations.push_back(s);
  }
  auto build = [&](double h) {
    std::vector<Pt> pts;
    for (size_t k = 0; k < stations.size(); ++k) {
      const Station& s = stations[k];
      const double off = side + ((k % 2) ? -h : h);
      pts.push_back(Offset(s.p, s.uy * off, -s.ux * off));  // (uy, -ux) points to the right
    }
    return pts;
  };
  auto length = [&](const std::vector<Pt>& pts) {
    std::vector<Pt> all{a};
    all.insert(all.end(), pts.begin(), pts.end());
    all.push_back(b);
    return PathKm(all);
  };
  std::vector<Pt> pts = build(0);
  if (stations.empty() || length(pts) >= targetKm) return pts;
  double lo = 0, hi = o_.spacingKm;
  while (length(build(hi)) < targetKm && hi < 100) hi *= 2;
  for (int it = 0; it < 50; ++it) {
    const double mid = (lo + hi) / 2;
    (length(build(mid)) < targetKm ? lo : hi) = mid;
  }
  return build((lo + hi) / 2);
}

void Exporter::EmitLink(size_t l) {
  const Link& k = links_[l];
  const Road& road = s_.roads[k.road];
  const double targetKm = PathKm(k.path) * road.detour;
  const std::vector<Pt> interior(k.path.begin() + 1, k.path.end() - 1);
  Tags tags = RoadTags(road);
  const Attachment& A = attach_.at({l, true});
  const Attachment& B = attach_.at({l, false});
  if (!o_.roundTrip) {
    std::vector<int64_t> ids{A.out};
    for (const Pt& p : interior) ids.push_back(m_.AddNode(p));
    ids.push_back(B.in);
    // A motorway is one-way unless tagged otherwise; here it stands for both carriageways.
    if (road.oneway)
      tags.push_back({"oneway", "yes"});
    else if (road.roadClass == 8)
      tags.push_back({"oneway", "no"});
    m_.AddWay(tags, ids);
    return;
  }
  auto emitWay = [&](int64_t from, const std::vector<Pt>& inner, int64_t to, double side, Tags t) {
    std::vector<int64_t> ids{from};
    for (const Pt& p : Body(m_.NodeAt(from), inner, m_.NodeAt(to), side, targetKm)) ids.push_back(m_.AddNode(p));
    ids.push_back(to);
    m_.AddWay(std::move(t), ids);
  };
  if (!IsDual(road)) {
    if (road.oneway) tags.push_back({"oneway", "yes"});
    emitWay(A.out, interior, B.in, 0, tags);
    return;
  }
  tags.push_back({"oneway", "yes"});
  std::vector<Pt> reversed(interior.rbegin(), interior.rend());
  const bool slips = road.roadClass == 8 && PathKm(k.path) > 4 * SLIP_START_KM;
  if (!slips) {
    emitWay(A.out, interior, B.in, CARRIAGEWAY_OFFSET_KM, tags);
    emitWay(B.out, reversed, A.in, CARRIAGEWAY_OFFSET_KM, tags);
    return;
  }
  // A motorway's carriageways end short of the roundabout and are joined to it by slip roads.
  auto slipPoint = [&](const std::vector<Pt>& path, bool fromStart, bool leaving) {
    const Pt& p0 = fromStart ? path[0] : path.back();
    const Pt& p1 = fromStart ? path[1] : path[path.size() - 2];
    double ux, uy;
    Direction(p0, p1, &ux, &uy);
    const double reach = std::min(SLIP_START_KM, GeodesicKm(p0, p1) / 3);
    const double side = leaving ? CARRIAGEWAY_OFFSET_KM : -CARRIAGEWAY_OFFSET_KM;
    return Offset(p0, ux * reach + uy * side, uy * reach - ux * side);
  };
  const int64_t aOut = m_.AddNode(slipPoint(k.path, true, true));
  const int64_t aIn = m_.AddNode(slipPoint(k.path, true, false));
  const int64_t bOut = m_.AddNode(slipPoint(k.path, false, true));
  const int64_t bIn = m_.AddNode(slipPoint(k.path, false, false));
  const Tags slip{{"highway", "motorway_link"}, {"oneway", "yes"}};
  m_.AddWay(slip, {A.out, aOut});
  m_.AddWay(slip, {aIn, A.in});
  m_.AddWay(slip, {B.out, bOut});
  m_.AddWay(slip, {bIn, B.in});
  emitWay(aOut, interior, bIn, CARRIAGEWAY_OFFSET_KM, tags);
  emitWay(bOut, reversed, aIn, CARRIAGEWAY_OFFSET_KM, tags);
}

// The OSM kind of a place, from its population and standing.
const char* PlaceKind(const Place& p) {
  if (p.population >= 100000 || p.level == 0) return "city";
  if (p.population >= 10000 || !p.minor) return "town";
  return p.population >= 0 && p.population < 200 ? "hamlet" : "village";
}

void Exporter::EmitPlaces() {
  // A province's capital: the place named as the province, else its most populous city.
  std::map<std::string, size_t> capital;
  for (size_t i = 0; i < s_.places.size(); ++i) {
    const Place& p = s_.places[i];
    if (!p.brand.empty() || p.province.empty() || p.level != 0) continue;
    auto it = capital.find(p.province);
    if (it == capital.end()) {
      capital[p.province] = i;
      continue;
    }
    const Place& q = s_.places[it->second];
    const bool named = p.name == p.province, namedBefore = q.name == q.province;
    if ((named && !namedBefore) || (named == namedBefore && p.population > q.population)) it->second = i;
  }
  std::set<size_t> capitals;
  for (const auto& [province, i] : capital) capitals.insert(i);
  for (size_t i = 0; i < s_.places.size(); ++i) {
    const Place& p = s_.places[i];
    Tags t;
    if (!p.brand.empty()) {
      t = {{"amenity", "fuel"}, {"brand", p.brand}, {"name", p.brand + " " + p.name}};
    } else {
      t = {{"place", PlaceKind(p)}, {"name", p.name}};
      if (p.population >= 0) t.push_back({"population", std::to_string(p.population)});
      if (capitals.count(i))
        t.push_back({"capital", "4"});
      else if (!p.minor && p.population < 2500)
        t.push_back({"capital", "6"});
    }
    if (!p.province.empty()) t.push_back({"is_in:province", p.province});
    m_.AddNode(p.pos, std::move(t));
  }
}

void Exporter::EmitLines() {
  std::map<std::string, std::vector<int64_t>> borders;
  for (const Line& l : s_.lines) {
    std::vector<int64_t> ids;
    for (const Pt& p : l.pts) ids.push_back(m_.AddNode(p));
    if (!l.border) {
      m_.AddWay({{"natural", "coastline"}}, ids);
      continue;
    }
    const int64_t way = m_.AddWay({{"boundary", "administrative"}, {"admin_level", "2"}}, ids);
    for (const std::string& c : l.countries) borders[c].push_back(way);
  }
  for (auto& [country, ways] : borders)
    m_.AddRelation({{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "2"}, {"name", country}},
                   ways);
}

void Exporter::Run(OsmExportSummary* summary) {
  CutLinks();
  BuildJunctions();
  for (size_t l = 0; l < links_.size(); ++l) EmitLink(l);
  EmitPlaces();
  EmitLines();
  m_.Write(o_.output, summary);
  summary->links = links_.size();
  summary->places = s_.places.size();
}

}  // namespace

bool ExportOsm(const OsmExportOptions& options, OsmExportSummary* summary, std::string* error) {
  // The file is written beside its final name and renamed when complete.
  const std::filesystem::path out(options.output);
  std::string name = out.filename().string();
  const size_t dot = name.find(".osm");
  const std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
  if (suffix != ".osm" && suffix != ".osm.bz2" && suffix != ".osm.pbf" && suffix != ".osm.gz") {
    if (error) *error = options.output + ": the name must end in .osm, .osm.bz2, .osm.gz or .osm.pbf";
    return false;
  }
  const std::filesystem::path stage =
      out.parent_path() / (".osm-export-" + std::to_string(static_cast<long>(::getpid())) + suffix);
  try {
    Sources sources;
    for (const std::string& path : options.inputs) ReadSource(path, &sources);
    if (sources.roads.empty()) Fail("the sources hold no road");
    OsmExportOptions staged = options;
    staged.output = stage.string();
    OsmExportSummary result;
    Exporter(sources, staged).Run(&result);
    std::error_code ec;
    std::filesystem::rename(stage, out, ec);
    if (ec) Fail(options.output + ": cannot be written (" + ec.message() + ")");
    if (summary) *summary = result;
    return true;
  } catch (const Failure& f) {
    if (error) *error = f.text;
  } catch (const std::exception& e) {
    if (error) *error = options.output + ": " + e.what();
  }
  std::error_code ec;
  std::filesystem::remove(stage, ec);
  return false;
}

}  // namespace tarvik
