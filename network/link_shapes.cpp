/*
 * Packs the polylines of a network's links into one binary file, reads them back and measures
 * them. The file is a 16-byte header, a table of link count plus one offsets, and the records end
 * to end; a record holds a point count and then the steps from point to point. ReadLinkShapes
 * fetches the bytes and Parse walks through the whole file once before accepting it, so Stored can
 * later index it directly. LinkLine gives a line for a link even when no shape is stored.
 */
#include "network/link_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/dos_file.h"
#include "platform/geodesy.h"

namespace tarvik {

namespace {

// Eight characters with no terminating zero, so sizeof MAGIC is exactly what the file holds.
constexpr char MAGIC[8] = {'T', 'V', 'K', 'S', 'H', 'A', 'P', '1'};
// The magic, then the link count at byte 8 and the length of the records at byte 12.
constexpr size_t HEADER_BYTES = 16;
// A unit is about 1.1 cm of latitude, and 180 degrees make 1800000000 units.
constexpr double UNITS_PER_DEGREE = 1e7;
constexpr int64_t MAX_LON_UNITS = 1800000000;
constexpr int64_t MAX_LAT_UNITS = 900000000;
// A shape file holds at most some points per link of a full network; far beyond that is no shape file.
constexpr uint64_t MAX_FILE_BYTES = 1ull << 30;

// Low byte first, whatever the byte order of the machine.
void PutU32(std::string* out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Does no bounds check: the caller must know that four bytes follow. The cast to unsigned char
// keeps a byte such as 0xFF from being sign-extended over the higher ones.
uint32_t GetU32(const std::string& in, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + k])) << (8 * k);
  return v;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
void PutVarint(std::string* out, uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

// Folds the sign into the lowest bit, so that short steps in either direction stay short as
// varints: 0, -1, 1, -2 become 0, 1, 2, 3.
uint64_t Zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t Unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

int64_t Units(double degrees) { return std::llround(degrees * UNITS_PER_DEGREE); }

// Reads records within [at, end): every read stops at the end.
class RecordReader {
 public:
  // Keeps a reference, so the string must outlive the reader.
  RecordReader(const std::string& bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
  bool Varint(uint64_t* v) {
    uint64_t result = 0;
    // Ten bytes at most, enough for 64 bits. A longer run of continuation bytes is refused, and *v
    // is written only on success.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= end_) return false;
      const uint8_t b = static_cast<uint8_t>(bytes_[at_++]);
      result |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) {
        *v = result;
        return true;
      }
    }
    return false;
  }
  bool AtEnd() const { return at_ == end_; }
  size_t Left() const { return end_ - at_; }

 private:
  const std::string& bytes_;
  size_t at_, end_;
};

// Decodes one record; false when it is damaged (out of its bounds, too few points, a point off the
// globe, bytes left over).
bool DecodeRecord(const std::string& bytes, size_t at, size_t end, std::vector<GeoPosition>* points) {
  RecordReader r(bytes, at, end);
  // Checking the count against the bytes left also bounds the reserve below, so a damaged count
  // cannot ask for a huge allocation.
  uint64_t count = 0;
  // Every point takes two bytes at least.
  if (!r.Varint(&count) || count < 2 || count > r.Left() / 2) return false;
  if (points) {
    points->clear();
    points->reserve(static_cast<size_t>(count));
  }
  // The first step is taken from 0, 0 and is thus the first point's own position.
  int64_t lon = 0, lat = 0;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t dx = 0, dy = 0;
    if (!r.Varint(&dx) || !r.Varint(&dy)) return false;
    const int64_t stepLon = Unzigzag(dx), stepLat = Unzigzag(dy);
    // Each step stays within the globe's span, so the sums cannot overflow.
    if (std::abs(stepLon) > 2 * MAX_LON_UNITS || std::abs(stepLat) > 2 * MAX_LAT_UNITS) return false;
    // The step limit is twice the range because a step may run from -180 to 180 degrees; the sum
    // still has to land on the globe.
    lon += stepLon;
    lat += stepLat;
    if (lon < -MAX_LON_UNITS || lon > MAX_LON_UNITS || lat < -MAX_LAT_UNITS || lat > MAX_LAT_UNITS) return false;
    if (points)
      points->push_back(
          GeoPosition{static_cast<double>(lat) / UNITS_PER_DEGREE, static_cast<double>(lon) / UNITS_PER_DEGREE});
  }
  // Bytes left over mean that the count and the offset table disagree.
  return r.AtEnd();
}

// The node whose link range holds l (ranges ascend with the node numbers).
NodeIndex OwnerOf(const RoadNetwork& network, LinkIndex l) {
  // The reverse link leads back to where l starts, which spares the search.
  const LinkIndex back = network.ReverseLink(l);
  if (back != NOROAD) return network.LinkTarget(back);
  // Finds the last node whose first link is not after l. A node without links shares its first
  // link with the next node, so the last one is the owner: with first links 0, 3, 3, 5 and l = 3
  // the search ends at node 2, not at the empty node 1.
  uint32_t lo = 0, hi = network.NodeCount();
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (network.FirstLink(static_cast<NodeIndex>(mid)) <= l)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<NodeIndex>(lo);
}

}  // namespace

std::string EncodeLinkShapes(const std::vector<std::vector<GeoPosition>>& byLink) {
  std::string data;
  std::string offsets;
  // Link l's record runs from offset l to offset l + 1, so the table needs one entry more than
  // there are links.
  PutU32(&offsets, 0);
  for (const std::vector<GeoPosition>& line : byLink) {
    // A line of fewer than two points writes nothing; its two offsets are then equal, which
    // readers take as no shape.
    if (line.size() >= 2) {
      PutVarint(&data, line.size());
      // Starting again from 0 for each line lets a record be decoded without the ones before it.
      int64_t lon = 0, lat = 0;
      for (const GeoPosition& p : line) {
        // Clamped to the limits DecodeRecord enforces, so that rounding at the edge of the globe
        // cannot make a record it would refuse.
        const int64_t x = std::clamp<int64_t>(Units(p.lon), -MAX_LON_UNITS, MAX_LON_UNITS);
        const int64_t y = std::clamp<int64_t>(Units(p.lat), -MAX_LAT_UNITS, MAX_LAT_UNITS);
        // The step is between rounded positions, so rounding errors do not add up along the line.
        // From longitude 26.0 to 26.0001 it is 1000 units, zigzag 2000, stored as D0 0F.
        PutVarint(&data, Zigzag(x - lon));
        PutVarint(&data, Zigzag(y - lat));
        lon = x;
        lat = y;
      }
    }
    PutU32(&offsets, static_cast<uint32_t>(data.size()));
  }
  std::string out(MAGIC, sizeof MAGIC);
  PutU32(&out, static_cast<uint32_t>(byLink.size()));
  PutU32(&out, static_cast<uint32_t>(data.size()));
  out += offsets;
  out += data;
  return out;
}

bool LinkShapes::Parse(std::string bytes, uint32_t linkCount, std::string* reason) {
  // Emptied first: after a failure the object holds no shapes and Stored answers false for any
  // link.
  bytes_.clear();
  linkCount_ = 0;
  auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  if (bytes.size() < HEADER_BYTES || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
    return fail("is not a shape file");
  const uint32_t count = GetU32(bytes, 8), dataBytes = GetU32(bytes, 12);
  if (count != linkCount)
    return fail("holds " + std::to_string(count) + " links; the network has " + std::to_string(linkCount));
  // Computed in 64 bits, so a large count cannot wrap around. Three links put the records at 16 +
  // 4 * 4 = 32.
  const uint64_t dataStart = HEADER_BYTES + 4ull * (static_cast<uint64_t>(count) + 1);
  // This exact match has to come before the loop, which reads the offset table without further
  // bounds checks.
  if (bytes.size() != dataStart + dataBytes)
    return fail("is " + std::to_string(bytes.size()) + " bytes; its counts make " +
                std::to_string(dataStart + dataBytes));
  // The offsets must start at 0, not fall and end at dataBytes, so the records cover the data
  // without gaps or overlaps. The record that ends at offset l is link l - 1's, hence the number
  // in the second message.
  uint32_t previous = 0;
  for (uint32_t l = 0; l <= count; ++l) {
    const uint32_t offset = GetU32(bytes, HEADER_BYTES + 4ull * l);
    if ((l == 0 && offset != 0) || offset < previous || offset > dataBytes || (l == count && offset != dataBytes))
      return fail("has a damaged offset table (link " + std::to_string(l) + ")");
    if (l > 0 && offset > previous &&
        !DecodeRecord(bytes, static_cast<size_t>(dataStart + previous), static_cast<size_t>(dataStart + offset),
                      nullptr))
      return fail("has a damaged shape (link " + std::to_string(l - 1) + ")");
    previous = offset;
  }
  bytes_ = std::move(bytes);
  linkCount_ = count;
  return true;
}

bool LinkShapes::Stored(LinkIndex l, std::vector<GeoPosition>* points) const {
  if (l >= linkCount_) return false;
  // The same layout as in Parse, whose checks make these reads stay within bytes_.
  const size_t dataStart = HEADER_BYTES + 4 * (static_cast<size_t>(linkCount_) + 1);
  const uint32_t from = GetU32(bytes_, HEADER_BYTES + 4 * static_cast<size_t>(l));
  const uint32_t to = GetU32(bytes_, HEADER_BYTES + 4 * (static_cast<size_t>(l) + 1));
  if (to <= from) return false;
  return DecodeRecord(bytes_, dataStart + from, dataStart + to, points);
}

LinkShapeStatus ReadLinkShapes(const RoadNetwork& network, LinkShapes* shapes, std::string* reason,
                               const DataFileSet* files) {
  *shapes = LinkShapes();
  std::string bytes;
  // The bytes the manifest check kept, if it did; otherwise the file is read from the network's
  // directory.
  const DataFileBytes kept = files ? files->Find(LINK_SHAPE_FILE) : nullptr;
  // A file whose check was left until now and that does not belong is refused, not read again.
  if (const ManifestMismatch* refused = !kept && files ? files->Refusal(LINK_SHAPE_FILE) : nullptr) {
    if (reason) *reason = refused->reason;
    return LinkShapeStatus::Damaged;
  }
  if (kept) {
    if (kept->size() > MAX_FILE_BYTES) {
      if (reason) *reason = "is too large";
      return LinkShapeStatus::Damaged;
    }
    bytes.assign(kept->begin(), kept->end());
  } else {
    const int error = DosReadFile(network.FilePath(LINK_SHAPE_FILE).c_str(), MAX_FILE_BYTES, &bytes);
    // A data set without shapes is a normal case and gets no reason; LinkLine then draws straight
    // lines.
    if (error == ENOENT) return LinkShapeStatus::Absent;
    if (error != 0) {
      if (reason)
        *reason = error == EFBIG                    ? std::string("is too large")
                  : error == EIO || error == ENOMEM ? std::string("cannot be read")
                                                    : OpenFailureReason(error);
      return LinkShapeStatus::Damaged;
    }
  }
  if (!shapes->Parse(std::move(bytes), network.LinkCount(), reason)) return LinkShapeStatus::Damaged;
  return LinkShapeStatus::Loaded;
}

std::vector<GeoPosition> LinkLine(const RoadNetwork& network, const LinkShapes& shapes,
                                  const GridProjection& projection, LinkIndex l) {
  std::vector<GeoPosition> line;
  if (shapes.Stored(l, &line)) return line;
  const LinkIndex back = network.ReverseLink(l);
  // One stored direction serves both: the opposite link's points are turned round to run from l's
  // start to its end.
  if (back != NOROAD && shapes.Stored(back, &line)) {
    std::reverse(line.begin(), line.end());
    return line;
  }
  const NodeIndex owner = OwnerOf(network, l), target = network.LinkTarget(l);
  // A failed Stored may leave points in the vector, so it is emptied before the straight line
  // between the two nodes is built.
  line.clear();
  line.push_back(projection.ToWgs84(network.NodeX(owner), network.NodeY(owner)));
  line.push_back(projection.ToWgs84(network.NodeX(target), network.NodeY(target)));
  return line;
}

// The haversine formula, on a sphere. One degree of latitude at a radius of 6371 km gives about
// 111195 m.
double DistanceMetres(const GeoPosition& a, const GeoPosition& b, double earthRadiusKm) {
  const double la1 = a.lat * DEG, la2 = b.lat * DEG;
  const double dla = la2 - la1, dlo = (b.lon - a.lon) * DEG;
  const double h =
      std::sin(dla / 2) * std::sin(dla / 2) + std::cos(la1) * std::cos(la2) * std::sin(dlo / 2) * std::sin(dlo / 2);
  // Rounding can lift the root just above 1 for points on opposite sides of the earth, where asin
  // would return NaN. The 2000 is the formula's 2 times 1000 metres a km.
  return 2000.0 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

double LineKm(const std::vector<GeoPosition>& line, double earthRadiusKm) {
  double m = 0;
  // Starts at the second point, so an empty line or a single point measures 0.
  for (size_t i = 1; i < line.size(); ++i) m += DistanceMetres(line[i - 1], line[i], earthRadiusKm);
  return m / 1000.0;
}

}  // namespace tarvik
