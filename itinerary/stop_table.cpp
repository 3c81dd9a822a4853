#include "itinerary/stop_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "names/name_index.h"
#include "network/road_network.h"

namespace tarvik {

namespace {

constexpr char PLACE_DELIMITERS[] = "~+*";
constexpr char ROAD_DELIMITERS[] = ";(,";

// An internal invariant of this module; a failure stops the program naming the expression.
void CheckInvariant(bool holds, const char* expression) {
  if (holds) return;
  std::fprintf(stderr, "Assertion failed: %s, module stop_table\n", expression);
  std::abort();
}

bool SameDesignation(bool haveA, const char* a, bool haveB, const char* b) {
  if (haveA != haveB) return false;
  return !haveA || std::strcmp(a, b) == 0;
}

// Copies at most STOP_TEXT_MAX bytes of text and terminates the copy.
void CopyText(char out[STOP_TEXT_SIZE], const char* text) {
  size_t n = ::strnlen(text, STOP_TEXT_MAX);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Tenths of an hour (as summed from 0.1 km over km/h) to whole tenths of a minute, kept to 16 bits
// as the table holds them; a wide integer in between keeps the conversion defined for any sum.
uint16_t TenthsOfMinute(double tenthsOfHour) {
  double t = tenthsOfHour * 60.0;
  if (!(t > 0.0)) return 0;
  if (t >= 1e15) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<int64_t>(t) & 0xFFFF);
}

}  // namespace

bool FirstToken(const char* text, const char* delimiters, char out[STOP_TEXT_SIZE]) {
  out[0] = '\0';
  if (text == nullptr) return false;
  const char* p = text + std::strspn(text, delimiters);
  size_t n = std::strcspn(p, delimiters);
  if (n == 0) return false;
  if (n > STOP_TEXT_MAX) n = STOP_TEXT_MAX;
  std::memcpy(out, p, n);
  out[n] = '\0';
  return true;
}

bool RoadDesignation(const char* roadName, char out[STOP_TEXT_SIZE]) {
  return FirstToken(roadName, ROAD_DELIMITERS, out);
}

size_t BrandTextOffset(const char* name) {
  size_t length = std::strlen(name);
  return length < BRAND_SKIP ? length : BRAND_SKIP;
}

uint16_t BuildStops(const RouteData& data, StopTable& table, NodeIndex s, NodeIndex d, const LinkIndex* links,
                    StopOptions options) {
  const bool roadsOnly = options.roadChangesOnly;
  const bool includeMinorPlaces = options.includeMinorPlaces;
  const RoadNetwork& network = data.network;
  NameLookup names(data.names);
  NodeIndex cur = s;
  size_t i = 0;
  LinkIndex link = 0;
  char roadBuffer[STOP_TEXT_SIZE] = "";
  char roadTok[STOP_TEXT_SIZE] = "";
  bool haveRoadTok = false;
  uint16_t distanceSum = 0;
  double timeSum = 0.0;
  uint16_t k = 0;

  for (;;) {
    // The designation of the link taken last (none at the start).
    char prevTok[STOP_TEXT_SIZE];
    bool havePrevTok = RoadDesignation(roadBuffer, prevTok);

    if (cur != d) {
      link = links[i++];
      CheckInvariant(link != NOROAD, "r != NOROAD");
      const char* roadName = names.RoadNameOf(link);
      CopyText(roadBuffer, roadName != nullptr ? roadName : "");
      haveRoadTok = RoadDesignation(roadBuffer, roadTok);
    }

    const char* placeName = nullptr;
    bool placeStop = false;
    char placeCopy[STOP_TEXT_SIZE] = "";
    if (!roadsOnly) {
      placeName = names.PlaceNameOfNode(cur);
      if (placeName != nullptr) {
        placeStop = includeMinorPlaces || placeName[0] != '+';
        FirstToken(placeName, PLACE_DELIMITERS, placeCopy);
      }
    }

    bool isStop = cur == d || cur == s || !SameDesignation(haveRoadTok, roadTok, havePrevTok, prevTok) || placeStop;
    if (isStop) {
      StopRecord& stop = table.stops[k];
      std::memset(&stop, 0, sizeof stop);
      stop.node = cur;
      stop.nextNode = cur;
      if (roadsOnly) {
        if (haveRoadTok) CopyText(stop.name, roadTok);
      } else {
        CopyText(stop.name, placeCopy);
        if (haveRoadTok) CopyText(stop.road, roadTok);
      }
      StopRecord& before = table.stops[k == 0 ? 0 : k - 1];
      before.distance = distanceSum;
      before.time = TenthsOfMinute(timeSum);
      ++k;
      if (k == MAX_STOPS || cur == d) break;
      cur = network.LinkTarget(link);
      table.stops[k - 1].nextNode = cur;
      distanceSum = 0;
      timeSum = 0.0;
    } else {
      cur = network.LinkTarget(link);
    }

    uint16_t length = network.LinkLength(link);
    uint16_t speed = network.ClassSpeed(network.LinkClass(link));
    distanceSum = static_cast<uint16_t>(distanceSum + length);
    // A class without a speed adds distance but no time (a division by zero otherwise).
    if (speed != 0) timeSum += static_cast<double>(length) / speed;
  }

  StopRecord& last = table.stops[k - 1];
  last.distance = 0;
  last.time = 0;
  last.road[0] = '\0';
  last.nextNode = cur;
  table.stopCount = k;
  return k;
}

uint8_t StopDirection(const RoadNetwork& network, NodeIndex a, NodeIndex b) {
  // The world's own directions, y mirrored as every map shows it. The maps keep the world's
  // proportions, so this is the direction on the screen too; it does not depend on the window the
  // main map shows when the list is made (the previous route's, before the new one is fitted).
  const int32_t dx = int32_t(network.NodeX(b)) - int32_t(network.NodeX(a));
  const int32_t dy = int32_t(network.NodeY(a)) - int32_t(network.NodeY(b));
  if (std::abs(dx) > std::abs(dy)) return dx < 0 ? 1 : 4;
  return dy > 0 ? 8 : 2;
}

void ToggleCumulative(StopTable& table) {
  const uint16_t n = table.stopCount;
  table.cumulative = table.cumulative ? 0 : 1;
  if (n == 0) return;
  StopRecord* stops = table.stops;
  if (table.cumulative) {
    uint16_t time = 0;
    uint16_t distance = 0;
    for (uint16_t i = 0; i < n; ++i) {
      uint16_t legTime = stops[i].time;
      uint16_t legDistance = stops[i].distance;
      stops[i].time = time;
      stops[i].distance = distance;
      time = static_cast<uint16_t>(time + legTime);
      distance = static_cast<uint16_t>(distance + legDistance);
    }
  } else {
    for (uint16_t i = 0; i + 1 < n; ++i) {
      stops[i].time = static_cast<uint16_t>(stops[i + 1].time - stops[i].time);
      stops[i].distance = static_cast<uint16_t>(stops[i + 1].distance - stops[i].distance);
    }
  }
}

}  // namespace tarvik
