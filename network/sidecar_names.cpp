#include "network/sidecar_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "network/dataset_sidecar.h"
#include "platform/text_encoding.h"

namespace tarvik {

namespace {

using json = nlohmann::json;

// The bytes that matter to a scan of JSON structure outside strings.
enum ByteKind : uint8_t { PLAIN, QUOTE, OPEN, CLOSE, COMMA, COLON };
constexpr std::array<uint8_t, 256> BYTE_KINDS = [] {
  std::array<uint8_t, 256> kinds{};
  kinds['"'] = QUOTE;
  kinds['{'] = kinds['['] = OPEN;
  kinds['}'] = kinds[']'] = CLOSE;
  kinds[','] = COMMA;
  kinds[':'] = COLON;
  return kinds;
}();

ByteKind KindOf(char c) { return static_cast<ByteKind>(BYTE_KINDS[static_cast<unsigned char>(c)]); }

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The first byte of a word of 8 that is a quote or a backslash (its index), or 8: the classic test
// for a zero byte on the word with each of the two bytes taken away (no false hit below the first).
int QuoteOrBackslashIn(uint64_t word) {
  constexpr uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
  const uint64_t quotes = word ^ (ONES * '"'), backslashes = word ^ (ONES * '\\');
  const uint64_t hits = ((quotes - ONES) & ~quotes & HIGHS) | ((backslashes - ONES) & ~backslashes & HIGHS);
  return hits == 0 ? 8 : std::countr_zero(hits) / 8;
}

// The closing quote of a JSON string whose text begins at i (after its opening quote), or end: the
// next quote not escaped by a backslash, eight bytes a step where none of them is either.
size_t StringEnd(const char* text, size_t i, size_t end) {
  while (i < end) {
#if defined(__SSE2__)
    // Sixteen bytes a step where the machine compares them at once.
    if (end - i >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const int hits = _mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
      if (hits == 0) {
        i += 16;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hits)));
      if (text[i] == '"') return i;
      i += 2;
      continue;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      if (end - i >= 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        const int at = QuoteOrBackslashIn(word);
        i += static_cast<size_t>(at);
        if (at == 8) continue;
      }
    }
    if (text[i] == '"') return i;
    i += text[i] == '\\' ? 2 : 1;  // an escaped byte is no quote
  }
  return end;
}

// From the first byte of a member's value, the byte that ends it: the comma after it or the
// bracket that closes the object around it (at the same depth), or end.
size_t ValueEnd(const char* text, size_t i, size_t end) {
  int depth = 0;
  for (; i < end; ++i) {
    switch (KindOf(text[i])) {
      case QUOTE:
        i = StringEnd(text, i + 1, end);
        break;
      case OPEN:
        ++depth;
        break;
      case CLOSE:
        if (depth == 0) return i;
        --depth;
        break;
      case COMMA:
        if (depth == 0) return i;
        break;
      default:
        break;
    }
  }
  return end;
}

// ValueEnd of a member's value, found at once for the form the map compiler writes a place in,
// {"name":"..."} or {"name":"...","province":"..."} right before the comma or brace after it; any
// other value is scanned byte by byte.
size_t PlaceValueEnd(const char* text, size_t i, size_t end) {
  static constexpr char NAME[] = "{\"name\":\"", PROVINCE[] = ",\"province\":\"";
  constexpr size_t NAME_SIZE = sizeof NAME - 1, PROVINCE_SIZE = sizeof PROVINCE - 1;
  // (Compared by a fixed count of bytes, which the compiler does in place.)
  if (end - i > NAME_SIZE && std::memcmp(text + i, NAME, NAME_SIZE) == 0) {
    size_t at = StringEnd(text, i + NAME_SIZE, end) + 1;
    if (at < end && end - at > PROVINCE_SIZE && std::memcmp(text + at, PROVINCE, PROVINCE_SIZE) == 0)
      at = StringEnd(text, at + PROVINCE_SIZE, end) + 1;
    if (at + 1 < end && text[at] == '}' && (text[at + 1] == ',' || text[at + 1] == '}')) return at + 1;
  }
  return ValueEnd(text, i, end);
}

// Whether the UTF-8 bytes of a key are ISO 8859-1 text (each byte above 0x7F part of a two-byte
// C2 or C3 sequence), and whether they are that text's own UTF-8 form (the continuation bytes in
// range). A key outside ISO 8859-1 names nothing.
bool IsLatin1Key(std::string_view key, bool* canonical) {
  *canonical = true;
  // Most keys are ASCII: eight bytes a step up to the first byte above 0x7F.
  size_t i = 0;
  for (uint64_t word; i + 8 <= key.size(); i += 8) {
    std::memcpy(&word, key.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  for (; i < key.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) continue;
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= key.size()) return false;
    const unsigned char next = static_cast<unsigned char>(key[++i]);
    if (next < 0x80 || next > 0xBF) *canonical = false;
  }
  return true;
}

// The ISO 8859-1 text of a key IsLatin1Key takes.
bool StoredKeyOf(std::string_view key, std::string* latin1, bool* canonical) {
  if (!IsLatin1Key(key, canonical)) return false;
  latin1->clear();
  for (size_t i = 0; i < key.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      latin1->push_back(static_cast<char>(c));
    } else {
      const unsigned char next = static_cast<unsigned char>(key[++i]);
      latin1->push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
    }
  }
  return true;
}

std::string_view KeyOf(const std::string& text, const std::vector<std::string>& ownKeys, const NameMember& m) {
  return m.own ? std::string_view(ownKeys[m.keyBegin])
               : std::string_view(text).substr(m.keyBegin, m.keyEnd - m.keyBegin);
}

// Notes the members of the object whose value begins at `begin` (its opening brace), sorted by key
// (a key given twice keeps its order, so its last value is the last of its run); the keys the text
// does not hold as they are go to ownKeys. Returns where the scan stopped: the object's closing
// brace when it is one.
size_t NoteMembers(const std::string& text, size_t begin, std::vector<NameMember>* members,
                   std::vector<std::string>* ownKeys) {
  members->clear();
  const char* p = text.data();
  size_t i = begin + 1;
  const size_t end = text.size();
  bool sorted = true;
  members->reserve(text.size() / 48);  // a name takes some 50 bytes
  while (i < end) {
    while (i < end && (IsJsonSpace(p[i]) || p[i] == ',')) ++i;
    if (i >= end || p[i] != '"') break;  // the end of the object, or no object after all
    NameMember m;
    m.keyBegin = static_cast<uint32_t>(++i);
    i = StringEnd(p, m.keyBegin, end);
    if (i >= end) break;
    m.keyEnd = static_cast<uint32_t>(i);
    ++i;
    while (i < end && IsJsonSpace(p[i])) ++i;
    if (i >= end || p[i] != ':') break;
    m.valueBegin = static_cast<uint32_t>(++i);
    i = PlaceValueEnd(p, i, end);
    m.valueEnd = static_cast<uint32_t>(i);
    std::string_view key(p + m.keyBegin, m.keyEnd - m.keyBegin);
    std::string unescaped;
    if (key.find('\\') != std::string_view::npos) {
      try {
        unescaped = json::parse("\"" + std::string(key) + "\"").get<std::string>();
      } catch (const std::exception&) {
        continue;
      }
      key = unescaped;
      m.own = true;
    }
    bool canonical = true;
    if (!IsLatin1Key(key, &canonical)) continue;
    if (!canonical) m.own = true;
    if (m.own) {
      std::string latin1;
      StoredKeyOf(key, &latin1, &canonical);
      m.keyBegin = static_cast<uint32_t>(ownKeys->size());
      m.keyEnd = 0;
      ownKeys->push_back(Latin1ToUtf8(latin1));
    }
    if (sorted && !members->empty() && KeyOf(text, *ownKeys, m) < KeyOf(text, *ownKeys, members->back()))
      sorted = false;
    members->push_back(m);
  }
  // The map compiler writes the names in order; other writers need not.
  if (!sorted)
    std::stable_sort(members->begin(), members->end(), [&](const NameMember& a, const NameMember& b) {
      return KeyOf(text, *ownKeys, a) < KeyOf(text, *ownKeys, b);
    });
  return i;
}

// The member of a stored (ISO 8859-1) name: the last one given with that key; null when none.
const NameMember* FindMember(const std::string& text, const NameSpans& spans, const std::vector<NameMember>& members,
                             const std::string& latin1) {
  const std::string utf8 = Latin1ToUtf8(latin1);
  const auto after =
      std::upper_bound(members.begin(), members.end(), std::string_view(utf8),
                       [&](std::string_view key, const NameMember& m) { return key < KeyOf(text, spans.ownKeys, m); });
  if (after == members.begin() || KeyOf(text, spans.ownKeys, *(after - 1)) != utf8) return nullptr;
  return &*(after - 1);
}

// A JSON string at text[*at] that is plain text (no escape, no control character, all UTF-8): its
// text, *at moved past its closing quote. False for any other (the full parser then reads it).
bool PlainString(std::string_view text, size_t* at, std::string* out) {
  size_t i = *at;
  if (i >= text.size() || text[i] != '"') return false;
  ++i;
  const size_t begin = i;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') break;
    if (c == '\\' || c < 0x20) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    uint32_t codepoint = 0;
    const size_t length =
        DecodeUtf8Char(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, &codepoint);
    if (length == 0) return false;
    i += length;
  }
  if (i >= text.size()) return false;
  out->assign(text.substr(begin, i - begin));
  *at = i + 1;
  return true;
}

// A place's value as the map compiler writes it, {"name":"..."} or {"name":"...","province":"..."}
// with plain strings, read without the full parser; false for any other form.
bool PlainPlace(std::string_view value, SidecarPlace* place) {
  while (!value.empty() && IsJsonSpace(value.back())) value.remove_suffix(1);
  constexpr std::string_view NAME = "{\"name\":", PROVINCE = ",\"province\":";
  if (value.substr(0, NAME.size()) != NAME) return false;
  size_t at = NAME.size();
  if (!PlainString(value, &at, &place->name)) return false;
  place->province.clear();
  if (value.substr(at, PROVINCE.size()) == PROVINCE) {
    at += PROVINCE.size();
    if (!PlainString(value, &at, &place->province)) return false;
  }
  return at + 1 == value.size() && value[at] == '}';
}

// A place's value: an object with a string "name" and, when present, a string "province".
std::optional<SidecarPlace> PlaceFromJson(const std::string& text, const NameMember& m) {
  SidecarPlace plain;
  if (PlainPlace(std::string_view(text).substr(m.valueBegin, m.valueEnd - m.valueBegin), &plain)) return plain;
  const json value = json::parse(text.begin() + static_cast<std::ptrdiff_t>(m.valueBegin),
                                 text.begin() + static_cast<std::ptrdiff_t>(m.valueEnd), nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto name = value.find("name");
  const auto province = value.find("province");
  if (name == value.end() || !name->is_string() || (province != value.end() && !province->is_string()))
    return std::nullopt;
  return SidecarPlace{name->get<std::string>(), province != value.end() ? province->get<std::string>() : ""};
}

std::optional<std::string> RoadFromJson(const std::string& text, const NameMember& m) {
  std::string_view plain = std::string_view(text).substr(m.valueBegin, m.valueEnd - m.valueBegin);
  while (!plain.empty() && IsJsonSpace(plain.back())) plain.remove_suffix(1);
  size_t at = 0;
  std::string road;
  if (PlainString(plain, &at, &road) && at == plain.size()) return road;
  const json value = json::parse(text.begin() + static_cast<std::ptrdiff_t>(m.valueBegin),
                                 text.begin() + static_cast<std::ptrdiff_t>(m.valueEnd), nullptr, false);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace

NameSpans FindNameSpans(const std::string& text) {
  NameSpans spans;
  if (text.size() > MAX_SIDECAR_BYTES) return spans;
  const char* p = text.data();
  const size_t end = text.size();
  size_t i = 0;
  while (i < end && IsJsonSpace(p[i])) ++i;
  if (i >= end || p[i] != '{') return spans;
  ++i;
  // The members of the top-level object: a key, a colon, a value skipped whole.
  while (i < end) {
    while (i < end && (IsJsonSpace(p[i]) || p[i] == ',')) ++i;
    if (i >= end || p[i] != '"') break;
    const size_t keyBegin = ++i;
    i = StringEnd(p, keyBegin, end);
    if (i >= end) break;
    const std::string_view key(p + keyBegin, i - keyBegin);
    ++i;
    while (i < end && IsJsonSpace(p[i])) ++i;
    if (i >= end || p[i] != ':') break;
    ++i;
    while (i < end && IsJsonSpace(p[i])) ++i;
    const size_t valueBegin = i;
    const bool names = key == "places" || key == "roads";
    // The names' objects are scanned member by member (noting where each lies), the rest whole.
    if (names && i < end && p[i] == '{') {
      const size_t stop = NoteMembers(text, i, key == "places" ? &spans.places : &spans.roads, &spans.ownKeys);
      // An object that is not one member after another is skipped whole, as any other value.
      i = stop < end && p[stop] == '}' ? stop + 1 : valueBegin;
    } else if (names) {
      (key == "places" ? spans.places : spans.roads).clear();
    }
    i = ValueEnd(p, i, end);
    // An object or array ends at its own closing bracket (kept); a scalar at the comma or the end
    // of the object after it (not kept).
    size_t valueEnd = i;
    while (valueEnd > valueBegin && IsJsonSpace(p[valueEnd - 1])) --valueEnd;
    if (key == "places") {
      spans.placesBegin = valueBegin;
      spans.placesEnd = valueEnd;
    } else if (key == "roads") {
      spans.roadsBegin = valueBegin;
      spans.roadsEnd = valueEnd;
    }
  }
  return spans;
}

void DataSetSidecar::LoadNames() const {
  if (!pending) return;
  std::lock_guard<std::mutex> lock(pending->lock);
  if (namesLoaded) return;
  const std::string& text = pending->text;
  const std::vector<NameMember>& placeMembers = pending->spans.places;
  const std::vector<NameMember>& roadMembers = pending->spans.roads;
  const std::vector<std::string>& ownKeys = pending->spans.ownKeys;
  // The last member of each run of one key counts.
  for (size_t k = 0; k < placeMembers.size(); ++k) {
    const NameMember& m = placeMembers[k];
    if (k + 1 < placeMembers.size() && KeyOf(text, ownKeys, placeMembers[k + 1]) == KeyOf(text, ownKeys, m)) continue;
    std::string latin1;
    bool canonical = true;
    StoredKeyOf(KeyOf(text, ownKeys, m), &latin1, &canonical);
    // A name read before stays as it is (another thread may be reading it); it is this same value.
    if (places.count(latin1)) continue;
    if (std::optional<SidecarPlace> place = PlaceFromJson(text, m)) places.emplace(latin1, std::move(*place));
  }
  for (size_t k = 0; k < roadMembers.size(); ++k) {
    const NameMember& m = roadMembers[k];
    if (k + 1 < roadMembers.size() && KeyOf(text, ownKeys, roadMembers[k + 1]) == KeyOf(text, ownKeys, m)) continue;
    std::string latin1;
    bool canonical = true;
    StoredKeyOf(KeyOf(text, ownKeys, m), &latin1, &canonical);
    if (roads.count(latin1)) continue;
    if (std::optional<std::string> road = RoadFromJson(text, m)) roads.emplace(latin1, std::move(*road));
  }
  namesLoaded = true;
}

const std::map<std::string, SidecarPlace>& DataSetSidecar::Places() const {
  LoadNames();
  return places;
}

const SidecarPlace* DataSetSidecar::Place(const std::string& latin1) const {
  std::unique_lock<std::mutex> lock;
  if (pending) lock = std::unique_lock<std::mutex>(pending->lock);
  if (auto it = places.find(latin1); it != places.end()) return &it->second;
  if (!pending || namesLoaded) return nullptr;
  const NameMember* m = FindMember(pending->text, pending->spans, pending->spans.places, latin1);
  if (!m) return nullptr;
  std::optional<SidecarPlace> place = PlaceFromJson(pending->text, *m);
  if (!place) return nullptr;
  return &places.emplace(latin1, std::move(*place)).first->second;
}

const std::string* DataSetSidecar::Road(const std::string& latin1) const {
  std::unique_lock<std::mutex> lock;
  if (pending) lock = std::unique_lock<std::mutex>(pending->lock);
  if (auto it = roads.find(latin1); it != roads.end()) return &it->second;
  if (!pending || namesLoaded) return nullptr;
  const NameMember* m = FindMember(pending->text, pending->spans, pending->spans.roads, latin1);
  if (!m) return nullptr;
  std::optional<std::string> road = RoadFromJson(pending->text, *m);
  if (!road) return nullptr;
  return &roads.emplace(latin1, std::move(*road)).first->second;
}

}  // namespace tarvik
