// The sidecar's names as the lookups find them: every name of the bundled data set, asked for
// alone, is what a full parse of the file gives, also when the file is written in another order, with
// spaces and with escapes; and threads that share one sidecar ask for names at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "network/dataset_sidecar.h"
#include "platform/text_encoding.h"

using namespace tarvik;

namespace {

using json = nlohmann::json;

const std::string DATA = TARVIK_DATA_TR;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A key's ISO 8859-1 text, or nothing when it has a character beyond U+00FF.
std::optional<std::string> StoredKey(const std::string& utf8) {
  std::vector<uint32_t> codepoints;
  if (!DecodeUtf8(utf8, &codepoints)) return std::nullopt;
  std::string latin1;
  for (uint32_t c : codepoints) {
    if (c > 0xFF) return std::nullopt;
    latin1.push_back(static_cast<char>(c));
  }
  return latin1;
}

// The names of a sidecar's text by a full parse: stored (ISO 8859-1) key -> place or road name.
struct FullParse {
  std::map<std::string, SidecarPlace> places;
  std::map<std::string, std::string> roads;
};
FullParse ParseAll(const std::string& text) {
  FullParse all;
  const json j = json::parse(text);
  for (const auto& [key, value] : j.at("places").items()) {
    std::optional<std::string> stored = StoredKey(key);
    if (stored && value.is_object() && value.contains("name"))
      all.places[*stored] = SidecarPlace{value.at("name").get<std::string>(), value.value("province", "")};
  }
  for (const auto& [key, value] : j.at("roads").items())
    if (std::optional<std::string> stored = StoredKey(key)) all.roads[*stored] = value.get<std::string>();
  return all;
}

void ExpectTheSameNames(const DataSetSidecar& s, const FullParse& all) {
  for (const auto& [stored, place] : all.places) {
    const SidecarPlace* found = s.Place(stored);
    ASSERT_NE(found, nullptr) << stored;
    EXPECT_EQ(found->name, place.name) << stored;
    EXPECT_EQ(found->province, place.province) << stored;
  }
  for (const auto& [stored, road] : all.roads) {
    const std::string* found = s.Road(stored);
    ASSERT_NE(found, nullptr) << stored;
    EXPECT_EQ(*found, road) << stored;
  }
  EXPECT_EQ(s.Place("Nowhere at all"), nullptr);
  EXPECT_EQ(s.Road("Nowhere at all"), nullptr);
}

TEST(SidecarNames, EveryNameAskedForAloneIsTheFullParsesInAnyOrderAndForm) {
  const std::string text = ReadText(DATA + "/dataset.json");
  const FullParse all = ParseAll(text);
  ASSERT_GT(all.places.size(), 1000u);
  // The same names written backwards, indented, with every letter beyond ASCII escaped.
  json j = json::parse(text);
  nlohmann::ordered_json reordered = nlohmann::ordered_json::parse(text);
  nlohmann::ordered_json places = nlohmann::ordered_json::object(), roads = nlohmann::ordered_json::object();
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& [key, value] : j.at("places").items()) members.emplace_back(key, value.dump());
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    places[it->first] = nlohmann::ordered_json::parse(it->second);
  for (const auto& [key, value] : j.at("roads").items()) roads[key] = value;
  reordered["places"] = places;
  reordered["roads"] = roads;
  for (const std::string& form : {text, reordered.dump(2, ' ', true)}) {
    DataSetSidecar one, whole;
    std::string reason;
    ASSERT_EQ(ParseDataSetSidecar(form, &one, &reason), SidecarStatus::Loaded) << reason;
    ASSERT_EQ(ParseDataSetSidecar(form, &whole, &reason), SidecarStatus::Loaded) << reason;
    ExpectTheSameNames(one, all);
    EXPECT_EQ(whole.Places().size(), all.places.size());
    ExpectTheSameNames(whole, all);
  }
}

// One sidecar, eight threads asking for every name in their own order while one of them reads
// them all: each answer is the full parse's.
TEST(SidecarNames, ThreadsSharingOneSidecarAskAtOnce) {
  const std::string text = ReadText(DATA + "/dataset.json");
  const FullParse all = ParseAll(text);
  std::vector<std::string> keys;
  for (const auto& [stored, place] : all.places) keys.push_back(stored);
  DataSetSidecar shared;
  std::string reason;
  ASSERT_EQ(ParseDataSetSidecar(text, &shared, &reason), SidecarStatus::Loaded) << reason;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < keys.size(); ++k) {
        const std::string& stored = keys[(k * 7 + static_cast<size_t>(t) * 131) % keys.size()];
        const SidecarPlace* place = shared.Place(stored);
        if (!place || place->name != all.places.at(stored).name) ++wrong;
        if (t == 3 && k == keys.size() / 2 && shared.Places().size() != all.places.size()) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
