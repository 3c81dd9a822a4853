// Writes name tables: collation keys sorted by unsigned bytes, front-coded against the previous key
// (4-bit shared-prefix counts), packed greedily into blocks of the chosen size, the block texts
// coded with a 256-fragment dictionary learnt from the names (repeatedly merging the most frequent
// adjacent pair of fragments, starting from the single bytes the texts use) and parsed with the
// fewest codes.
#include "tools/writers/name_table_writer.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "names/name_fold.h"
#include "names/name_table.h"
#include "platform/dos_file.h"

namespace tarvik {

namespace {

constexpr size_t MAX_FRAGMENT = 24;      // longest fragment the dictionary learns
constexpr uint16_t MIN_KEY_LENGTH = 64;  // default L is at least this
constexpr int MAX_PREFIX = 15;

std::string Printable(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

size_t CommonPrefix(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The fragment dictionary with a trie for finding the fragments that start at a text position.
struct Dictionary {
  std::vector<std::string> fragments;  // exactly 256 in the end
  struct Node {
    int fragment = -1;  // fragment ending here
    int deeper = -1;    // some fragment that continues past this node
    std::vector<std::pair<uint8_t, int>> children;
  };
  std::vector<Node> trie;

  int Child(int node, uint8_t c) const {
    for (auto& [b, n] : trie[node].children)
      if (b == c) return n;
    return -1;
  }
  void Build() {
    trie.assign(1, Node{});
    for (size_t f = 0; f < fragments.size(); ++f) {
      int node = 0;
      for (unsigned char c : fragments[f]) {
        int next = Child(node, c);
        if (next < 0) {
          next = static_cast<int>(trie.size());
          trie.push_back(Node{});
          trie[node].children.push_back({c, next});
        }
        node = next;
      }
      if (trie[node].fragment < 0) trie[node].fragment = static_cast<int>(f);
    }
    // Children are created after their parents, so a backward sweep sees every subtree first.
    for (size_t n = trie.size(); n-- > 0;)
      for (auto& [b, c] : trie[n].children) {
        int f = trie[c].fragment >= 0 ? trie[c].fragment : trie[c].deeper;
        if (trie[n].deeper < 0) trie[n].deeper = f;
      }
  }
};

// Learns the dictionary from the texts the blocks will hold.
Dictionary LearnDictionary(const std::string& corpus) {
  std::vector<std::string> tokens;  // id -> text
  std::array<int, 256> single;
  single.fill(-1);
  for (unsigned char c : corpus)
    if (single[c] < 0) {
      single[c] = static_cast<int>(tokens.size());
      tokens.push_back(std::string(1, static_cast<char>(c)));
    }
  std::vector<uint16_t> seq;
  seq.reserve(corpus.size());
  for (unsigned char c : corpus) seq.push_back(static_cast<uint16_t>(single[c]));

  // The count of each pair of neighbouring tokens, and the pairs that occur (so that a round looks
  // at those and clears only them, not every one of the 65,536): the most frequent pair that may
  // be merged, of equal counts the lowest pair.
  std::vector<uint32_t> counts(NAME_FRAGMENTS * NAME_FRAGMENTS, 0);
  std::vector<uint32_t> occurring;
  while (tokens.size() < static_cast<size_t>(NAME_FRAGMENTS) && seq.size() > 1) {
    occurring.clear();
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
      const uint32_t p = static_cast<uint32_t>(seq[i] * NAME_FRAGMENTS + seq[i + 1]);
      if (counts[p]++ == 0) occurring.push_back(p);
    }
    uint32_t best = 1, bestPair = 0;
    for (const uint32_t p : occurring) {
      if (counts[p] < best || (counts[p] == best && (best == 1 || p > bestPair))) continue;
      if (tokens[p / NAME_FRAGMENTS].size() + tokens[p % NAME_FRAGMENTS].size() > MAX_FRAGMENT) continue;
      best = counts[p];
      bestPair = p;
    }
    for (const uint32_t p : occurring) counts[p] = 0;
    if (best < 2) break;
    uint16_t a = static_cast<uint16_t>(bestPair / NAME_FRAGMENTS), b = static_cast<uint16_t>(bestPair % NAME_FRAGMENTS);
    std::string merged = tokens[a] + tokens[b];
    int id = -1;
    for (size_t t = 0; t < tokens.size(); ++t)
      if (tokens[t] == merged) id = static_cast<int>(t);
    if (id < 0) {
      id = static_cast<int>(tokens.size());
      tokens.push_back(merged);
    }
    size_t out = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
      if (i + 1 < seq.size() && seq[i] == a && seq[i + 1] == b) {
        seq[out++] = static_cast<uint16_t>(id);
        ++i;
      } else {
        seq[out++] = seq[i];
      }
    }
    if (out == seq.size()) break;  // nothing merged (cannot happen with a count of 2 or more)
    seq.resize(out);
  }
  // Fill the remaining slots with texts that never occur: bytes the texts do not use.
  Dictionary d;
  d.fragments = tokens;
  for (unsigned b = 2; b < 256 && d.fragments.size() < static_cast<size_t>(NAME_FRAGMENTS); ++b)
    if (single[b] < 0) d.fragments.push_back(std::string(1, static_cast<char>(b)));
  for (unsigned b = 2; b < 256 && d.fragments.size() < static_cast<size_t>(NAME_FRAGMENTS); ++b)
    if (single[b] < 0) d.fragments.push_back(std::string(2, static_cast<char>(b)));
  d.Build();
  return d;
}

// The fewest codes that cover text (the last fragment may run past its end); at position 0 a
// fragment may also be entered at an offset (the block's start offset).
struct Parse {
  size_t codes = SIZE_MAX;
  uint8_t startOffset = 0;
  std::vector<uint8_t> sequence;
};

Parse ParseText(const Dictionary& d, const std::string& text, bool wantSequence) {
  const size_t n = text.size();
  std::vector<uint32_t> cost(n + 1, UINT32_MAX);
  std::vector<int> from(n + 1, -1), via(n + 1, -1);
  uint32_t finalCost = UINT32_MAX;
  int finalFrom = -1, finalVia = -1;
  uint8_t offset = 0;
  // Entering a fragment at an offset: only at the block's start.
  for (size_t f = 0; f < d.fragments.size(); ++f) {
    const std::string& s = d.fragments[f];
    for (size_t o = 1; o < s.size() && o <= 255; ++o) {
      size_t len = s.size() - o;
      if (len <= n && text.compare(0, len, s, o, len) == 0) {
        if (1 < cost[len]) {
          cost[len] = 1;
          from[len] = -2 - static_cast<int>(o);
          via[len] = static_cast<int>(f);
        }
      } else if (len > n && s.compare(o, n, text) == 0 && 1 < finalCost) {
        finalCost = 1;
        finalFrom = -2 - static_cast<int>(o);
        finalVia = static_cast<int>(f);
      }
    }
  }
  cost[0] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (cost[i] == UINT32_MAX) continue;
    int node = 0;
    size_t j = i;
    for (;;) {
      if (j == n) {
        int longer = d.trie[node].deeper;  // a fragment that runs past the end
        if (node != 0 && longer >= 0 && cost[i] + 1 < finalCost) {
          finalCost = cost[i] + 1;
          finalFrom = static_cast<int>(i);
          finalVia = longer;
        }
        break;
      }
      int next = d.Child(node, static_cast<uint8_t>(text[j]));
      if (next < 0) break;
      node = next;
      ++j;
      int f = d.trie[node].fragment;
      if (f >= 0 && cost[i] + 1 < cost[j]) {
        cost[j] = cost[i] + 1;
        from[j] = static_cast<int>(i);
        via[j] = f;
      }
    }
  }
  Parse p;
  int end = -1;
  if (cost[n] <= finalCost && cost[n] != UINT32_MAX) {
    p.codes = cost[n];
    end = static_cast<int>(n);
  } else if (finalCost != UINT32_MAX) {
    p.codes = finalCost;
  } else {
    return p;
  }
  if (!wantSequence) return p;
  // Walk back from the end.
  std::vector<uint8_t> seq;
  int at;
  int f;
  int back;
  if (end >= 0) {
    at = end;
    f = via[at];
    back = from[at];
  } else {
    f = finalVia;
    back = finalFrom;
    at = -1;
  }
  for (;;) {
    seq.push_back(static_cast<uint8_t>(f));
    if (back <= -2) {
      offset = static_cast<uint8_t>(-2 - back);
      break;
    }
    if (back == 0) break;
    at = back;
    f = via[at];
    back = from[at];
  }
  std::reverse(seq.begin(), seq.end());
  p.sequence = std::move(seq);
  p.startOffset = offset;
  return p;
}

struct Entries {
  std::vector<std::string> keys;  // sorted
  std::vector<uint8_t> prefix;    // shared prefix with the previous key, at most 15
};

// The first key of a block starting at entry s: the shortest prefix of its first entry's key that
// is greater than the previous block's last key ("" for block 0).
std::string FirstKeyOf(const Entries& e, size_t s) {
  if (s == 0) return std::string();
  size_t c = CommonPrefix(e.keys[s - 1], e.keys[s]);
  return e.keys[s].substr(0, c + 1);
}

// The prefix counts and the text of the block holding entries s..t-1.
void BlockText(const Entries& e, size_t s, size_t t, std::string* text, std::vector<uint8_t>* nibbles) {
  text->clear();
  nibbles->clear();
  std::string first = FirstKeyOf(e, s);
  for (size_t j = s; j < t; ++j) {
    size_t p = j == s ? std::min<size_t>(first.size(), MAX_PREFIX) : e.prefix[j];
    nibbles->push_back(static_cast<uint8_t>(p));
    text->append(e.keys[j], p, std::string::npos);
    text->push_back('\n');
  }
}

size_t BlockCost(const Dictionary& d, const Entries& e, size_t s, size_t t) {
  std::string text;
  std::vector<uint8_t> nibbles;
  BlockText(e, s, t, &text, &nibbles);
  Parse p = ParseText(d, text, false);
  if (p.codes == SIZE_MAX) return SIZE_MAX;
  return (t - s + 1) / 2 + p.codes;
}

void PutWord(std::vector<uint8_t>& out, uint16_t v, bool big) {
  if (big) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  } else {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
  out[at + 2] = static_cast<uint8_t>(v >> 16);
  out[at + 3] = static_cast<uint8_t>(v >> 24);
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool WriteFile(const char* dir, const char* name, const std::vector<uint8_t>& bytes, std::string* error) {
  std::string path = std::string(dir ? dir : ".") + "\\" + name;
  errno = 0;
  if (DosReplaceFile(path.c_str(), bytes.data(), bytes.size()) != 0)
    return Fail(error, "cannot write " + DosToHostPath(path.c_str()) + ": " + std::strerror(errno ? errno : EIO));
  return true;
}

}  // namespace

bool BuildNameTable(const std::vector<std::string>& names, const NameTableWriterOptions& options,
                    std::vector<uint8_t>* table, std::vector<uint32_t>* ordinals, std::string* error) {
  if (!table) return Fail(error, "no output");
  if (names.empty()) return Fail(error, "no names: a name table holds at least one");
  if (options.blockSize < 16) return Fail(error, "block size below 16 bytes");
  const size_t count = names.size();
  if (count > static_cast<size_t>(INT32_MAX)) return Fail(error, "too many names");

  // Collation keys.
  std::vector<std::string> keys(count);
  size_t longest = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = names[i];
    if (name.find('\0') != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return Fail(error, "name '" + Printable(name) + "' holds a control byte (below 0x20)");
    std::vector<char> buffer(FoldedKeyCapacity(name.size()));
    FoldName(name.c_str(), buffer.data(), buffer.size());
    keys[i] = buffer.data();
    longest = std::max(longest, keys[i].size());
  }
  uint32_t l = options.maxKeyLength;
  if (l == 0) l = static_cast<uint32_t>(std::max<size_t>(MIN_KEY_LENGTH, longest + 1));
  if (l > 0xFFFF) return Fail(error, "a name's key is longer than 65,534 bytes");
  for (size_t i = 0; i < count; ++i)
    if (keys[i].size() >= l)
      return Fail(error, "name '" + Printable(names[i]) + "' is too long: its key has " +
                             std::to_string(keys[i].size()) + " bytes, the table holds keys of at most " +
                             std::to_string(l - 1));

  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  Entries e;
  e.keys.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    if (k > 0 && keys[order[k]] == keys[order[k - 1]])
      return Fail(error, "name '" + Printable(names[order[k]]) + "' is given twice");
    e.keys.push_back(keys[order[k]]);
  }
  e.prefix.resize(count);
  for (size_t k = 0; k < count; ++k)
    e.prefix[k] =
        k == 0 ? 0 : static_cast<uint8_t>(std::min<size_t>(MAX_PREFIX, CommonPrefix(e.keys[k - 1], e.keys[k])));

  // The dictionary, learnt from the suffixes as if the table were one block.
  std::string corpus;
  for (size_t k = 0; k < count; ++k) {
    corpus.append(e.keys[k], e.prefix[k], std::string::npos);
    corpus.push_back('\n');
  }
  Dictionary d = LearnDictionary(corpus);

  // Blocks: as many entries as fit, found by doubling and then halving the count.
  const size_t s = options.blockSize;
  std::vector<size_t> starts;
  for (size_t at = 0; at < count;) {
    if (BlockCost(d, e, at, at + 1) > s)
      return Fail(error, "name '" + Printable(names[order[at]]) + "' does not fit in a block of " + std::to_string(s) +
                             " bytes");
    size_t good = 1, step = 1;
    const size_t most = std::min<size_t>(count - at, INT16_MAX);
    while (good < most) {
      size_t tryCount = std::min(most, good + step);
      if (BlockCost(d, e, at, at + tryCount) <= s) {
        good = tryCount;
        step *= 2;
      } else if (step == 1) {
        break;
      } else {
        step = 1;
      }
    }
    starts.push_back(at);
    at += good;
  }
  const size_t nb = starts.size();
  if (nb > 0xFFFF) return Fail(error, "too many blocks (" + std::to_string(nb) + "): use a larger block size");

  // K and the deviations: the K that keeps every deviation smallest.
  std::vector<int64_t> cumulative(nb);
  for (size_t i = 0; i < nb; ++i) cumulative[i] = static_cast<int64_t>(i + 1 < nb ? starts[i + 1] : count);
  int64_t bestK = -1, bestSpread = INT64_MAX;
  {
    int64_t centre = nb > 1 ? (cumulative[nb - 1] - cumulative[0]) / static_cast<int64_t>(nb - 1) : cumulative[0];
    for (int64_t k = std::max<int64_t>(0, centre - 3); k <= centre + 3 && k <= INT16_MAX; ++k) {
      int64_t spread = 0;
      for (size_t i = 0; i < nb; ++i) spread = std::max(spread, std::abs(cumulative[i] - k * static_cast<int64_t>(i)));
      if (spread < bestSpread) {
        bestSpread = spread;
        bestK = k;
      }
    }
  }
  if (bestK < 0 || bestSpread > INT16_MAX)
    return Fail(error, "the block counts cannot be written as deviations: use a larger block size");

  // The head.
  std::string dictionaryText;
  for (const std::string& f : d.fragments) {
    dictionaryText += f;
    dictionaryText.push_back('\0');
  }
  std::string firstKeys;
  for (size_t i = 0; i < nb; ++i) {
    firstKeys += FirstKeyOf(e, starts[i]);
    firstKeys.push_back('\n');
  }
  if (dictionaryText.size() > 0xFFFF) return Fail(error, "fragment dictionary too long");
  if (firstKeys.size() > 0xFFFF) return Fail(error, "first keys too long: use a larger block size");
  const size_t headLength = 14 + dictionaryText.size() + 2 + 3 * nb + firstKeys.size();
  const size_t h = (headLength + s - 1) / s;
  if (h > 0xFFFF) return Fail(error, "head too long for the block size");

  const bool big = options.bigEndian;
  std::vector<uint8_t>& out = *table;
  out.clear();
  PutWord(out, NAME_TABLE_MAGIC, big);
  PutWord(out, static_cast<uint16_t>(h), big);
  PutWord(out, static_cast<uint16_t>(nb), big);
  PutWord(out, static_cast<uint16_t>(s), big);
  PutWord(out, static_cast<uint16_t>(l), big);
  PutWord(out, static_cast<uint16_t>(dictionaryText.size()), big);
  PutWord(out, static_cast<uint16_t>(firstKeys.size()), big);
  out.insert(out.end(), dictionaryText.begin(), dictionaryText.end());
  PutWord(out, static_cast<uint16_t>(bestK), big);
  for (size_t i = 0; i < nb; ++i)
    PutWord(out, static_cast<uint16_t>(static_cast<int16_t>(cumulative[i] - bestK * static_cast<int64_t>(i))), big);
  std::vector<uint8_t> blocks;
  std::vector<uint8_t> offsets;
  for (size_t i = 0; i < nb; ++i) {
    size_t t = i + 1 < nb ? starts[i + 1] : count;
    std::string text;
    std::vector<uint8_t> nibbles;
    BlockText(e, starts[i], t, &text, &nibbles);
    Parse p = ParseText(d, text, true);
    std::vector<uint8_t> block((nibbles.size() + 1) / 2, 0);
    for (size_t j = 0; j < nibbles.size(); ++j)
      block[j / 2] |= static_cast<uint8_t>(j % 2 == 0 ? nibbles[j] << 4 : nibbles[j]);
    block.insert(block.end(), p.sequence.begin(), p.sequence.end());
    if (block.size() > s) return Fail(error, "internal: a block overflows");  // the packing forbids it
    offsets.push_back(p.startOffset);
    if (i + 1 < nb) block.resize(s, 0);  // the last block is cut short
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  out.insert(out.end(), offsets.begin(), offsets.end());
  out.insert(out.end(), firstKeys.begin(), firstKeys.end());
  out.resize(h * s, 0);
  out.insert(out.end(), blocks.begin(), blocks.end());

  if (ordinals) {
    ordinals->assign(count, 0);
    for (size_t k = 0; k < count; ++k) (*ordinals)[order[k]] = static_cast<uint32_t>(k);
  }
  return true;
}

bool WritePlaceNameFiles(const char* dir, const std::vector<PlaceNameInput>& places, uint16_t nodeCount,
                         const NameTableWriterOptions& options, std::string* error) {
  std::vector<std::string> names;
  names.reserve(places.size());
  for (const PlaceNameInput& p : places) {
    if (p.nodes.empty()) return Fail(error, "place '" + Printable(p.name) + "' has no node");
    names.push_back(p.name);
  }
  std::vector<uint8_t> table;
  std::vector<uint32_t> ordinals;
  if (!BuildNameTable(names, options, &table, &ordinals, error)) return false;
  std::vector<uint8_t> index(4 * static_cast<size_t>(nodeCount) + 2 * places.size(), 0xFF);
  std::vector<bool> named(nodeCount, false);
  for (size_t i = 0; i < places.size(); ++i) {
    for (NodeIndex n : places[i].nodes) {
      if (n >= nodeCount)
        return Fail(error, "place '" + Printable(places[i].name) + "' names node " + std::to_string(n) +
                               " of a network of " + std::to_string(nodeCount) + " nodes");
      if (named[n]) return Fail(error, "node " + std::to_string(n) + " is given two place names");
      named[n] = true;
      PutU32(index, 4 * static_cast<size_t>(n), ordinals[i]);
    }
    size_t at = 4 * static_cast<size_t>(nodeCount) + 2 * ordinals[i];
    index[at] = static_cast<uint8_t>(places[i].nodes[0]);
    index[at + 1] = static_cast<uint8_t>(places[i].nodes[0] >> 8);
  }
  return WriteFile(dir, "ndname.ra", table, error) && WriteFile(dir, "ndind.ra", index, error);
}

bool WriteRoadNameFiles(const char* dir, const std::vector<RoadNameInput>& roads, uint32_t linkCount,
                        const NameTableWriterOptions& options, std::string* error) {
  std::vector<std::string> names;
  names.reserve(roads.size());
  for (const RoadNameInput& r : roads) names.push_back(r.name);
  std::vector<uint8_t> table;
  std::vector<uint32_t> ordinals;
  if (!BuildNameTable(names, options, &table, &ordinals, error)) return false;
  std::vector<uint8_t> index(4 * static_cast<size_t>(linkCount), 0xFF);
  std::vector<bool> named(linkCount, false);
  for (size_t i = 0; i < roads.size(); ++i)
    for (LinkIndex l : roads[i].links) {
      if (l >= linkCount)
        return Fail(error, "road '" + Printable(roads[i].name) + "' holds link " + std::to_string(l) +
                               " of a network of " + std::to_string(linkCount) + " links");
      if (named[l]) return Fail(error, "link " + std::to_string(l) + " is given two road names");
      named[l] = true;
      PutU32(index, 4 * static_cast<size_t>(l), ordinals[i]);
    }
  return WriteFile(dir, "rdname.ra", table, error) && WriteFile(dir, "rdind.ra", index, error);
}

}  // namespace tarvik
