#include "network/sidecar_names.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <utility>

#include "network/dataset_sidecar.h"

namespace tarvik {

namespace {

using json = nlohmann::json;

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

}  // namespace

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

}  // namespace tarvik
