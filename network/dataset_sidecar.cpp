#include "network/dataset_sidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "platform/crc32.h"
#include "platform/dos_file.h"
#include "platform/text_encoding.h"

namespace tarvik {

namespace {

using json = nlohmann::json;

constexpr double DEGREE = std::numbers::pi / 180.0;

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

bool ParseHex32(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  return true;
}

// Opens a regular file for reading without blocking (a FIFO or a device in place of a data file must
// not hang the program), or -1 with the reason.
int OpenRegularFile(const std::string& hostPath, uint64_t* size, std::string* reason) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *reason = errno == ENOENT ? "does not exist" : "cannot be opened";
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *reason = "is not a regular file";
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

// Calls consume(bytes, count) for the file's bytes, at most its size at opening; false on an error.
template <typename Consume>
bool ReadRegularFile(const std::string& hostPath, uint64_t maxBytes, uint64_t* size, std::string* reason,
                     Consume consume) {
  uint64_t expected = 0;
  const int fd = OpenRegularFile(hostPath, &expected, reason);
  if (fd < 0) return false;
  if (expected > maxBytes) {
    ::close(fd);
    *reason = "is too large";
    return false;
  }
  unsigned char buffer[16384];
  uint64_t total = 0;
  while (total < expected) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, expected - total));
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      *reason = "cannot be read";
      return false;
    }
    if (got == 0) break;
    consume(buffer, static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
  }
  ::close(fd);
  *size = total;
  return true;
}

std::string DataFileHostPath(const std::string& dataDirectory, const std::string& file) {
  return DosResolvePath((dataDirectory + "\\" + file).c_str());
}

// The stored ISO 8859-1 bytes of a key written as UTF-8; false outside ISO 8859-1.
bool ToStoredKey(const std::string& key, std::string* latin1) {
  latin1->clear();
  for (size_t i = 0; i < key.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      latin1->push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < key.size()) {
      latin1->push_back(static_cast<char>(((c & 0x03) << 6) | (key[++i] & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The closing quote of a JSON string whose text begins at i (after its opening quote), or end:
// the next quote not escaped by an odd run of backslashes.
size_t StringEnd(const std::string& text, size_t i, size_t end) {
  const char* base = text.data();
  while (i < end) {
    const void* found = std::memchr(base + i, '"', end - i);
    if (!found) return end;
    const size_t quote = static_cast<size_t>(static_cast<const char*>(found) - base);
    size_t backslashes = 0;
    while (quote - backslashes > i && base[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote;
    i = quote + 1;
  }
  return end;
}

// Where each member's value lies in the text of an object [begin, end), by the member's stored
// (ISO 8859-1) key; a key given twice counts with its last value. A byte scan that knows strings
// and nesting: the values are parsed one by one when a name is asked for, since reading some
// thousand names costs more than the rest of a query. A member that is no object has no names;
// a key that is not ISO 8859-1 names nothing.
void IndexMembers(const std::string& text, std::pair<size_t, size_t> span,
                  std::unordered_map<std::string, std::pair<size_t, size_t>>* index) {
  index->clear();
  if (span.first == std::string::npos || span.second <= span.first || span.second > text.size()) return;
  size_t i = span.first;
  const size_t end = span.second;
  while (i < end && IsJsonSpace(text[i])) ++i;
  if (i >= end || text[i] != '{') return;
  ++i;
  std::string latin1;
  while (i < end) {
    while (i < end && (IsJsonSpace(text[i]) || text[i] == ',')) ++i;
    if (i >= end || text[i] != '"') return;  // the end of the object, or no object after all
    const size_t keyBegin = ++i;
    i = StringEnd(text, keyBegin, end);
    if (i >= end) return;
    std::string key = text.substr(keyBegin, i - keyBegin);
    const bool escaped = key.find('\\') != std::string::npos;
    ++i;
    while (i < end && IsJsonSpace(text[i])) ++i;
    if (i >= end || text[i] != ':') return;
    const size_t valueBegin = ++i;
    int depth = 0;
    for (; i < end; ++i) {
      const char c = text[i];
      if (c == '"') {
        i = StringEnd(text, i + 1, end);
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    if (escaped) {
      try {
        key = json::parse("\"" + key + "\"").get<std::string>();
      } catch (const std::exception&) {
        continue;
      }
    }
    if (ToStoredKey(key, &latin1)) (*index)[latin1] = {valueBegin, i};
  }
}

// A place's value: an object with a string "name" and, when present, a string "province".
std::optional<SidecarPlace> PlaceFromJson(const std::string& text, std::pair<size_t, size_t> span) {
  const json value = json::parse(text.begin() + static_cast<std::ptrdiff_t>(span.first),
                                 text.begin() + static_cast<std::ptrdiff_t>(span.second), nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto name = value.find("name");
  const auto province = value.find("province");
  if (name == value.end() || !name->is_string() || (province != value.end() && !province->is_string()))
    return std::nullopt;
  return SidecarPlace{name->get<std::string>(), province != value.end() ? province->get<std::string>() : ""};
}

std::optional<std::string> RoadFromJson(const std::string& text, std::pair<size_t, size_t> span) {
  const json value = json::parse(text.begin() + static_cast<std::ptrdiff_t>(span.first),
                                 text.begin() + static_cast<std::ptrdiff_t>(span.second), nullptr, false);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// Where the values of the top-level members "places" and "roads" lie in a JSON object's text
// ([begin, end) each; npos when absent). A byte scan that knows strings and nesting and nothing
// else: the values are cut out before the rest is parsed and parsed only when a name is asked for,
// since reading thousands of names costs more than the rest of a query.
struct NameSpans {
  size_t placesBegin = std::string::npos, placesEnd = std::string::npos;
  size_t roadsBegin = std::string::npos, roadsEnd = std::string::npos;
};
NameSpans FindNameSpans(const std::string& text) {
  NameSpans spans;
  int depth = 0;
  size_t* pendingEnd = nullptr;  // the member whose value is being skipped
  int valueDepth = 0;
  std::string lastKey;
  bool expectValue = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const size_t start = i + 1;
      i = StringEnd(text, i + 1, text.size());
      if (depth == 1 && !expectValue && !pendingEnd) lastKey = text.substr(start, i - start);
      continue;
    }
    if (c == ':' && depth == 1 && !pendingEnd) {
      expectValue = true;
      size_t v = i + 1;
      while (v < text.size() && (text[v] == ' ' || text[v] == '\n' || text[v] == '\r' || text[v] == '\t')) ++v;
      if (lastKey == "places" || lastKey == "roads") {
        const bool places = lastKey == "places";
        (places ? spans.placesBegin : spans.roadsBegin) = v;
        pendingEnd = places ? &spans.placesEnd : &spans.roadsEnd;
        valueDepth = depth;
      }
      continue;
    }
    if (c == ',' && depth == 1) expectValue = false;
    if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']')
      --depth;
    if (!pendingEnd) continue;
    // The value ends at its own closing bracket (kept), or a scalar at the comma or the end of the
    // object after it (not kept).
    size_t end = std::string::npos;
    if (depth == valueDepth && (c == '}' || c == ']'))
      end = i + 1;
    else if ((depth == valueDepth && c == ',') || depth < valueDepth)
      end = i;
    if (end != std::string::npos) {
      *pendingEnd = end;
      pendingEnd = nullptr;
      expectValue = false;
    }
  }
  if (pendingEnd) *pendingEnd = text.size();
  return spans;
}

// A whole-number field of OBJECT within the range of Int. nlohmann's get<> would convert a
// floating-point value (6.7e20) or one out of range with undefined behaviour, so any other value is
// a wrong shape.
template <typename Int>
Int WholeNumberField(const json& object, const char* key) {
  const json& v = object.at(key);
  if (v.is_number_unsigned() && std::in_range<Int>(v.get<uint64_t>())) return static_cast<Int>(v.get<uint64_t>());
  if (v.is_number_integer() && !v.is_number_unsigned() && std::in_range<Int>(v.get<int64_t>()))
    return static_cast<Int>(v.get<int64_t>());
  throw std::runtime_error(std::string("has a '") + key + "' that is not a whole number in range");
}

// Reads the sidecar's fields; throws nlohmann's exceptions or std::runtime_error on a wrong shape.
void FromJson(const json& j, DataSetSidecar* s) {
  if (!j.is_object()) throw std::runtime_error("is not a JSON object");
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
  pr.originX = p.value("originX", 0.0);
  pr.originY = p.value("originY", 0.0);
  pr.earthRadiusKm = p.value("earthRadiusKm", 6371.0);
  if (!(pr.unitsPerKm > 0) || !(pr.earthRadiusKm > 0) || !(std::fabs(pr.meanLat) < 89))
    throw std::runtime_error("has an impossible projection");
  s->manifest.clear();
  for (const json& e : j.at("manifest")) {
    ManifestEntry entry;
    entry.file = e.at("file").get<std::string>();
    if (entry.file.empty() || entry.file.find_first_of("/\\") != std::string::npos || entry.file == "." ||
        entry.file == "..")
      throw std::runtime_error("names a manifest file outside the data directory");
    entry.size = WholeNumberField<uint64_t>(e, "size");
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

double GridProjection::UnitsPerDegreeLat() const { return earthRadiusKm * DEGREE * unitsPerKm; }
double GridProjection::UnitsPerDegreeLon() const { return UnitsPerDegreeLat() * std::cos(meanLat * DEGREE); }

void GridProjection::ToGrid(GeoPosition p, double* x, double* y) const {
  *x = originX + (p.lon - originLon) * UnitsPerDegreeLon();
  *y = originY + (p.lat - originLat) * UnitsPerDegreeLat();
}

GeoPosition GridProjection::ToWgs84(double x, double y) const {
  return GeoPosition{originLat + (y - originY) / UnitsPerDegreeLat(), originLon + (x - originX) / UnitsPerDegreeLon()};
}

void DataSetSidecar::IndexNames() const {
  if (pendingNames.empty() || indexed) return;
  IndexMembers(pendingNames, placesSpan, &placeIndex);
  IndexMembers(pendingNames, roadsSpan, &roadIndex);
  indexed = true;
}

void DataSetSidecar::LoadNames() const {
  if (pendingNames.empty()) return;
  IndexNames();
  for (const auto& [latin1, span] : placeIndex)
    if (std::optional<SidecarPlace> place = PlaceFromJson(pendingNames, span)) places[latin1] = std::move(*place);
  for (const auto& [latin1, span] : roadIndex)
    if (std::optional<std::string> road = RoadFromJson(pendingNames, span)) roads[latin1] = std::move(*road);
  placeIndex.clear();
  roadIndex.clear();
  pendingNames.clear();
  indexed = false;
}

const std::map<std::string, SidecarPlace>& DataSetSidecar::Places() const {
  LoadNames();
  return places;
}

const SidecarPlace* DataSetSidecar::Place(const std::string& latin1) const {
  IndexNames();
  if (auto at = placeIndex.find(latin1); at != placeIndex.end()) {
    if (std::optional<SidecarPlace> place = PlaceFromJson(pendingNames, at->second)) places[latin1] = std::move(*place);
    placeIndex.erase(at);
  }
  auto it = places.find(latin1);
  return it == places.end() ? nullptr : &it->second;
}

const std::string* DataSetSidecar::Road(const std::string& latin1) const {
  IndexNames();
  if (auto at = roadIndex.find(latin1); at != roadIndex.end()) {
    if (std::optional<std::string> road = RoadFromJson(pendingNames, at->second)) roads[latin1] = std::move(*road);
    roadIndex.erase(at);
  }
  auto it = roads.find(latin1);
  return it == roads.end() ? nullptr : &it->second;
}

namespace {

// Parses the text of a sidecar, keeping the text itself (moved in, not copied) for the names.
SidecarStatus ParseSidecarText(std::string text, DataSetSidecar* sidecar, std::string* reason) {
  try {
    DataSetSidecar s;
    const NameSpans spans = FindNameSpans(text);
    // The rest of the object, with null in place of the names (a few kilobytes); the names stay in
    // the text until they are asked for.
    struct Span {
      size_t begin, end;
    } cut[2] = {{spans.placesBegin, spans.placesEnd}, {spans.roadsBegin, spans.roadsEnd}};
    if (cut[0].begin > cut[1].begin) std::swap(cut[0], cut[1]);
    std::string head;
    size_t at = 0;
    for (const Span& span : cut) {
      if (span.begin == std::string::npos || span.end <= span.begin) continue;
      head.append(text, at, span.begin - at).append("null");
      at = span.end;
    }
    head.append(text, at, std::string::npos);
    FromJson(json::parse(head), &s);
    if (head.size() != text.size()) {
      s.pendingNames = std::move(text);
      s.placesSpan = {spans.placesBegin, spans.placesEnd};
      s.roadsSpan = {spans.roadsBegin, spans.roadsEnd};
    }
    *sidecar = std::move(s);
    return SidecarStatus::Loaded;
  } catch (const std::exception& e) {
    if (reason) *reason = e.what();
    return SidecarStatus::Damaged;
  }
}

}  // namespace

SidecarStatus ParseDataSetSidecar(const std::string& text, DataSetSidecar* sidecar, std::string* reason) {
  return ParseSidecarText(text, sidecar, reason);
}

SidecarStatus ReadDataSetSidecar(const std::string& dataDirectory, DataSetSidecar* sidecar, std::string* reason) {
  const std::string path = DataFileHostPath(dataDirectory, DATASET_SIDECAR_FILE);
  struct stat st;
  const bool statted = ::lstat(path.c_str(), &st) == 0;
  if (!statted && errno == ENOENT) return SidecarStatus::Absent;
  // A sidecar is small; a file of many megabytes is not one (and must not make the start slow).
  constexpr uint64_t MAX_SIDECAR_BYTES = 64u << 20;
  std::string text;
  if (statted && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= MAX_SIDECAR_BYTES)
    text.reserve(static_cast<size_t>(st.st_size));  // one buffer, not a chain of growing copies
  uint64_t size = 0;
  std::string why;
  if (!ReadRegularFile(path, MAX_SIDECAR_BYTES, &size, &why, [&](const unsigned char* bytes, size_t count) {
        text.append(reinterpret_cast<const char*>(bytes), count);
      })) {
    if (reason) *reason = why;
    return SidecarStatus::Damaged;
  }
  return ParseSidecarText(std::move(text), sidecar, reason);
}

std::string FormatDataSetSidecar(const DataSetSidecar& s) {
  using ordered = nlohmann::ordered_json;
  s.LoadNames();
  // The small members first, the names last.
  ordered j = ordered::object();
  j["format"] = s.format;
  j["id"] = s.id;
  const GridProjection& p = s.projection;
  j["projection"] = {{"originLon", p.originLon},        {"originLat", p.originLat}, {"meanLat", p.meanLat},
                     {"unitsPerKm", p.unitsPerKm},      {"originX", p.originX},     {"originY", p.originY},
                     {"earthRadiusKm", p.earthRadiusKm}};
  ordered manifest = ordered::array();
  for (const ManifestEntry& e : s.manifest) {
    ordered entry = {{"file", e.file}, {"size", e.size}};
    if (e.crc32) entry["crc32"] = Hex(*e.crc32, 8);
    manifest.push_back(std::move(entry));
  }
  j["manifest"] = std::move(manifest);
  ordered places = ordered::object();
  for (const auto& [latin1, place] : s.places) {
    ordered value = {{"name", place.name}};
    if (!place.province.empty()) value["province"] = place.province;
    places[Latin1ToUtf8(latin1)] = std::move(value);
  }
  j["places"] = std::move(places);
  ordered roads = ordered::object();
  for (const auto& [latin1, utf8] : s.roads) roads[Latin1ToUtf8(latin1)] = utf8;
  j["roads"] = std::move(roads);
  return j.dump() + "\n";
}

std::optional<uint32_t> FileCrc32(const std::string& hostPath, uint64_t* size, std::string* reason) {
  uint32_t crc = 0;
  uint64_t total = 0;
  std::string why;
  if (!ReadRegularFile(hostPath, UINT64_MAX, &total, &why,
                       [&](const unsigned char* bytes, size_t count) { crc = Crc32(crc, bytes, count); })) {
    if (reason) *reason = why;
    return std::nullopt;
  }
  if (size) *size = total;
  return crc;
}

std::optional<ManifestEntry> MeasureDataFile(const std::string& hostDirectory, const std::string& file, bool withCrc) {
  ManifestEntry entry;
  entry.file = file;
  std::optional<uint32_t> crc = FileCrc32(hostDirectory + "/" + file, &entry.size, nullptr);
  if (!crc) return std::nullopt;
  if (withCrc) entry.crc32 = crc;
  return entry;
}

std::string DataSetIdOf(const std::vector<ManifestEntry>& manifest) {
  // Two CRCs of the listed facts, one over them forwards and one with a different seed, make the id.
  std::string facts;
  for (const ManifestEntry& e : manifest)
    facts += e.file + ":" + std::to_string(e.size) + ":" + (e.crc32 ? Hex(*e.crc32, 8) : "-") + "\n";
  const auto* bytes = reinterpret_cast<const unsigned char*>(facts.data());
  const uint32_t a = Crc32(0, bytes, facts.size());
  const uint32_t b = Crc32(0x5441525655L & 0xFFFFFFFF, bytes, facts.size());
  return Hex((uint64_t(a) << 32) | b, 16);
}

std::optional<ManifestMismatch> CheckManifest(const std::string& dataDirectory, const DataSetSidecar& sidecar) {
  for (const ManifestEntry& e : sidecar.manifest) {
    const std::string path = DataFileHostPath(dataDirectory, e.file);
    struct stat st;
    // Absent: the loader decides whether the set can do without the file.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) continue;
    uint64_t size = 0;
    std::string reason;
    std::optional<uint32_t> crc = FileCrc32(path, &size, &reason);
    if (!crc) return ManifestMismatch{e.file, reason};
    if (size != e.size)
      return ManifestMismatch{
          e.file, "is " + std::to_string(size) + " bytes; the data set's is " + std::to_string(e.size) + " bytes"};
    if (e.crc32 && *crc != *e.crc32)
      return ManifestMismatch{e.file, "has CRC-32 " + Hex(*crc, 8) + "; the data set's has " + Hex(*e.crc32, 8)};
  }
  return std::nullopt;
}

DataSetCheck CheckDataSet(const std::string& dataDirectory, DataSetSidecar* sidecar) {
  DataSetCheck check;
  std::string reason;
  check.status = ReadDataSetSidecar(dataDirectory, sidecar, &reason);
  if (check.status == SidecarStatus::Damaged) {
    check.problem = ManifestMismatch{DATASET_SIDECAR_FILE, reason};
  } else if (check.status == SidecarStatus::Loaded) {
    check.problem = CheckManifest(dataDirectory, *sidecar);
  }
  return check;
}

}  // namespace tarvik
