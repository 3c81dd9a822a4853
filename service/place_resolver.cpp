/*
 * Turns the text of a place argument into a network node, or into messages that say why it could
 * not be done. Resolve tries the position form first and then, as the caller asks, a node number
 * or a name. A name is converted from UTF-8, folded into a search key and looked up by a prefix
 * scan of the name index, after which Choose settles which candidate is meant. A position is
 * checked against the globe, snapped onto the nearest road and answered with a node of that road.
 * The PlaceBook methods are const and read the loaded data; what they may add is the book's own
 * snapping index, built once on first need.
 */
#include "service/place_resolver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "names/name_fold.h"
#include "names/name_index.h"
#include "platform/text_encoding.h"
#include "network/road_network.h"

namespace tarvik {

namespace {

// Two other limits are derived from this one: Choose writes "many" from twice this number (20),
// and ByName scans for four times as many names (40). The scan has to stay longer than the "many"
// threshold, or a list that was cut off would be reported with an exact count.
constexpr size_t MAX_LISTED_CANDIDATES = 10;
constexpr size_t MAX_SUGGESTIONS = 3;

// Only the space character is cut; tabs and line breaks stay. Text of nothing but spaces becomes
// empty.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The length of the valid UTF-8 sequence at text[i] and its code point, or 0.
size_t DecodeOne(const std::string& text, size_t i, uint32_t* codepoint) {
  return DecodeUtf8Char(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, codepoint);
}

std::string Quoted(const std::string& utf8) { return "'" + EscapedForTerminal(utf8) + "'"; }

// The stored name up to its "~" tag.
std::string NamePart(const std::string& stored) {
  const size_t tilde = stored.find('~');
  return tilde == std::string::npos ? stored : stored.substr(0, tilde);
}

}  // namespace

// The reason is written only on failure, and the pointer may be null.
std::optional<std::string> TypedFromUtf8(const std::string& utf8, std::string* reason) {
  Latin1Refusal why;
  std::optional<std::string> typed = Latin1FromUtf8(utf8, &why);
  if (!typed && reason) *reason = Latin1RefusalReason(why, "which no place name has");
  return typed;
}

std::string EscapedForTerminal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeOne(text, i, &cp);
    if (n == 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      // One byte at a time: a bad sequence or a control character (C1 ones in their UTF-8 form too).
      const size_t count = n == 0 ? 1 : n;
      // Each byte of the sequence is written on its own, so U+0085, stored as C2 85, becomes
      // \xC2\x85. After a bad byte the scan moves on by that one byte, so that a valid sequence
      // right behind it is still decoded.
      for (size_t k = 0; k < count; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i + k]));
        out += hex;
      }
      i += count;
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}

// Keeps one row of the distance table: after round i, row[j] is the distance between the first i
// bytes of a and the first j bytes of b. For "ab" and "b" the row starts as 0 1, becomes 1 1 after
// "a" and 2 1 after "b", so the distance is 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The previous round's value at j - 1. It has to be carried along because row[j - 1] is
    // already overwritten when column j needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Splits at the first comma; a second comma falls into the longitude part and makes it fail. The
// range is not checked here: "95,200" is returned as a position and refused by ByPosition. Text
// such as "Yenice, Ankara" has no digits, so it gives nullopt and can still be read as a name.
std::optional<GeoPosition> ParseLatLon(const std::string& text) {
  const std::string t = Trimmed(text);
  const size_t comma = t.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto number = [](std::string part, double* out) {
    part = Trimmed(part);
    // Decimal degrees only: an optional sign, digits, at most one point.
    if (part.empty() || part.size() > 24) return false;
    size_t i = part[0] == '-' || part[0] == '+' ? 1 : 0;
    bool digit = false, point = false;
    // Every character is checked before strtod sees the text, because strtod by itself would also
    // take exponents, hexadecimal, "inf" and "nan".
    for (; i < part.size(); ++i) {
      if (part[i] >= '0' && part[i] <= '9')
        digit = true;
      else if (part[i] == '.' && !point)
        point = true;
      else
        return false;
    }
    // Refuses a lone sign or point. A point at either end is fine as long as there is a digit:
    // ".5" and "5." both pass.
    if (!digit) return false;
    *out = std::strtod(part.c_str(), nullptr);
    return true;
  };
  GeoPosition p;
  if (!number(t.substr(0, comma), &p.lat) || !number(t.substr(comma + 1), &p.lon)) return std::nullopt;
  return p;
}

std::optional<NodeIndex> ParseNodeNumber(const std::string& text) {
  // Five digits at most keep the value at 99999 or less, so strtoul cannot overflow. Spaces and
  // signs are refused, leading zeros are not. The NONODE test that follows keeps the marker for
  // "no node" from being returned as a node and the cast from losing digits.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value >= NONODE) return std::nullopt;
  return static_cast<NodeIndex>(value);
}

std::string PlaceBook::StoredName(NodeIndex node) const {
  NameLookup names(data_->names);
  const char* name = names.PlaceNameOfNode(node);
  return name != nullptr ? name : "";
}

// The sidecar is asked with the whole stored name, tag included. The "+" is cut last, so it goes
// from a sidecar name as well as from a stored one: "+Yenice~Bursa" is shown as "Yenice" when the
// sidecar does not know it.
std::string PlaceBook::ShownName(const std::string& stored) const {
  const SidecarPlace* place = sidecar_ ? sidecar_->Place(stored) : nullptr;
  std::string name = place ? place->name : Latin1ToUtf8(NamePart(stored));
  if (!name.empty() && name[0] == '+') name.erase(0, 1);
  return name;
}

// Without a province from the sidecar, everything behind the "~" is returned, a number included:
// "Yenice~Bursa 2" gives "Bursa 2".
std::string PlaceBook::Province(const std::string& stored) const {
  const SidecarPlace* place = sidecar_ ? sidecar_->Place(stored) : nullptr;
  if (place && !place->province.empty()) return place->province;
  const size_t tilde = stored.find('~');
  return tilde == std::string::npos ? "" : Latin1ToUtf8(stored.substr(tilde + 1));
}

NodeIndex PlaceBook::NodeOfStored(const std::string& stored) const {
  NameLookup names(data_->names);
  // Primary keys are unique in a data set, so a place's own name finds it first.
  return names.FindPlaceNode(stored.c_str());
}

// Jumps to the first ordinal for the key and walks forward until a name no longer begins with it,
// which relies on the index keeping names with a common key prefix side by side. The prefix is
// tested on the key of the whole stored name, while nameKey leaves the tag out; Choose compares
// both.
std::vector<PlaceBook::Candidate> PlaceBook::Beginning(const std::string& key, size_t limit) const {
  NameLookup names(data_->names);
  std::vector<Candidate> out;
  const int32_t first = names.FindPlaceOrdinal(key.c_str());
  if (first < 0) return out;
  const int32_t count = names.PlaceNameCount();
  for (int32_t ordinal = first; ordinal < count && out.size() < limit; ++ordinal) {
    const char* name = names.PlaceNameAt(ordinal);
    if (name == nullptr) break;
    std::string stored = name;
    if (SearchKey(stored).compare(0, key.size(), key) != 0) break;
    out.push_back(Candidate{stored, SearchKey(NamePart(stored))});
  }
  return out;
}

std::vector<std::string> PlaceBook::Completions(const std::string& utf8, size_t limit) const {
  std::vector<std::string> out;
  std::string reason;
  std::optional<std::string> typed = TypedFromUtf8(utf8, &reason);
  if (!typed) return out;
  // "Name, Prov" begins the stored "Name~Province".
  if (const size_t comma = typed->find_last_of(','); comma != std::string::npos) {
    // "yenice, bur" becomes "yenice~bur". Only leading spaces are cut from the province, since a
    // trailing one may stand inside a province of several words that is still being typed.
    std::string province = typed->substr(comma + 1);
    province.erase(
        0, province.find_first_not_of(' ') == std::string::npos ? province.size() : province.find_first_not_of(' '));
    *typed = Trimmed(typed->substr(0, comma)) + "~" + province;
  }
  // The limit has already been applied to the candidates, so dropping repeated or empty names here
  // can leave fewer than `limit` completions.
  std::set<std::string> seen;
  for (const Candidate& c : Beginning(SearchKey(*typed), limit)) {
    std::string shown = ShownName(c.stored);
    if (c.stored.find('~') != std::string::npos && !Province(c.stored).empty()) shown += ", " + Province(c.stored);
    // The second of one name in one province is typed as stored ("Yenice~Bursa 2").
    if (seen.count(shown)) shown = Latin1ToUtf8(c.stored);
    if (shown.empty() || !seen.insert(shown).second) continue;
    out.push_back(shown);
  }
  return out;
}

// Compares the key with every name in the index, without tags. The allowed distance grows with the
// key: 2 for a key of 7 bytes, 3 for one of 12.
std::vector<std::string> PlaceBook::Suggestions(const std::string& key) const {
  NameLookup names(data_->names);
  struct Near {
    size_t distance;
    std::string stored;
  };
  std::vector<Near> near;
  const int32_t count = names.PlaceNameCount();
  // Close enough to be a misspelling: a quarter of the letters, at least two.
  const size_t limit = std::max<size_t>(2, key.size() / 4);
  for (int32_t ordinal = 0; ordinal < count; ++ordinal) {
    const char* name = names.PlaceNameAt(ordinal);
    if (name == nullptr) break;
    const std::string stored = name;
    const std::string nameKey = SearchKey(NamePart(stored));
    // Cheap bound first: the distance is at least the difference of the lengths.
    const size_t gap = nameKey.size() > key.size() ? nameKey.size() - key.size() : key.size() - nameKey.size();
    if (gap > limit) continue;
    const size_t d = EditDistance(key, nameKey);
    if (d <= limit) near.push_back(Near{d, stored});
  }
  // The stable sort keeps index order among equally near names. The loop below offers only those
  // at the smallest distance found: with distances 1, 1 and 2, the first two are suggested and the
  // third is not.
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::vector<std::string> out;
  for (const Near& n : near) {
    if (out.size() == MAX_SUGGESTIONS || n.distance > near[0].distance) break;
    std::string shown = ShownName(n.stored);
    if (n.stored.find('~') != std::string::npos) shown += ", " + Province(n.stored);
    out.push_back(shown);
  }
  return out;
}

// Needs at least one candidate; the callers deal with an empty list themselves. For the key of
// "Ankara", with "Ankara" and "Ankara~Bursa" as candidates, both have that nameKey, but only the
// first has it as its whole key, so it alone remains and is found. When no name equals the key,
// all candidates stay in the pool and a single one is still accepted. For a name given with its
// province, the key is that of the name alone.
PlaceAnswer PlaceBook::Choose(const std::string& shownArgument, const std::string& key,
                              const std::vector<Candidate>& candidates, bool qualified) const {
  PlaceAnswer answer;
  // A name that is the whole stored name (a provincial capital keeps its name untagged beside the
  // tagged villages of that name) comes first, then places whose name without the tag is the text.
  std::vector<const Candidate*> whole, exact;
  for (const Candidate& c : candidates) {
    if (c.nameKey == key) exact.push_back(&c);
    if (SearchKey(c.stored) == key) whole.push_back(&c);
  }
  if (whole.size() == 1) exact = whole;
  std::vector<const Candidate*> pool;
  if (!exact.empty()) {
    for (const Candidate* c : exact) pool.push_back(c);
  } else {
    for (const Candidate& c : candidates) pool.push_back(&c);
  }
  if (pool.size() == 1) {
    // A candidate carries only its name, so the node is looked up again by the stored name. A name
    // in the index without a node is answered as NotFound, not as a bad argument.
    answer.node = NodeOfStored(pool[0]->stored);
    answer.status = answer.node == NONODE ? PlaceStatus::NotFound : PlaceStatus::Found;
    if (answer.node == NONODE)
      answer.messages.push_back("place " + Quoted(shownArgument) + " has no node in the network");
    return answer;
  }
  answer.status = PlaceStatus::NotFound;
  std::string what = exact.empty() ? "begins the names of" : "is the name of";
  answer.messages.push_back("place " + Quoted(shownArgument) + " is ambiguous: it " + what + " " +
                            (pool.size() >= 2 * MAX_LISTED_CANDIDATES ? "many" : std::to_string(pool.size())) +
                            " places; give more of the name or its province (\"Name, Province\"):");
  // Line i describes pool[i]; the second loop depends on this to find the place that belongs to a
  // line.
  std::vector<std::string> lines;
  for (size_t i = 0; i < pool.size() && i < MAX_LISTED_CANDIDATES; ++i) {
    const std::string& stored = pool[i]->stored;
    const std::string province = Province(stored);
    std::string line = "  " + ShownName(stored) + (province.empty() ? "" : ", " + province);
    // A tagged name is typed as stored ("Yenice~Bursa 2") where the province does not tell it apart.
    if (stored.find('~') != std::string::npos) line += "  (" + EscapedForTerminal(Latin1ToUtf8(stored)) + ")";
    lines.push_back(line);
  }
  // Places that the lines above do not tell apart (one name, no province) get their node and their
  // position, by which either can be given.
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines are compared as they will be printed, so two places count as alike exactly when the
    // user could not tell them apart. With ten lines at most, the repeated counting costs little.
    if (std::count(lines.begin(), lines.end(), lines[i]) == 1) {
      answer.messages.push_back(lines[i]);
      continue;
    }
    answer.indistinct = true;
    const NodeIndex node = NodeOfStored(pool[i]->stored);
    std::string where = "node " + std::to_string(node);
    // The position needs the sidecar's projection and loaded node coordinates; without them the
    // node number alone is printed.
    if (sidecar_ && node < data_->network.NodeCount() && data_->network.HasParts(NET_NODES)) {
      const GeoPosition p = sidecar_->projection.ToWgs84(data_->network.NodeX(node), data_->network.NodeY(node));
      char position[64];
      std::snprintf(position, sizeof position, " at %.5f,%.5f", p.lat, p.lon);
      where += position;
    }
    answer.messages.push_back(lines[i] + "  (" + where + ")");
  }
  if (pool.size() > MAX_LISTED_CANDIDATES) answer.messages.push_back("  ...");
  return answer;
}

// The order of attempts decides which reading wins: a province after the last "~" or ",", then the
// whole text as the beginning of a name, then a province after the last space, and finally
// suggestions. The status starts as Usage, so an early return reports a bad argument unless it
// sets something else.
PlaceAnswer PlaceBook::ByName(const std::string& utf8) const {
  PlaceAnswer answer;
  answer.status = PlaceStatus::Usage;
  const std::string text = Trimmed(utf8);
  if (text.empty()) {
    answer.messages.push_back("a place name is empty");
    return answer;
  }
  // The wording of the reason is compared below to choose between Usage and NotFound, so the
  // phrase there must stay the same as the one Latin1RefusalReason gives.
  std::string reason;
  std::optional<std::string> typed = TypedFromUtf8(text, &reason);
  if (!typed) {
    // Text that is not UTF-8 is no name at all; a character no name has makes it an unknown one.
    if (reason == "is not valid UTF-8") {
      answer.messages.push_back("place name " + Quoted(text) + " " + reason);
    } else {
      answer.status = PlaceStatus::NotFound;
      answer.messages.push_back("unknown place " + Quoted(text) + ": it " + reason);
    }
    return answer;
  }
  const std::string key = SearchKey(*typed);
  // An empty key would pass the prefix test in Beginning for every name, so such text has to stop
  // here.
  if (key.find_first_not_of(' ') == std::string::npos) {
    answer.messages.push_back("place name " + Quoted(text) + " has no letter or digit to search for");
    return answer;
  }
  // A candidate list long enough to tell "one", "a few" and "many" apart.
  constexpr size_t SCAN = 4 * MAX_LISTED_CANDIDATES;
  // A name that begins with a character the search passes over ("-Ankara", given after "--") is
  // taken as written: only names that begin with that character too.
  const char lead = (*typed)[0];
  // A character whose own search key is blank is one the search passes over: true for the "-" of
  // "-Ankara", false for the "A" of "Ankara". "+" is left out because in stored names it marks a
  // minor place and is not part of the name.
  const bool literalLead = lead != '+' && SearchKey(std::string(1, lead)).find_first_not_of(' ') == std::string::npos;
  auto keepLiteral = [&](std::vector<Candidate>* list) {
    if (!literalLead) return;
    std::erase_if(*list, [&](const Candidate& c) {
      const std::string name = NamePart(c.stored);
      // A minor place has its "+" in front of the name, so the typed character may also stand
      // second: for a leading "-", both "-X" and "+-X" stay in the list.
      return name.empty() || (name[0] != lead && !(name[0] == '+' && name.size() > 1 && name[1] == lead));
    });
  };

  // "Name~Province" or "Name, Province": the province tells places of one name apart.
  auto qualifiedBy = [&](const std::string& name, const std::string& province) -> std::optional<PlaceAnswer> {
    // Returning nullopt means that the text cannot be read as this name in this province, and
    // ByName goes on to its next reading. An answer is final, even an ambiguous one.
    const std::string nameKey = SearchKey(name);
    const std::string provinceKey = SearchKey(province);
    if (nameKey.find_first_not_of(' ') == std::string::npos || provinceKey.empty()) return std::nullopt;
    // The province is checked only after the scan, so a short limit such as SCAN could be used up
    // by places in other provinces before the one asked for is reached.
    std::vector<Candidate> all = Beginning(nameKey, 100000);
    keepLiteral(&all);
    std::vector<Candidate> inProvince;
    for (Candidate& c : all) {
      std::string reasonIgnored;
      // The province goes through the same conversion and folding as typed text, so that the two
      // keys can be compared. One that cannot be converted matches nothing.
      std::optional<std::string> p = TypedFromUtf8(Province(c.stored), &reasonIgnored);
      if (p && SearchKey(*p) == provinceKey) inProvince.push_back(std::move(c));
    }
    if (inProvince.empty()) return std::nullopt;
    // Two places of one name in one province are stored "Name~Province" and "Name~Province 2": the
    // name and province given are the whole stored name of the first, taken before the second.
    const std::string wholeKey = SearchKey(name + "~" + province);
    std::vector<Candidate> whole;
    for (const Candidate& c : inProvince)
      if (SearchKey(c.stored) == wholeKey || SearchKey("+" + name + "~" + province) == SearchKey(c.stored))
        whole.push_back(c);
    // Exactly one whole match is taken as it is. Otherwise all places in the province go to
    // Choose, which still prefers names equal to nameKey over longer ones.
    if (whole.size() == 1) return Choose(text, nameKey, whole, true);
    return Choose(text, nameKey, inProvince, true);
  };

  // The last separator counts, so "A, B, C" is read as the name "A, B" in the province "C". If
  // that finds nothing, the text is tried below as a plain name.
  const size_t separator = typed->find_last_of("~,");
  if (separator != std::string::npos) {
    const std::string name = Trimmed(typed->substr(0, separator));
    const std::string province = Trimmed(typed->substr(separator + 1));
    if (std::optional<PlaceAnswer> a = qualifiedBy(name, province)) return *a;
  }
  std::vector<Candidate> candidates = Beginning(key, SCAN);
  keepLiteral(&candidates);
  if (candidates.empty()) {
    // A space is tried as a separator only once the whole text has found nothing, so that names of
    // several words are not torn apart. "Yenice Ankara" is then read as "Yenice" in the province
    // "Ankara".
    const size_t space = typed->find_last_of(' ');
    if (space != std::string::npos) {
      if (std::optional<PlaceAnswer> a = qualifiedBy(Trimmed(typed->substr(0, space)), typed->substr(space + 1)))
        return *a;
    }
    answer.status = PlaceStatus::NotFound;
    std::vector<std::string> near = Suggestions(SearchKey(NamePart(*typed)));
    std::string line = "unknown place " + Quoted(text);
    if (!near.empty()) {
      line += "; did you mean ";
      // Joins two names as "A or B" and three as "A, B or C".
      for (size_t i = 0; i < near.size(); ++i) line += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + near[i];
      line += "?";
    }
    answer.messages.push_back(line);
    return answer;
  }
  return Choose(text, key, candidates, false);
}

PlaceAnswer PlaceBook::ByNode(const std::string& text) const {
  PlaceAnswer answer;
  std::optional<NodeIndex> node = ParseNodeNumber(text);
  if (!node) {
    answer.status = PlaceStatus::Usage;
    answer.messages.push_back("node " + Quoted(text) + " is not a number 0..65534");
    return answer;
  }
  // ParseNodeNumber checks only the form and the greatest possible number; how many nodes there
  // really are depends on the loaded network.
  if (*node >= data_->network.NodeCount()) {
    answer.status = PlaceStatus::NotFound;
    answer.messages.push_back("node " + std::to_string(*node) + " is not in the network (it has " +
                              std::to_string(data_->network.NodeCount()) + " nodes)");
    return answer;
  }
  answer.status = PlaceStatus::Found;
  answer.node = *node;
  return answer;
}

PlaceAnswer PlaceBook::ByPosition(GeoPosition position) const {
  PlaceAnswer answer;
  answer.status = PlaceStatus::NotFound;
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.5f,%.5f", position.lat, position.lon);
  // Written as a negated range test so that a NaN, for which every comparison is false, is refused
  // too.
  if (!(position.lat >= -90 && position.lat <= 90 && position.lon >= -180 && position.lon <= 180)) {
    answer.status = PlaceStatus::Usage;
    answer.messages.push_back(std::string("position ") + shown + " lies outside the globe");
    return answer;
  }
  // This must come before Roads(), which reads the projection through sidecar_ when it makes the
  // book's own index.
  if (sidecar_ == nullptr) {
    answer.messages.push_back(std::string("position ") + shown +
                              " cannot be placed: the data directory has no dataset.json with the projection");
    return answer;
  }
  // The point on the nearest road (both directions of a road, each carriageway of its own).
  const RoadSnapIndex& roads = Roads();
  const std::optional<RoadSnap> snap = roads.Nearest(position, snapSkip_);
  if (!snap) {
    answer.messages.push_back(std::string("position ") + shown + " has no road to snap onto");
    return answer;
  }
  const double limit = SnapLimitKm();
  // The limit is in kilometres and the snap distance in metres: with a limit of 2, a road 2500 m
  // away is refused and reported as 2.5 km.
  if (snap->metres > limit * 1000) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "position %s is %.1f km from the nearest road (at %.5f,%.5f); positions snap onto a road within "
                  "%.1f km",
                  shown, snap->metres / 1000, snap->point.lat, snap->point.lon, limit);
    answer.messages.push_back(text);
    answer.beyondSnapLimit = true;
    // Checks whether the numbers were given longitude first. "32.85,39.92" is tried again as
    // latitude 39.92, longitude 32.85, and the hint is added only if that point lies within the
    // snap limit. The answer stays NotFound; the swapped position is never used in its place. The
    // old longitude must lie within 90 degrees to serve as a latitude.
    if (position.lat >= -180 && position.lat <= 180 && position.lon >= -90 && position.lon <= 90) {
      const GeoPosition swapped{position.lon, position.lat};
      const std::optional<RoadSnap> other = roads.Nearest(swapped, snapSkip_);
      if (other && other->metres <= limit * 1000)
        answer.messages.push_back("latitude comes first: " + std::string(shown) + " as longitude,latitude lies " +
                                  std::to_string(static_cast<long>(std::lround(other->metres))) + " m from a road");
    }
    return answer;
  }
  answer.status = PlaceStatus::Found;
  answer.node = NearerNode(data_->network, *snap);
  answer.snap = snap;
  char note[200];
  // The share along the link is a fraction, so 0.25 is printed as 25 %.
  std::snprintf(note, sizeof note, "%s snaps onto the road at %.5f,%.5f, %.1f m away (link %lu, %.0f %% along it)",
                shown, snap->point.lat, snap->point.lon, snap->metres, static_cast<unsigned long>(snap->link),
                100 * snap->along);
  answer.note = note;
  const char* road = nullptr;
  {
    NameLookup names(data_->names);
    road = names.RoadNameOf(snap->link);
    if (road) answer.note += std::string(" (") + Latin1ToUtf8(road) + ")";
  }
  return answer;
}

PlaceBook::~PlaceBook() = default;

// The methods are const and may run on several threads at once, so call_once lets one caller build
// the index while the others wait for it. If the building throws, the next call tries again. A
// shared index is used without touching the flag. Without one, sidecar_ must not be null, which
// ByPosition checks first.
const RoadSnapIndex& PlaceBook::Roads() const {
  if (sharedRoads_) return *sharedRoads_;
  std::call_once(ownRoadsMade_, [this] {
    ownRoads_ = std::make_unique<RoadSnapIndex>(data_->network, data_->shapes, sidecar_->projection);
  });
  return *ownRoads_;
}

// The first positive value wins: the one set on the book, then the sidecar's, then the default.
// Zero or a negative number counts as not set.
double PlaceBook::SnapLimitKm() const {
  if (snapLimitKm_ > 0) return snapLimitKm_;
  if (sidecar_ && sidecar_->snapLimitKm > 0) return sidecar_->snapLimitKm;
  return DEFAULT_SNAP_LIMIT_KM;
}

// The position form is tried even when nodes are asked for. The two cannot be confused, since a
// position needs a comma and a node number allows only digits: "39,32" is a position and "39" a
// node.
PlaceAnswer PlaceBook::Resolve(const std::string& argument, bool nodes) const {
  if (std::optional<GeoPosition> p = ParseLatLon(argument)) return ByPosition(*p);
  return nodes ? ByNode(argument) : ByName(argument);
}

}  // namespace tarvik
