#include "tools/writers/network_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "platform/dos_file.h"

namespace tarvik {

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// The path as the user knows it (host separators) and the system's reason.
std::string Described(const char* path) { return DosToHostPath(path) + ": " + std::strerror(errno ? errno : EIO); }

int WriteBytes(const char* path, const std::vector<uint8_t>& bytes, std::string* error) {
  errno = 0;
  FILE* f = DosOpen(path, "wb");
  if (!f) return Fail(error, "cannot create " + Described(path)), -1;
  bool ok = bytes.empty() || DosWrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = DosClose(f) == 0 && ok;
  if (!ok) {
    const std::string why = Described(path);
    DosRemove(path);
    Fail(error, "cannot write " + why);
    return -1;
  }
  return 0;
}

std::string Join(const char* directory, const char* name) {
  std::string path(directory);
  path.push_back('\\');
  path.append(name);
  return path;
}

}  // namespace

int WriteNetworkFile(const char* path, const std::vector<NodeRecord>& nodes,
                     const std::vector<std::vector<LinkRecord>>& linksByNode, std::string* error) {
  if (nodes.size() > 65535)
    return Fail(error, "too many nodes: " + std::to_string(nodes.size()) + " (at most 65535)"), -1;
  if (linksByNode.size() != nodes.size()) return Fail(error, "link lists do not match the nodes"), -1;
  const uint32_t n = static_cast<uint32_t>(nodes.size());
  uint64_t total = 0;
  for (const auto& links : linksByNode) total += links.size();
  if (total > 0xFFFFFFFEull) return Fail(error, "too many links"), -1;
  const uint32_t blocks = (n >> NODE_BLOCK_SHIFT) + 1;

  std::vector<uint32_t> blockBase(blocks, static_cast<uint32_t>(total));
  std::vector<uint16_t> firstLinkLow(n);
  uint64_t next = 0;
  for (uint32_t node = 0; node <= n; ++node) {
    uint32_t block = node >> NODE_BLOCK_SHIFT;
    if ((node & (NODE_BLOCK_SIZE - 1)) == 0 && block < blocks) blockBase[block] = static_cast<uint32_t>(next);
    uint64_t offset = next - blockBase[block];
    if (offset > 0xFFFF)
      return Fail(error, "links of the node block " + std::to_string(block) +
                             " reach beyond 65535 above its base (node " + std::to_string(node) + ")"),
             -1;
    if (node == n) break;
    firstLinkLow[node] = static_cast<uint16_t>(offset);
    for (const LinkRecord& link : linksByNode[node])
      if (link.target >= n)
        return Fail(error, "node " + std::to_string(node) + " has a link to node " + std::to_string(link.target) +
                               ", which does not exist"),
               -1;
    next += linksByNode[node].size();
  }

  std::vector<uint8_t> out;
  out.reserve(6 + 4 * n + 4 * total + 2 * n + 4 * blocks);
  Put16(out, static_cast<uint16_t>(n));
  Put32(out, static_cast<uint32_t>(total));
  for (const NodeRecord& node : nodes) {
    Put16(out, node.y);
    Put16(out, node.x);
  }
  for (const auto& links : linksByNode)
    for (const LinkRecord& link : links) {
      Put16(out, link.target);
      Put16(out, link.attributes);
    }
  for (uint16_t low : firstLinkLow) Put16(out, low);
  for (uint32_t base : blockBase) Put32(out, base);
  return WriteBytes(path, out, error);
}

int WriteBoundsFile(const char* path, const NetworkBounds& bounds, std::string* error) {
  std::vector<uint8_t> out;
  Put16(out, bounds.minX);
  Put16(out, bounds.minY);
  Put16(out, bounds.maxX);
  Put16(out, bounds.maxY);
  return WriteBytes(path, out, error);
}

int WriteLengthUnitFile(const char* path, uint16_t lengthUnit, std::string* error) {
  if (lengthUnit < 1 || lengthUnit > 100)
    return Fail(error, "length unit " + std::to_string(lengthUnit) + " is not within 1..100"), -1;
  std::vector<uint8_t> out;
  Put16(out, lengthUnit);
  return WriteBytes(path, out, error);
}

int WriteParamsFile(const char* path, const RoutingParams& params, std::string* error) {
  std::vector<uint8_t> out;
  for (const ClassParams& c : params.classes) {
    out.push_back(c.speed);
    out.push_back(c.preference);
    Put16(out, c.multiplier);
  }
  Put16(out, params.costPerMinute);
  Put16(out, params.costPerKm);
  Put16(out, static_cast<uint16_t>(params.routeType));
  return WriteBytes(path, out, error);
}

int WriteLevelsFile(const char* path, const std::vector<uint8_t>& levels, std::string* error) {
  if (levels.size() > 65535) return Fail(error, "too many nodes for a level file"), -1;
  std::vector<uint8_t> out((levels.size() + 3) / 4, 0);
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] > 3) return Fail(error, "node " + std::to_string(i) + " has level " + std::to_string(levels[i])), -1;
    out[i / 4] = static_cast<uint8_t>(out[i / 4] | (levels[i] << (2 * (i % 4))));
  }
  return WriteBytes(path, out, error);
}

RoutingParams DefaultRoutingParams() {
  // Speeds by class: connector, main state road, state, provincial, minor, local, track, urban,
  // motorway, the unpaved forms of 1-6, ferry.
  static const uint8_t speeds[ROAD_CLASS_COUNT] = {30, 90, 80, 70, 60, 50, 30, 50, 110, 60, 50, 45, 40, 30, 20, 20};
  RoutingParams p{};
  for (int k = 0; k < ROAD_CLASS_COUNT; ++k) p.classes[k] = ClassParams{speeds[k], 100, 0};
  p.costPerMinute = 10;
  p.costPerKm = 10;
  p.routeType = RouteType::ByTime;
  return p;
}

uint32_t NetworkBuilder::AddNode(uint16_t x, uint16_t y) {
  nodes_.push_back(NodeRecord{y, x});
  levels_.push_back(0);
  return static_cast<uint32_t>(nodes_.size() - 1);
}

uint32_t NetworkBuilder::AddRoad(uint32_t a, uint32_t b, uint16_t roadClass, uint16_t length, bool oneway) {
  roads_.push_back(Road{a, b, roadClass, length, oneway});
  return static_cast<uint32_t>(roads_.size() - 1);
}

void NetworkBuilder::SetNodeLevel(uint32_t node, uint8_t level) {
  if (node >= levels_.size()) levels_.resize(node + 1, 0);
  levels_[node] = level;
  hasLevels_ = true;
}

int NetworkBuilder::Write(const char* directory, std::string* error) {
  const size_t n = nodes_.size();
  if (n > 65535) return Fail(error, "too many nodes: " + std::to_string(n) + " (at most 65535)"), -1;
  if (levels_.size() > n) return Fail(error, "a level is given for a node that does not exist"), -1;
  for (size_t i = 0; i < levels_.size(); ++i)
    if (levels_[i] > 3)
      return Fail(error, "node " + std::to_string(i) + " has level " + std::to_string(levels_[i])), -1;
  if (lengthUnit_ < 1 || lengthUnit_ > 100)
    return Fail(error, "length unit " + std::to_string(lengthUnit_) + " is not within 1..100"), -1;
  for (size_t r = 0; r < roads_.size(); ++r) {
    const Road& road = roads_[r];
    std::string which = "road " + std::to_string(r);
    if (road.a >= n || road.b >= n) return Fail(error, which + " joins a node that does not exist"), -1;
    if (road.roadClass > 15) return Fail(error, which + " has class " + std::to_string(road.roadClass)), -1;
    if (road.length > LINK_MAX_LENGTH)
      return Fail(error, which + " is " + std::to_string(road.length) + " long (at most 1023)"), -1;
  }

  // Number the nodes in ascending y; nodes of equal y keep the order they were added in.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t p, uint32_t q) { return nodes_[p].y < nodes_[q].y; });
  mapping_.assign(n, NONODE);
  std::vector<NodeRecord> sorted(n);
  for (size_t i = 0; i < n; ++i) {
    mapping_[order[i]] = static_cast<NodeIndex>(i);
    sorted[i] = nodes_[order[i]];
  }

  // Each road as its two partner links, in the order the roads were added within each node.
  std::vector<std::vector<LinkRecord>> links(n);
  std::vector<std::pair<size_t, size_t>> positions(roads_.size());
  for (size_t r = 0; r < roads_.size(); ++r) {
    const Road& road = roads_[r];
    NodeIndex a = mapping_[road.a], b = mapping_[road.b];
    positions[r].first = links[a].size();
    links[a].push_back(LinkRecord{b, LinkAttributes(road.roadClass, road.length, true, !road.oneway)});
    positions[r].second = links[b].size();
    links[b].push_back(LinkRecord{a, LinkAttributes(road.roadClass, road.length, !road.oneway, true)});
  }
  std::vector<LinkIndex> first(n + 1, 0);
  for (size_t i = 0; i < n; ++i) first[i + 1] = first[i] + static_cast<LinkIndex>(links[i].size());
  roadLinks_.resize(roads_.size());
  for (size_t r = 0; r < roads_.size(); ++r)
    roadLinks_[r] = {first[mapping_[roads_[r].a]] + static_cast<LinkIndex>(positions[r].first),
                     first[mapping_[roads_[r].b]] + static_cast<LinkIndex>(positions[r].second)};

  NetworkBounds bounds{0, 0, 0, 0};
  if (n > 0) {
    bounds = NetworkBounds{0xFFFF, 0xFFFF, 0, 0};
    for (const NodeRecord& node : sorted) {
      bounds.minX = std::min(bounds.minX, node.x);
      bounds.minY = std::min(bounds.minY, node.y);
      bounds.maxX = std::max(bounds.maxX, node.x);
      bounds.maxY = std::max(bounds.maxY, node.y);
    }
  }

  std::vector<uint8_t> levels(n, 0);
  for (size_t i = 0; i < levels_.size(); ++i) levels[mapping_[i]] = levels_[i];
  const std::string files[] = {Join(directory, "qivdata.ra"), Join(directory, "minmax.ra"),
                               Join(directory, "unicorn.ra"), Join(directory, "params.ra"),
                               Join(directory, "nlevels.ra")};
  bool ok = WriteNetworkFile(files[0].c_str(), sorted, links, error) == 0 &&
            WriteBoundsFile(files[1].c_str(), bounds, error) == 0 &&
            WriteLengthUnitFile(files[2].c_str(), lengthUnit_, error) == 0 &&
            WriteParamsFile(files[3].c_str(), params_, error) == 0 &&
            (!hasLevels_ || WriteLevelsFile(files[4].c_str(), levels, error) == 0);
  if (!ok) {
    // A half-written data directory is worse than none.
    for (const std::string& file : files) DosRemove(file.c_str());
    return -1;
  }
  return 0;
}

}  // namespace tarvik
