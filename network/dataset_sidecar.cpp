/*
 * Turns the text of dataset.json into a DataSetSidecar and back, and decides whether a data
 * directory's sidecar, projection and listed files can be used. CheckDataSet is the widest entry:
 * it reads the sidecar and, when that loads, runs the manifest check. Reading goes through
 * ParseSidecarText, which cuts the bulky name objects out before the JSON parser runs and keeps
 * the original text for later lookups; writing therefore has to load those names first. Failure
 * texts are predicates such as "is too large", to be read after the file's name.
 */
#include "network/dataset_sidecar.h"

#include <sys/stat.h>

#include <cerrno>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "network/data_directory.h"
#include "network/sidecar_names.h"
#include "platform/dos_file.h"
#include "platform/geodesy.h"
#include "platform/text_encoding.h"

namespace tarvik {

namespace {

// Six significant digits, in exponent form when that is shorter: 0.0000005 gives "5e-07".
std::string Shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

}  // namespace

// What makes a projection impossible on its own, whatever the network: numbers that are not finite, a
// scale or an earth that is not a size, an origin off the earth. The compiler writes a scale of
// 0.001 to 1000 units a km and the earth's radius; the bounds below leave room around both.
std::optional<std::string> ProjectionFault(const GridProjection& p) {
  for (double v : {p.originLon, p.originLat, p.meanLat, p.unitsPerKm, p.originX, p.originY, p.earthRadiusKm})
    if (!std::isfinite(v)) return "has an impossible projection: a number that is not finite";
  // This bound and the one on the radius keep UnitsPerDegreeLat well above zero, which ToWgs84
  // divides by.
  if (!(p.unitsPerKm >= 1e-6 && p.unitsPerKm <= 1e6))
    return "has an impossible projection: " + Shortest(p.unitsPerKm) + " grid units a km";
  if (!(p.earthRadiusKm >= 1000 && p.earthRadiusKm <= 100000))
    return "has an impossible projection: an earth of radius " + Shortest(p.earthRadiusKm) + " km";
  // The mean latitude has the tighter limit because UnitsPerDegreeLon scales with its cosine. At
  // 89 degrees that is still about 0.017; at 90 it would be practically zero and ToWgs84 would
  // give meaningless longitudes. The origin may lie on a pole or on the 180th meridian.
  if (!(std::fabs(p.meanLat) < 89) || !(std::fabs(p.originLat) <= 90) || !(std::fabs(p.originLon) <= 180))
    return "has an impossible projection: its origin or mean latitude is off the earth";
  return std::nullopt;
}

namespace {

using json = nlohmann::json;

bool ParseHex32(const std::string& text, uint32_t* value) {
  // The characters are checked before std::stoul sees them, because stoul would also take leading
  // blanks, a sign or a "0x" prefix. With at most eight digits the value fits 32 bits.
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  return true;
}

// A whole-number field of OBJECT within the range of Int. nlohmann's get<> would convert a
// floating-point value (6.7e20) or one out of range with undefined behaviour, so any other value is
// a wrong shape.
template <typename Int>
Int WholeNumberField(const json& object, const char* key) {
  const json& v = object.at(key);
  // The parser stores a whole number without a minus sign as unsigned and a negative one as
  // signed, so the two are tested apart. A size of -1 fails in_range for uint64_t, and 51640.0 is
  // a floating-point value; both end in the throw.
  if (v.is_number_unsigned() && std::in_range<Int>(v.get<uint64_t>())) return static_cast<Int>(v.get<uint64_t>());
  // is_number_integer is true for unsigned values as well; without the second test a large
  // unsigned value refused above would be read again as int64_t.
  if (v.is_number_integer() && !v.is_number_unsigned() && std::in_range<Int>(v.get<int64_t>()))
    return static_cast<Int>(v.get<int64_t>());
  throw std::runtime_error(std::string("has a '") + key + "' that is not a whole number in range");
}

// Reads the sidecar's fields; throws nlohmann's exceptions or std::runtime_error on a wrong shape.
void FromJson(const json& j, DataSetSidecar* s) {
  if (!j.is_object()) throw std::runtime_error("is not a JSON object");
  // The format is settled before any other field is touched, so a sidecar of another format is
  // reported as such and not as one with a missing field.
  s->format = WholeNumberField<int>(j, "format");
  if (s->format != DATASET_SIDECAR_FORMAT)
    throw std::runtime_error("has format " + std::to_string(s->format) + ", this program reads format " +
                             std::to_string(DATASET_SIDECAR_FORMAT));
  s->id = j.at("id").get<std::string>();
  const json& p = j.at("projection");
  GridProjection& pr = s->projection;
  pr.originLon = p.at("originLon").get<double>();
  pr.originLat = p.at("originLat").get<double>();
  pr.meanLat = p.at("meanLat").get<double>();
  pr.unitsPerKm = p.at("unitsPerKm").get<double>();
  // The grid origin and the earth's radius may be absent and then take these defaults; the four
  // fields above are required, since at() throws on a missing key. A value of the wrong type
  // throws in either case.
  pr.originX = p.value("originX", 0.0);
  pr.originY = p.value("originY", 0.0);
  pr.earthRadiusKm = p.value("earthRadiusKm", EARTH_RADIUS_KM);
  // Checked while reading, so that a loaded sidecar's projection can be inverted without dividing
  // by zero.
  if (std::optional<std::string> fault = ProjectionFault(pr)) throw std::runtime_error(*fault);
  s->snapLimitKm = 0;
  // An explicit 0 is refused, because 0 in the structure stands for "not given"; the writer leaves
  // the field out in that case.
  if (j.contains("snapLimitKm")) {
    const json& v = j.at("snapLimitKm");
    if (!v.is_number() || !(v.get<double>() > 0 && v.get<double>() <= 20000))
      throw std::runtime_error("has a 'snapLimitKm' that is not a distance from 0 to 20000 km");
    s->snapLimitKm = v.get<double>();
  }
  s->manifest.clear();
  for (const json& e : j.at("manifest")) {
    ManifestEntry entry;
    entry.file = e.at("file").get<std::string>();
    // An entry has to be a bare file name: both kinds of slash count as separators, since data
    // directories are given as program paths but opened as host paths.
    if (entry.file.empty() || entry.file.find_first_of("/\\") != std::string::npos || entry.file == "." ||
        entry.file == "..")
      throw std::runtime_error("names a manifest file outside the data directory");
    entry.size = WholeNumberField<uint64_t>(e, "size");
    // Without this key crc32 stays empty and the manifest check compares the size alone.
    if (e.contains("crc32")) {
      uint32_t crc = 0;
      if (!ParseHex32(e.at("crc32").get<std::string>(), &crc))
        throw std::runtime_error("has a CRC-32 that is not 8 hex digits for " + entry.file);
      entry.crc32 = crc;
    }
    s->manifest.push_back(std::move(entry));
  }
}

}  // namespace

double GridProjection::UnitsPerDegreeLat() const { return earthRadiusKm * DEG * unitsPerKm; }
double GridProjection::UnitsPerDegreeLon() const { return UnitsPerDegreeLat() * std::cos(meanLat * DEG); }

// x grows eastwards and y northwards. Nothing is clamped, so a position outside the grid gives
// coordinates outside it.
void GridProjection::ToGrid(GeoPosition p, double* x, double* y) const {
  *x = originX + (p.lon - originLon) * UnitsPerDegreeLon();
  *y = originY + (p.lat - originLat) * UnitsPerDegreeLat();
}

// Undoes ToGrid with the same two factors. GeoPosition takes the latitude first, hence y before x.
GeoPosition GridProjection::ToWgs84(double x, double y) const {
  return GeoPosition{originLat + (y - originY) / UnitsPerDegreeLat(), originLon + (x - originX) / UnitsPerDegreeLon()};
}

namespace {

// Parses the text of a sidecar, keeping the text itself (moved in, not copied) for the names.
SidecarStatus ParseSidecarText(std::string text, DataSetSidecar* sidecar, std::string* reason) {
  if (text.size() > MAX_SIDECAR_BYTES) {
    if (reason) *reason = "is too large";
    return SidecarStatus::Damaged;
  }
  try {
    // Filled aside and moved to *sidecar at the end, so a damaged text leaves the caller's sidecar
    // as it was.
    DataSetSidecar s;
    NameSpans spans = FindNameSpans(text);
    // The rest of the object, with null in place of the names (a few kilobytes); the names stay in
    // the text until they are asked for.
    struct Span {
      size_t begin, end;
    } cut[2] = {{spans.placesBegin, spans.placesEnd}, {spans.roadsBegin, spans.roadsEnd}};
    // JSON members may come in either order, and the copying below has to move forwards through
    // the text. An absent object begins at npos and so sorts last.
    if (cut[0].begin > cut[1].begin) std::swap(cut[0], cut[1]);
    std::string head;
    size_t at = 0;
    for (const Span& span : cut) {
      // An absent object is skipped without moving `at`, so the text around it is still copied.
      if (span.begin == std::string::npos || span.end <= span.begin) continue;
      // For example {"id":"x","places":{"A":{"name":"B"}},"roads":{}} becomes
      // {"id":"x","places":null,"roads":null}, which is still valid JSON. FromJson does not look
      // at either member.
      head.append(text, at, span.begin - at).append("null");
      at = span.end;
    }
    head.append(text, at, std::string::npos);
    FromJson(json::parse(head), &s);
    // The spans are offsets into this exact text, so the two are handed over together and the text
    // must stay unedited.
    if (head.size() != text.size())
      s.pending = std::make_shared<DataSetSidecar::PendingNames>(std::move(text), std::move(spans));
    *sidecar = std::move(s);
    return SidecarStatus::Loaded;
  } catch (const std::exception& e) {
    if (reason) *reason = e.what();
    return SidecarStatus::Damaged;
  }
}

}  // namespace

SidecarStatus ParseDataSetSidecar(const std::string& text, DataSetSidecar* sidecar, std::string* reason) {
  // The caller's text is copied here because the sidecar may keep it; ReadDataSetSidecar gives up
  // its own instead.
  return ParseSidecarText(text, sidecar, reason);
}

SidecarStatus ReadDataSetSidecar(const std::string& dataDirectory, DataSetSidecar* sidecar, std::string* reason) {
  std::string text;
  const int error =
      DosReadFile(DataFilePath(dataDirectory, DATASET_SIDECAR_FILE).c_str(), MAX_SIDECAR_BYTES, &text, nullptr);
  if (error != 0) {
    // Absent needs both the read and lstat to find nothing. lstat does not follow links, so a
    // symbolic link to a missing target counts as present and is reported as Damaged with "does
    // not exist".
    struct stat st;
    if (error == ENOENT && ::lstat(DataFileHostPath(dataDirectory, DATASET_SIDECAR_FILE).c_str(), &st) != 0 &&
        errno == ENOENT)
      return SidecarStatus::Absent;
    if (reason)
      *reason = error == ENOENT                      ? "does not exist"
                : error == EINVAL || error == EISDIR ? "is not a regular file"
                : error == EFBIG                     ? "is too large"
                : error == EIO || error == ENOMEM    ? "cannot be read"
                                                     : "cannot be opened";
    return SidecarStatus::Damaged;
  }
  return ParseSidecarText(std::move(text), sidecar, reason);
}

std::string FormatDataSetSidecar(const DataSetSidecar& s) {
  using ordered = nlohmann::ordered_json;
  // Names still pending are not in the maps; without this call a sidecar read from a file would be
  // written back without them.
  s.LoadNames();
  // The small members first, the names last.
  ordered j = ordered::object();
  j["format"] = s.format;
  j["id"] = s.id;
  const GridProjection& p = s.projection;
  j["projection"] = {{"originLon", p.originLon},        {"originLat", p.originLat}, {"meanLat", p.meanLat},
                     {"unitsPerKm", p.unitsPerKm},      {"originX", p.originX},     {"originY", p.originY},
                     {"earthRadiusKm", p.earthRadiusKm}};
  // Left out when not given, since FromJson would refuse a 0.
  if (s.snapLimitKm > 0) j["snapLimitKm"] = s.snapLimitKm;
  ordered manifest = ordered::array();
  for (const ManifestEntry& e : s.manifest) {
    ordered entry = {{"file", e.file}, {"size", e.size}};
    if (e.crc32) entry["crc32"] = HexDigits(*e.crc32, 8);
    manifest.push_back(std::move(entry));
  }
  j["manifest"] = std::move(manifest);
  ordered places = ordered::object();
  // The map is sorted by stored name, so equal contents give the same text. The keys are stored in
  // ISO 8859-1 and have to be converted, while the names in the values are UTF-8 already.
  for (const auto& [latin1, place] : s.places) {
    ordered value = {{"name", place.name}};
    if (!place.province.empty()) value["province"] = place.province;
    places[Latin1ToUtf8(latin1)] = std::move(value);
  }
  j["places"] = std::move(places);
  ordered roads = ordered::object();
  for (const auto& [latin1, utf8] : s.roads) roads[Latin1ToUtf8(latin1)] = utf8;
  j["roads"] = std::move(roads);
  // dump() throws if a string is not valid UTF-8.
  return j.dump() + "\n";
}

std::optional<std::string> ProjectionFault(const GridProjection& projection, const NetworkBounds& bounds) {
  // The projection's own numbers come first, because ToWgs84 below divides by what they make.
  if (std::optional<std::string> fault = ProjectionFault(projection)) return fault;
  // The projection is linear, so the corners of the network's extent are its extremes.
  for (uint16_t x : {bounds.minX, bounds.maxX})
    for (uint16_t y : {bounds.minY, bounds.maxY}) {
      // With about 1111.95 units a degree, y = 32767 lies 29.47 degrees north of the grid's
      // origin: from latitude 36 that is 65.47, from latitude 65 it is 94.47 and is refused.
      const GeoPosition p = projection.ToWgs84(x, y);
      if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || std::fabs(p.lat) > 90 || std::fabs(p.lon) > 180) {
        char where[96];
        std::snprintf(where, sizeof where, "(%u, %u) at latitude %.6g, longitude %.6g", x, y, p.lat, p.lon);
        return std::string("has a projection that puts the network's corner ") + where + ", off the earth";
      }
    }
  return std::nullopt;
}

DataSetCheck CheckDataSet(const std::string& dataDirectory, DataSetSidecar* sidecar,
                          const std::function<bool(const std::string&)>& checkWhenUsed) {
  // An absent sidecar leaves `problem` empty and `files` untouched, so the loaders read from the
  // directory themselves.
  DataSetCheck check;
  std::string reason;
  check.status = ReadDataSetSidecar(dataDirectory, sidecar, &reason);
  if (check.status == SidecarStatus::Damaged) {
    check.problem = ManifestMismatch{DATASET_SIDECAR_FILE, reason};
  } else if (check.status == SidecarStatus::Loaded) {
    check.problem = CheckManifest(dataDirectory, *sidecar, &check.files, checkWhenUsed);
  }
  return check;
}

}  // namespace tarvik
