/*
 * Parses the settings and streams OpenStreetMap files through libosmium into an OsmExtract. A
 * first pass collects roads, places, provinces and relation members by OSM id. Once the relations
 * of all files are known, the ways that draw borders, coasts, provinces or place areas become
 * lines; then the node ids in use are indexed, given locations and replaced by indices. That order
 * is fixed, since each step needs the complete result of the one before. Errors travel as
 * OsmFailure up to ReadOsmSettings and ReadOsmFiles, which turn them into false and a text.
 */
#include "tools/mkdata/osm_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/osm.hpp>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "network/road_network.h"
#include "tools/mkdata/map_compiler.h"
#include "tools/mkdata/node_id_index.h"
#include "tools/mkdata/node_locations.h"
#include "tools/mkdata/parallel_for.h"

using namespace tarvik;

namespace tarvik {
namespace {

using nlohmann::json;

// Not derived from std::exception, so a handler for that type does not touch it: its text already
// says what is wrong and where, and must not get the prefix that Read puts before library errors.
struct OsmFailure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw OsmFailure{text}; }

// An absent key gives the fallback unchecked; a present one must be a number from lo to hi, both
// ends included. The key is tested first because operator[] on a const json must not be given a
// missing key.
double Number(const json& obj, const char* key, const std::string& where, double lo, double hi, double fallback) {
  if (!obj.contains(key)) return fallback;
  const json& v = obj[key];
  if (!v.is_number() || !(v.get<double>() >= lo && v.get<double>() <= hi))
    Fail(where + ": \"" + key + "\" must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v.get<double>();
}

// A list in the file replaces the fallback as a whole and is not added to it: ["village"] gives
// village alone, and [] an empty set.
std::set<std::string> TextSet(const json& obj, const char* key, const std::string& where,
                              std::set<std::string> fallback) {
  if (!obj.contains(key)) return fallback;
  const json& v = obj[key];
  if (!v.is_array()) Fail(where + ": \"" + key + "\" must be a list of texts");
  std::set<std::string> out;
  for (const json& t : v) {
    if (!t.is_string()) Fail(where + ": \"" + key + "\" must be a list of texts");
    out.insert(t.get<std::string>());
  }
  return out;
}

// Called before the settings file is looked at, so a file that leaves out one of these keys keeps
// the values given here.
void SetDefaults(OsmSettings* s) {
  s->highwayClass = {{"motorway", 8}, {"motorway_link", 8}, {"trunk", 1},        {"trunk_link", 1},
                     {"primary", 2},  {"primary_link", 2},  {"secondary", 3},    {"secondary_link", 3},
                     {"tertiary", 4}, {"tertiary_link", 4}, {"unclassified", 5}, {"residential", 5},
                     {"track", 6}};
  s->unpavedSurfaces = {"unpaved", "gravel", "fine_gravel", "dirt",        "earth",     "ground",
                        "sand",    "mud",    "grass",       "pebblestone", "compacted", "rock"};
  s->placeKinds = {"city", "town", "village", "hamlet"};
  s->namedPoints = {"railway=station",
                    "railway=halt",
                    "public_transport=station",
                    "public_transport=stop_position",
                    "place=square",
                    "place=suburb",
                    "place=quarter",
                    "place=neighbourhood",
                    "amenity",
                    "shop",
                    "tourism",
                    "leisure",
                    "historic",
                    "office"};
}

// The entry of the settings' named points that a node's tags match ("key" or "key=value"), or "".
std::string NamedPointKind(const osmium::TagList& tags, const OsmSettings& s) {
  // The order of the list decides when a node matches several entries: with the defaults, a node
  // with railway=station and shop=kiosk gives "railway=station".
  for (const std::string& entry : s.namedPoints) {
    const size_t eq = entry.find('=');
    // Without a "=" eq is npos and the whole entry is the key. Any value then matches and the
    // result carries the node's own: "shop" on a node with shop=bakery gives "shop=bakery".
    const std::string key = entry.substr(0, eq);
    const char* v = tags.get_value_by_key(key.c_str());
    if (v == nullptr) continue;
    if (eq == std::string::npos) return key + "=" + v;
    if (entry.compare(eq + 1, std::string::npos, v) == 0) return entry;
  }
  return {};
}

// An absent tag and a tag with an empty value look the same to the callers: both give an empty
// string.
std::string Tag(const osmium::TagList& tags, const char* key) {
  const char* v = tags.get_value_by_key(key);
  return v ? std::string(v) : std::string();
}

bool Writable(const std::string& utf8) { return !utf8.empty() && Utf8ToLatin1(utf8); }

// The road class of a way, or -1 when it is not a road for cars that the table keeps.
int RoadClassOf(const osmium::TagList& tags, const OsmSettings& s) {
  // A highway tag decides alone: a value that the table lacks drops the way even if it is also
  // tagged route=ferry.
  const std::string highway = Tag(tags, "highway");
  int cls = -1;
  if (!highway.empty()) {
    auto it = s.highwayClass.find(highway);
    if (it == s.highwayClass.end()) return -1;
    cls = it->second;
  } else if (Tag(tags, "route") == "ferry") {
    cls = s.ferryClass;
  }
  if (cls < 0) return -1;
  if (Tag(tags, "area") == "yes") return -1;
  // Cars: the most specific of motorcar, motor_vehicle, vehicle and access decides.
  for (const char* key : {"motorcar", "motor_vehicle", "vehicle", "access"}) {
    // The first of these keys that is set ends the search, whatever the later ones say:
    // motorcar=yes with access=private keeps the road, while vehicle=no with access=yes drops it.
    const std::string v = Tag(tags, key);
    if (v.empty()) continue;
    if (v == "no" || v == "private" || v == "agricultural" || v == "forestry" || v == "emergency") return -1;
    break;
  }
  if (cls <= 15 && s.unpavedSurfaces.count(Tag(tags, "surface")))
    cls = static_cast<int>(RoadClassNumber(UnpavedForm(static_cast<RoadClass>(cls))));
  return cls;
}

// +1 one-way along the way, -1 against it, 0 both ways.
int OnewayOf(const osmium::TagList& tags) {
  // An explicit value wins over what the road's form implies, so a roundabout with oneway=no is
  // two-way. A value outside these lists falls through to the junction and highway rules.
  const std::string o = Tag(tags, "oneway");
  if (o == "yes" || o == "true" || o == "1") return 1;
  if (o == "-1" || o == "reverse") return -1;
  if (o == "no" || o == "false" || o == "0") return 0;
  const std::string j = Tag(tags, "junction");
  if (j == "roundabout" || j == "circular") return 1;
  const std::string h = Tag(tags, "highway");
  if (h == "motorway" || h == "motorway_link") return 1;
  return 0;
}

// On an empty result the callers drop a place or named point, but a brand station stays without a
// name and a province falls back to its raw name tag.
std::string PlaceName(const osmium::TagList& tags) {
  for (const char* key : {"name", "name:tr", "int_name", "name:en"}) {
    std::string v = Tag(tags, key);
    if (Writable(v)) return v;
  }
  return {};
}

// Takes "yes" or one or two digits: "4" gives 4, while "no" gives 0, the same as an absent tag.
int CapitalOf(const osmium::TagList& tags) {
  const std::string c = Tag(tags, "capital");
  if (c == "yes") return 2;
  if (!c.empty() && c.size() <= 2 && std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::atoi(c.c_str());
  return 0;
}

// Grouping marks are stripped first, so "1.234.567" and "1 234 567" both give 1234567. Text with
// another character, such as "~5000", or with more than ten digits gives -1, as an absent tag
// does.
long PopulationOf(const osmium::TagList& tags) {
  std::string p = Tag(tags, "population");
  p.erase(std::remove_if(p.begin(), p.end(), [](char c) { return c == ',' || c == '.' || c == ' '; }), p.end());
  if (p.empty() || p.size() > 10 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::atol(p.c_str());
}

// The brand of a station whose brand or name begins with one of the settings' brands; empty else.
std::string StationBrand(const osmium::TagList& tags, const OsmSettings& s) {
  if (Tag(tags, "amenity") != "fuel") return {};
  // Each brand is tried against all three tags before the next brand. The comparison ignores case
  // and the settings' spelling is returned: with the brand "Oil", a name "OIL Ankara" gives "Oil".
  for (const std::string& b : s.brands) {
    for (const char* key : {"brand", "name", "operator"}) {
      const std::string v = Tag(tags, key);
      if (v.size() >= b.size() && strncasecmp(v.c_str(), b.c_str(), b.size()) == 0) return b;
    }
  }
  return {};
}

bool IsAdmin(const osmium::TagList& tags, int level) {
  return Tag(tags, "boundary") == "administrative" && Tag(tags, "admin_level") == std::to_string(level);
}

// Holds the state of one run, which is a single call of Read. Until Resolve, nodes are known by
// their 64-bit OSM ids. Results go straight into the caller's extract, so it is half filled when
// something throws. The settings and the extract are held by reference and must outlive the
// object.
class Reader {
 public:
  Reader(const OsmSettings& s, OsmExtract* x, size_t allNodeLocationsBytes, size_t waysKeptBytes)
      : s_(s), x_(*x), waysKeptBytes_(waysKeptBytes), allNodes_(allNodeLocationsBytes) {}
  void Read(const std::vector<std::string>& paths);

 private:
  void Relation(const osmium::Relation& r, uint32_t file);
  void Objects(uint32_t file);
  void Way(const osmium::Way& w, uint32_t file);
  void WayLines(uint32_t file);
  void TakeWayLine(int64_t id, uint32_t file, bool coast, int place, std::vector<int64_t> nodes);
  void TakeWayLines();
  void Node(const osmium::Node& n, uint32_t file);
  void UsedNodeLocations(uint32_t file);
  void UsedNodeLocation(int64_t id, const osmium::Location& location, uint32_t file);
  void CheckRelationLoops();
  void Resolve();
  // The position of a node id in needed_, negative when no kept way uses it. It has a meaning only
  // after Read has built needed_.
  int64_t Index(int64_t id) const { return needed_.Index(id); }

  const OsmSettings& s_;
  OsmExtract& x_;
  std::unordered_map<int64_t, std::vector<int64_t>> subrelations_;  // relation -> relation members
  std::unordered_map<int64_t, uint32_t> relationFile_;
  std::unordered_set<int64_t> borderWays_;
  std::unordered_map<int64_t, std::vector<uint32_t>> provinceWays_;  // way -> provinces
  // Filled by Way and emptied in Resolve once x_.refs holds the indices. TakeWayLines and the
  // building of needed_ read the ids, so both have to come before that.
  std::vector<int64_t> refIds_;                                      // road refs as ids, then indices
  // Road name in ISO 8859-1 -> index into x_.roadNames. The empty name is not entered: it holds
  // slot 0 from the start, so the first real name gets 1.
  std::unordered_map<std::string, uint32_t> nameIndex_;
  // A way needed for its shape. It has its own copy of the node ids, since one way may be a road
  // and a border at once and the roads' ids are released before the lines are resolved.
  struct WayLine {
    int64_t id;
    uint32_t file;
    std::vector<int64_t> nodes;
    int border;  // 1 border or coast, 0 none
    std::vector<uint32_t> provinces;
    int place;  // index into places for a place area, -1
  };
  std::vector<WayLine> lines_;
  // Every way as read, until its relations are known (they come after the ways in a file, and a
  // way of one file may belong to a relation of the next): whether it is a coastline or a place
  // area, and its nodes (a road's are refIds_[first, first + count), reversed for a one-way
  // against its direction; another way's are wayNodes_[first, first + count)). Past a limit of
  // memory they are given up and the ways read again once the relations are known.
  struct WayRecord {
    int64_t id;
    uint32_t file;
    int place;
    uint32_t first, count;
    bool road, reversed, coast;
  };
  // The limit in bytes for ways_ and wayNodes_ together. The nodes of roads do not count towards
  // it, because refIds_ has to stay in any case.
  size_t waysKeptBytes_;
  std::vector<WayRecord> ways_;
  std::vector<int64_t> wayNodes_;
  bool waysGivenUp_ = false;
  uint64_t waysSeen_ = 0;                            // the ways read so far, in order
  std::vector<std::pair<uint64_t, int>> wayPlaces_;  // by the number of a way read: its place area
  size_t wayPlaceAt_ = 0;                            // the next of them, when the ways are read again
  NodeIdIndex needed_;                               // the nodes the kept ways use
  // Parallel to needed_: entry k is the location of the node whose index is k, and is not valid
  // until one is found.
  std::vector<osmium::Location> locations_;
  // Every node's location as read, until that takes more than its limit of memory.
  NodeLocations allNodes_;
  std::vector<OsmPlace> nodePlaces_;  // the places of nodes, which follow those of ways
};

// Files the way members under what the relation is. With a provinceAdminLevel of 2 one relation
// can be border and province at once, so the two are tested separately.
void Reader::Relation(const osmium::Relation& r, uint32_t file) {
  ++x_.relationsRead;
  relationFile_[r.id()] = file;
  const bool border = IsAdmin(r.tags(), 2);
  const bool province = IsAdmin(r.tags(), s_.provinceAdminLevel) && r.tags().has_key("name");
  if (province) {
    OsmProvince p;
    p.name = PlaceName(r.tags());
    if (p.name.empty()) p.name = Tag(r.tags(), "name");
    x_.provinces.push_back(std::move(p));
  }
  for (const osmium::RelationMember& m : r.members()) {
    // Nested relations are noted for the loop check alone, whatever the tags; their ways do not
    // count as members of the parent.
    if (m.type() == osmium::item_type::relation) subrelations_[r.id()].push_back(m.ref());
    if (m.type() != osmium::item_type::way) continue;
    const std::string role = m.role();
    // A way without a role counts as part of the outline. Ways with other roles are passed over,
    // as they would add stray lines to the border or area.
    if (!role.empty() && role != "outer" && role != "inner") continue;
    if (border) borderWays_.insert(m.ref());
    // Stored as an index, not a pointer, because x_.provinces may move as it grows. The last entry
    // is this relation's own, pushed above.
    if (province) provinceWays_[m.ref()].push_back(static_cast<uint32_t>(x_.provinces.size() - 1));
  }
}

// A relation that is its own member, directly or through others, has no meaning: refused.
void Reader::CheckRelationLoops() {
  // A depth-first search with its own stack, so deep nesting does not use up the call stack. A
  // member in state 1 lies on the current path and closes a loop; one in state 2 has been searched
  // to the end and is passed over, so shared members are walked once.
  std::unordered_map<int64_t, int> state;  // 1 on the path, 2 done
  std::vector<int64_t> starts;
  for (const auto& [start, members] : subrelations_) starts.push_back(start);
  // The order of a hash map is unspecified; sorted starts make the same input report the same loop
  // each time.
  std::sort(starts.begin(), starts.end());
  for (const int64_t start : starts) {
    if (state[start] == 2) continue;
    std::vector<std::pair<int64_t, size_t>> stack{{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
      // Both names refer into the stack, which the push_back below may move, so neither may be
      // used after it.
      auto& [rel, next] = stack.back();
      auto it = subrelations_.find(rel);
      if (it == subrelations_.end() || next >= it->second.size()) {
        state[rel] = 2;
        stack.pop_back();
        continue;
      }
      const int64_t member = it->second[next++];
      if (state[member] == 1) {
        std::string path;
        bool on = false;
        // Prints the path from the repeated relation on: if 3 holds 5, 5 holds 7 and 7 holds 5,
        // the search from 3 reports "r5 -> r7 -> r5" and leaves out r3.
        for (const auto& [r, n] : stack) {
          if (r == member) on = true;
          if (on) path += "r" + std::to_string(r) + " -> ";
        }
        Fail(x_.files[relationFile_[member]] + ": relation " + std::to_string(member) + " is a member of itself (" +
             path + "r" + std::to_string(member) + ")");
      }
      if (state[member] == 0) {
        state[member] = 1;
        stack.push_back({member, 0});
      }
    }
  }
}

// Node, Way and Relation copy what they need from an object, because its buffer is gone after the
// next read.
void Reader::Objects(uint32_t file) {
  osmium::io::Reader reader{
      osmium::io::File{x_.files[file]},
      osmium::osm_entity_bits::node | osmium::osm_entity_bits::way | osmium::osm_entity_bits::relation,
      osmium::io::read_meta::no};
  while (osmium::memory::Buffer buffer = reader.read()) {
    for (const osmium::OSMObject& object : buffer.select<osmium::OSMObject>()) {
      if (object.type() == osmium::item_type::node)
        Node(static_cast<const osmium::Node&>(object), file);
      else if (object.type() == osmium::item_type::way)
        Way(static_cast<const osmium::Way&>(object), file);
      else if (object.type() == osmium::item_type::relation)
        Relation(static_cast<const osmium::Relation&>(object), file);
    }
  }
  // Closing here lets an error that is still pending be thrown; the destructor would swallow it.
  reader.close();
}

// A way's line (a border or coast, a province's member, a place area's outline), once its
// relations are known.
void Reader::TakeWayLine(int64_t id, uint32_t file, bool coast, int place, std::vector<int64_t> nodes) {
  // The kept records and the second pass both end here, so the choice of lines is the same either
  // way. A way that is no border, province member or place area gives no line.
  const bool border = coast || borderWays_.count(id);
  auto prov = provinceWays_.find(id);
  if (!border && prov == provinceWays_.end() && place < 0) return;
  WayLine l{id, file, std::move(nodes), border ? 1 : 0, {}, place};
  if (prov != provinceWays_.end()) l.provinces = prov->second;
  lines_.push_back(std::move(l));
}

// The lines of the ways kept as read, in their order.
void Reader::TakeWayLines() {
  for (const WayRecord& w : ways_) {
    // Tests the same conditions as TakeWayLine, but before the nodes are copied, which spares the
    // copy for ways that give no line.
    const bool member = borderWays_.count(w.id) || provinceWays_.count(w.id);
    if (!w.coast && w.place < 0 && !member) continue;
    std::vector<int64_t> nodes;
    // A road against its way's direction lies reversed in refIds_, so it is copied backwards to
    // get the file's order, as the second pass would give it. With 10 refs, first 2 and count 3,
    // the iterators run from rbegin + 5 up to rbegin + 8: refs 4, 3 and 2.
    if (w.road && w.reversed)
      nodes.assign(refIds_.rbegin() + static_cast<std::ptrdiff_t>(refIds_.size() - w.first - w.count),
                   refIds_.rbegin() + static_cast<std::ptrdiff_t>(refIds_.size() - w.first));
    else
      nodes.assign((w.road ? refIds_ : wayNodes_).begin() + w.first,
                   (w.road ? refIds_ : wayNodes_).begin() + w.first + w.count);
    TakeWayLine(w.id, w.file, w.coast, w.place, std::move(nodes));
  }
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<WayRecord>().swap(ways_);
  std::vector<int64_t>().swap(wayNodes_);
}

// The pass over the ways alone, for their lines, when they were too many to keep them all.
void Reader::WayLines(uint32_t file) {
  osmium::io::Reader reader{osmium::io::File{x_.files[file]}, osmium::osm_entity_bits::way, osmium::io::read_meta::no};
  while (osmium::memory::Buffer buffer = reader.read()) {
    for (const osmium::Way& w : buffer.select<osmium::Way>()) {
      // Place areas are found by the way's running number, not its id, because overlapping files
      // may hold one id twice. The numbers run on from file to file and match only if the files
      // are read in the same order as before. They rise in wayPlaces_, so one position moving
      // forward finds each area without a search.
      const uint64_t number = waysSeen_++;
      int area = -1;
      if (wayPlaceAt_ < wayPlaces_.size() && wayPlaces_[wayPlaceAt_].first == number)
        area = wayPlaces_[wayPlaceAt_++].second;
      std::vector<int64_t> nodes;
      for (const osmium::NodeRef& n : w.nodes()) nodes.push_back(n.ref());
      TakeWayLine(w.id(), file, Tag(w.tags(), "natural") == "coastline", area, std::move(nodes));
    }
  }
  reader.close();
}

// A way may be a road, a coastline and a place area at once, so the three are tested
// independently. Whether it is a border or belongs to a province is not known yet, hence the
// record kept at the end.
void Reader::Way(const osmium::Way& w, uint32_t file) {
  ++x_.waysRead;
  const osmium::TagList& tags = w.tags();
  const osmium::WayNodeList& nodes = w.nodes();
  // At least two nodes are required for a road; Resolve relies on this when it starts measuring at
  // the first ref.
  const int cls = nodes.size() >= 2 ? RoadClassOf(tags, s_) : -1;
  if (cls >= 0) {
    OsmRoadWay road;
    road.id = w.id();
    road.file = file;
    road.roadClass = static_cast<uint8_t>(cls);
    const int oneway = OnewayOf(tags);
    road.oneway = oneway != 0;
    std::string utf8;
    const std::string name = OsmRoadName(Tag(tags, "ref"), Tag(tags, "name"), &utf8);
    if (!name.empty()) {
      auto [it, fresh] = nameIndex_.emplace(name, static_cast<uint32_t>(x_.roadNames.size()));
      // Both lists grow together so that one index serves them; the UTF-8 text is that of the
      // first way with this name.
      if (fresh) {
        x_.roadNames.push_back(name);
        x_.roadNamesUtf8.push_back(utf8);
      }
      road.name = it->second;
    }
    road.first = static_cast<uint32_t>(refIds_.size());
    road.count = static_cast<uint32_t>(nodes.size());
    if (oneway < 0) {
      for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) refIds_.push_back(it->ref());
    } else {
      for (const osmium::NodeRef& n : nodes) refIds_.push_back(n.ref());
    }
    x_.roads.push_back(road);
  }
  const bool coast = Tag(tags, "natural") == "coastline";
  int place = -1;
  const std::string kind = Tag(tags, "place");
  // (A way without nodes is neither closed nor open: libosmium's test reads its last node.)
  if (nodes.size() >= 4 && w.is_closed() && s_.placeKinds.count(kind)) {
    OsmPlace p;
    p.name = PlaceName(tags);
    if (!p.name.empty()) {
      p.id = w.id();
      p.file = file;
      p.type = 'w';
      p.kind = kind;
      p.population = PopulationOf(tags);
      p.capital = CapitalOf(tags);
      p.provinceTag = Tag(tags, "is_in:province");
      if (p.provinceTag.empty()) p.provinceTag = Tag(tags, "addr:province");
      // This index holds until Resolve sets the centre: nothing is removed from x_.places before
      // that, and the places of nodes are added behind.
      place = static_cast<int>(x_.places.size());
      x_.places.push_back(std::move(p));
    }
  }
  // Counted and noted before the return below: the second pass numbers the ways from the first one
  // on, and needs the place areas of those that come after the store gave up too.
  const uint64_t number = waysSeen_++;
  if (place >= 0) wayPlaces_.push_back({number, place});
  if (waysGivenUp_) return;
  WayRecord record{w.id(), file, place, 0, static_cast<uint32_t>(nodes.size()), cls >= 0, false, coast};
  if (record.road) {
    record.first = x_.roads.back().first;
    record.reversed = OnewayOf(tags) < 0;
  } else {
    record.first = static_cast<uint32_t>(wayNodes_.size());
    for (const osmium::NodeRef& n : nodes) wayNodes_.push_back(n.ref());
  }
  ways_.push_back(record);
  // Tested once the way is stored, so the way that crosses the limit is the last one kept. The
  // second condition protects WayRecord::first, a 32-bit offset into wayNodes_, from wrapping.
  if (ways_.size() * sizeof(WayRecord) + wayNodes_.size() * sizeof(int64_t) > waysKeptBytes_ ||
      wayNodes_.size() > UINT32_MAX) {
    waysGivenUp_ = true;
    std::vector<WayRecord>().swap(ways_);
    std::vector<int64_t>().swap(wayNodes_);
  }
}

// The location of a node, when a kept way uses it (the last file's, for a node of several files).
void Reader::UsedNodeLocation(int64_t id, const osmium::Location& location, uint32_t file) {
  const int64_t k = Index(id);
  if (k < 0) return;
  if (!location.valid()) Fail(x_.files[file] + ": node " + std::to_string(id) + " has no valid location");
  locations_[static_cast<size_t>(k)] = location;
}

// The pass over the nodes alone, for their locations, when they were too many to keep them all.
void Reader::UsedNodeLocations(uint32_t file) {
  osmium::io::Reader reader{osmium::io::File{x_.files[file]}, osmium::osm_entity_bits::node, osmium::io::read_meta::no};
  while (osmium::memory::Buffer buffer = reader.read())
    for (const osmium::Node& n : buffer.select<osmium::Node>()) UsedNodeLocation(n.id(), n.location(), file);
  reader.close();
}

void Reader::Node(const osmium::Node& n, uint32_t file) {
  ++x_.nodesRead;
  // Comes before the returns below: a way may use a node without tags, and which nodes the kept
  // ways use is not known yet.
  allNodes_.Add(n.id(), n.location(), file);
  const osmium::TagList& tags = n.tags();
  if (tags.empty() || !n.location().valid()) return;
  const std::string kind = Tag(tags, "place");
  const std::string brand = s_.placeKinds.count(kind) ? std::string() : StationBrand(tags, s_);
  // Neither a place nor a brand station. The node can still be a named point, which goes to a list
  // of its own and needs a writable name.
  if (!s_.placeKinds.count(kind) && brand.empty()) {
    const std::string point = NamedPointKind(tags, s_);
    if (point.empty()) return;
    OsmPlace p;
    p.id = n.id();
    p.file = file;
    p.pos = {n.location().lon(), n.location().lat()};
    p.name = PlaceName(tags);
    p.kind = point;
    if (!p.name.empty()) x_.namedPoints.push_back(std::move(p));
    return;
  }
  OsmPlace p;
  p.id = n.id();
  p.file = file;
  p.pos = {n.location().lon(), n.location().lat()};
  p.name = PlaceName(tags);
  p.provinceTag = Tag(tags, "is_in:province");
  if (p.provinceTag.empty()) p.provinceTag = Tag(tags, "addr:province");
  // A station is told by its brand and leaves kind empty; it is kept without a name, where a place
  // is dropped.
  if (!brand.empty()) {
    p.brand = brand;
  } else {
    if (p.name.empty()) return;
    p.kind = kind;
    p.population = PopulationOf(tags);
    p.capital = CapitalOf(tags);
  }
  nodePlaces_.push_back(std::move(p));
}

// Turns the ids into indices and locations, and refuses a way whose nodes the files lack.
void Reader::Resolve() {
  std::vector<bool> seen(needed_.size(), false);
  // An entry that no file has filled still has the default location, which libosmium reports as
  // not valid.
  for (size_t i = 0; i < needed_.size(); ++i) seen[i] = locations_[i].valid();
  auto missing = [&](int64_t node, const std::string& file, int64_t way) {
    Fail(file + ": way " + std::to_string(way) + " references node " + std::to_string(node) +
         ", which the file does not hold (an extract cut without its ways' nodes?)");
  };
  x_.refs.resize(refIds_.size());
  // The layout of refIds_ is kept, so a road's first and count hold for x_.refs and x_.refKm too.
  for (const OsmRoadWay& road : x_.roads) {
    for (uint32_t k = road.first; k < road.first + road.count; ++k) {
      const int64_t idx = Index(refIds_[k]);
      if (idx < 0 || !seen[static_cast<size_t>(idx)]) missing(refIds_[k], x_.files[road.file], road.id);
      x_.refs[k] = static_cast<uint32_t>(idx);
    }
  }
  std::vector<int64_t>().swap(refIds_);
  // Holds the nodes of the lines as well as those of the roads, since needed_ indexes both. The 0,
  // 0 of a node without a location is not used: the roads are checked above, and a line that needs
  // it is refused below.
  x_.nodes.resize(needed_.size());
  for (size_t i = 0; i < needed_.size(); ++i)
    x_.nodes[i] = seen[i] ? LonLat{locations_[i].lon(), locations_[i].lat()} : LonLat{0, 0};
  // Each road segment is measured once here, for the report of what was read and the edges' lengths.
  x_.refKm.assign(x_.refs.size(), 0.0);
  ParallelFor(
      x_.roads.size(),
      [&](size_t r) {
        // The ref ranges of two roads do not overlap, so each call writes its own part of refKm
        // and the calls may run side by side.
        const OsmRoadWay& road = x_.roads[r];
        double cosLat = CosLat(x_.nodes[x_.refs[road.first]]);
        for (uint32_t k = road.first + 1; k < road.first + road.count; ++k) {
          const double next = CosLat(x_.nodes[x_.refs[k]]);
          x_.refKm[k] = GeodesicKm(x_.nodes[x_.refs[k - 1]], cosLat, x_.nodes[x_.refs[k]], next);
          cosLat = next;
        }
      },
      64);
  // Has to run before the erase at the end, which moves entries of x_.places and would leave
  // l.place pointing at the wrong one.
  for (WayLine& l : lines_) {
    std::vector<LonLat> pts;
    for (int64_t id : l.nodes) {
      const int64_t idx = Index(id);
      if (idx < 0 || !seen[static_cast<size_t>(idx)]) missing(id, x_.files[l.file], l.id);
      pts.push_back(x_.nodes[static_cast<size_t>(idx)]);
    }
    if (l.border && pts.size() >= 2) x_.boundaries.push_back(pts);
    for (uint32_t p : l.provinces) {
      OsmProvince& prov = x_.provinces[p];
      for (const LonLat& q : pts) {
        // The box starts inverted, from 180 to -180 and from 90 to -90, so the first point sets
        // both ends.
        prov.minLon = std::min(prov.minLon, q.lon);
        prov.maxLon = std::max(prov.maxLon, q.lon);
        prov.minLat = std::min(prov.minLat, q.lat);
        prov.maxLat = std::max(prov.maxLat, q.lat);
      }
      prov.lines.push_back(pts);
    }
    if (l.place >= 0 && pts.size() >= 3) {
      double lon = 0, lat = 0;
      // The last point repeats the first and is left out, or that corner would count twice. For
      // longitudes 30, 32, 32, 30 and again 30, the sum is 124 and the centre 124 / 4 = 31; all
      // five would give 30.8.
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        lon += pts[i].lon;
        lat += pts[i].lat;
      }
      const double n = static_cast<double>(pts.size() - 1);
      x_.places[static_cast<size_t>(l.place)].pos = {lon / n, lat / n};
    }
  }
  // Place areas whose outline was not complete are dropped above by the refusal; those with too
  // few points have no centre and are left out.
  x_.places.erase(std::remove_if(x_.places.begin(), x_.places.end(),
                                 [](const OsmPlace& p) { return p.type == 'w' && p.pos.lon == 0 && p.pos.lat == 0; }),
                  x_.places.end());
  lines_.clear();
}

void Reader::Read(const std::vector<std::string>& paths) {
  x_.files = paths;
  for (uint32_t f = 0; f < paths.size(); ++f) {
    // A file may be read more than once (when it holds too many ways or nodes to keep them all): a
    // pipe or a device would give its data to the first pass and leave the next waiting for ever
    // (and opening a pipe waits for a writer), so only a regular file is taken, and that is known
    // before anything is opened.
    struct stat st {};
    if (::stat(paths[f].c_str(), &st) != 0) Fail(paths[f] + ": cannot be read");
    if (S_ISDIR(st.st_mode)) Fail(paths[f] + ": is a directory, not an OpenStreetMap file");
    if (!S_ISREG(st.st_mode))
      Fail(paths[f] +
           ": is not a regular file (a pipe or a device); the OpenStreetMap input is read more than once,"
           " so give it as a file");
    // stat also succeeds on a file that may not be opened, so a real open settles it. The whole
    // list is checked before the first file is parsed, and a bad path at its end costs no long
    // read.
    std::ifstream probe(paths[f], std::ios::binary);
    if (!probe) Fail(paths[f] + ": cannot be read");
  }
  // libosmium's own errors (a damaged or truncated file, bad XML) name no file: the pass adds it.
  auto pass = [&](void (Reader::*read)(uint32_t)) {
    // The order of the files matters: the numbers of the ways depend on it, and so does which
    // file's location counts for a node held by several.
    for (uint32_t f = 0; f < paths.size(); ++f) {
      try {
        (this->*read)(f);
      } catch (const OsmFailure&) {
        throw;
      } catch (const std::exception& e) {
        Fail(paths[f] + ": cannot be read as OpenStreetMap: " + e.what());
      }
    }
  };
  pass(&Reader::Objects);
  // Waits for the relations of all files, since a loop can run through several of them.
  CheckRelationLoops();
  if (!waysGivenUp_) {
    TakeWayLines();
  } else {
    // The second pass counts from the start again, so that its numbers match those in wayPlaces_.
    waysSeen_ = 0;
    wayPlaceAt_ = 0;
    pass(&Reader::WayLines);
  }
  std::vector<std::pair<uint64_t, int>>().swap(wayPlaces_);
  // The places of nodes come after those of closed ways, as they did when the nodes were read last.
  std::move(nodePlaces_.begin(), nodePlaces_.end(), std::back_inserter(x_.places));
  std::vector<OsmPlace>().swap(nodePlaces_);
  {
    // Has to follow the choice of lines: a node that is missing from this index gets no location,
    // and Resolve would refuse the way that uses it.
    std::vector<int64_t> used = refIds_;
    for (const WayLine& l : lines_) used.insert(used.end(), l.nodes.begin(), l.nodes.end());
    needed_ = NodeIdIndex(std::move(used));
  }
  locations_.assign(needed_.size(), osmium::Location{});
  if (!allNodes_.GaveUp()) {
    allNodes_.ForEach(
        [&](int64_t id, const osmium::Location& location, uint32_t file) { UsedNodeLocation(id, location, file); });
    // Drops the full store before Resolve builds its own arrays, so that both need not be in
    // memory at once.
    allNodes_ = NodeLocations(0);
  } else {
    pass(&Reader::UsedNodeLocations);
  }
  Resolve();
  // Overlapping extracts hold the same places: each is kept once, by its OSM type and id, as the
  // road nodes are.
  for (std::vector<OsmPlace>* list : {&x_.places, &x_.namedPoints}) {
    // Done after Resolve, as removing a place earlier would shift the indices in lines_. The first
    // copy in the list stays. The type is part of the key because nodes and ways are numbered
    // separately: node 12 and way 12 are two places.
    std::set<std::pair<char, int64_t>> seen;
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](const OsmPlace& p) {
                                 return !seen.insert({p.type, p.id}).second;
                               }),
                list->end());
  }
  needed_ = NodeIdIndex();
  std::vector<osmium::Location>().swap(locations_);
}

}  // namespace

std::string OsmRoadName(const std::string& ref, const std::string& name, std::string* utf8) {
  if (!ref.empty()) {
    std::vector<std::string> parts, eroads;
    // Takes one part a turn. At the last one find gives npos, b becomes the length of the ref and
    // a moves past it, which ends the loop.
    for (size_t a = 0; a <= ref.size();) {
      const size_t b = std::min(ref.find(';', a), ref.size());
      std::string part = ref.substr(a, b - a);
      while (!part.empty() && part.front() == ' ') part.erase(part.begin());
      while (!part.empty() && part.back() == ' ') part.pop_back();
      // An E road is an "E" with a digit after it, so "E80" goes to the front and "Ege" does not;
      // within each group the order of the ref stays. "D100; E80" becomes "E80;D100".
      if (!part.empty())
        (part.size() > 1 && part[0] == 'E' && part[1] >= '0' && part[1] <= '9' ? eroads : parts).push_back(part);
      a = b + 1;
    }
    eroads.insert(eroads.end(), parts.begin(), parts.end());
    std::string joined;
    for (const std::string& p : eroads) joined += (joined.empty() ? "" : ";") + p;
    // A joined ref that cannot be written or is longer than 132 characters is not cut: the way's
    // name is tried instead, under the same limit.
    if (std::optional<std::string> latin1 = Utf8ToLatin1(joined); !joined.empty() && latin1 && latin1->size() <= 132) {
      if (utf8) *utf8 = joined;
      return *latin1;
    }
  }
  if (std::optional<std::string> latin1 = Utf8ToLatin1(name); !name.empty() && latin1 && latin1->size() <= 132) {
    if (utf8) *utf8 = name;
    return *latin1;
  }
  // Leaves *utf8 as it was, so a caller has to look at the result before using it.
  return {};
}

// Builds the settings in layers: the struct's own values, SetDefaults, the profile's distances,
// then what the file gives. After false *s may be changed in part and is not to be used.
bool ReadOsmSettings(const std::string& path, MapProfile profile, OsmSettings* s, std::string* error) {
  *s = OsmSettings{};
  SetDefaults(s);
  const ProfileDefaults defaults = DefaultsOf(profile);
  s->mergeDistanceKm = defaults.mergeDistanceKm;
  s->simplifyKm = defaults.simplifyKm;
  s->placeDistanceKm = defaults.placeDistanceKm;
  s->attachKm = defaults.attachKm;
  // In a town the service roads and living streets lead to the places: they are local roads there.
  if (profile == MapProfile::City) s->highwayClass.insert({{"service", 5}, {"living_street", 5}});
  if (path.empty()) return true;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path + ": cannot be read");
    const json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) Fail(path + ": is not a JSON object");
    if (j.contains("projection") && j["projection"].is_object()) {
      const json& p = j["projection"];
      // These four must all be present for the projection to count; the offsets originX and
      // originY may be absent and are then 0.
      s->hasProjection =
          p.contains("originLon") && p.contains("originLat") && p.contains("meanLat") && p.contains("unitsPerKm");
      s->originLon = p.value("originLon", 0.0);
      s->originLat = p.value("originLat", 0.0);
      s->meanLat = p.value("meanLat", 0.0);
      s->unitsPerKm = p.value("unitsPerKm", 10.0);
      s->originX = p.value("originX", 0.0);
      s->originY = p.value("originY", 0.0);
    }
    if (j.contains("attachDistanceKm") && j["attachDistanceKm"].is_number())
      s->attachKm = j["attachDistanceKm"].get<double>();
    // The projection and attachDistanceKm lie outside the "osm" object, so they take effect even
    // in a file that has none.
    if (!j.contains("osm")) return true;
    const json& o = j["osm"];
    const std::string where = path + " osm";
    if (!o.is_object()) Fail(where + ": is not an object");
    static const std::set<std::string> known = {
        "comment",         "classes",     "unpavedSurfaces", "ferryClass", "mergeDistanceKm",    "simplifyKm",
        "placeKinds",      "namedPoints", "placeDistanceKm", "brands",     "provinceAdminLevel", "boundarySimplifyKm",
        "boundaryMarginKm"};
    // A misspelt key is an error here instead of silently leaving its default in force. A new
    // setting therefore has to be added to the list above as well.
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!known.count(it.key())) Fail(where + ": unknown setting \"" + it.key() + "\"");
    if (o.contains("classes")) {
      const json& c = o["classes"];
      if (!c.is_object()) Fail(where + ": \"classes\" must map highway values to road classes");
      // A given table replaces the default one, including the entries added for a town:
      // {"primary": 2, "track": null} keeps primary roads alone. A null has the same effect as
      // leaving the value out.
      s->highwayClass.clear();
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.value().is_null()) continue;
        if (!it.value().is_number_integer() || it.value().get<int>() < 0 || it.value().get<int>() > 15)
          Fail(where + ": class of highway \"" + it.key() + "\" must be 0..15 or null");
        s->highwayClass[it.key()] = it.value().get<int>();
      }
    }
    s->unpavedSurfaces = TextSet(o, "unpavedSurfaces", where, s->unpavedSurfaces);
    if (o.contains("ferryClass")) {
      if (o["ferryClass"].is_null())
        s->ferryClass = -1;
      else
        s->ferryClass = static_cast<int>(Number(o, "ferryClass", where, 0, 15, 15));
    }
    s->mergeDistanceKm = Number(o, "mergeDistanceKm", where, 0, 5, s->mergeDistanceKm);
    s->simplifyKm = Number(o, "simplifyKm", where, 0, 10, s->simplifyKm);
    s->placeKinds = TextSet(o, "placeKinds", where, s->placeKinds);
    if (o.contains("namedPoints")) {
      const json& v = o["namedPoints"];
      if (!v.is_array()) Fail(where + ": \"namedPoints\" must be a list of texts (\"key\" or \"key=value\")");
      s->namedPoints.clear();
      for (const json& t : v) {
        // An entry that begins with "=" has no key to look up in a node's tags, so it is refused
        // like an empty one.
        if (!t.is_string() || t.get<std::string>().empty() || t.get<std::string>()[0] == '=')
          Fail(where + ": \"namedPoints\" must be a list of texts (\"key\" or \"key=value\")");
        s->namedPoints.push_back(t.get<std::string>());
      }
    }
    s->placeDistanceKm = Number(o, "placeDistanceKm", where, 0, 1000, s->placeDistanceKm);
    // Passing through a set sorts the brands and drops repeats; StationBrand then tries them in
    // this sorted order.
    const std::set<std::string> brands = TextSet(o, "brands", where, {});
    s->brands.assign(brands.begin(), brands.end());
    s->provinceAdminLevel = static_cast<int>(Number(o, "provinceAdminLevel", where, 1, 12, s->provinceAdminLevel));
    s->boundarySimplifyKm = Number(o, "boundarySimplifyKm", where, 0, 50, s->boundarySimplifyKm);
    s->boundaryMarginKm = Number(o, "boundaryMarginKm", where, 0, 10000, s->boundaryMarginKm);
    return true;
  } catch (const OsmFailure& f) {
    if (error) *error = f.text;
  }
  return false;
}

// The extract is emptied at the start and again after a failure, so the caller gets a complete one
// or an empty one.
bool ReadOsmFiles(const std::vector<std::string>& paths, const OsmSettings& settings, OsmExtract* extract,
                  std::string* error, size_t allNodeLocationsBytes, size_t waysKeptBytes) {
  *extract = OsmExtract{};
  try {
    Reader(settings, extract, allNodeLocationsBytes, waysKeptBytes).Read(paths);
    return true;
  } catch (const OsmFailure& f) {
    if (error) *error = f.text;
  } catch (const std::exception& e) {
    // Reached by what is thrown outside the passes over the files, such as running out of memory
    // in Resolve; within a pass such an error has already become an OsmFailure with the file's
    // name.
    if (error) *error = std::string("internal failure: ") + e.what();
  }
  *extract = OsmExtract{};
  return false;
}

}  // namespace tarvik
