/*
 * Turns the words of a query into the values that planning works with, and turns down combinations
 * of options that have no answer. The parsers are free functions without shared state, and they
 * report an unknown word through an empty optional. A front end stores their results in a
 * RouteRequest and then calls Validate, which runs ValidateForm before it looks at the number of
 * places. The first rule broken decides the problem returned.
 */
#include "service/route_request.h"

#include <sstream>
#include <utility>

namespace tarvik {

namespace {

// Changes only the ASCII letters, whatever the locale, so the bytes of a UTF-8 word beyond ASCII
// stay as they are.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

bool FormatNeedsCoordinates(OutputFormat format) {
  return format == OutputFormat::GeoJson || format == OutputFormat::Gpx;
}

std::optional<OutputFormat> ParseOutputFormat(const std::string& given) {
  const std::string name = Lowered(given);
  static constexpr std::pair<const char*, OutputFormat> FORMATS[] = {{"text", OutputFormat::Text},
                                                                     {"json", OutputFormat::Json},
                                                                     {"geojson", OutputFormat::GeoJson},
                                                                     {"gpx", OutputFormat::Gpx},
                                                                     {"csv", OutputFormat::Csv}};
  for (const auto& [word, format] : FORMATS)
    if (name == word) return format;
  return std::nullopt;
}

std::optional<RouteType> ParseRouteType(const std::string& given) {
  const std::string name = Lowered(given);
  if (name == "time") return RouteType::ByTime;
  if (name == "distance") return RouteType::ByDistance;
  if (name == "weighted") return RouteType::Weighted;
  return std::nullopt;
}

const char* RouteTypeName(RouteType type) {
  return type == RouteType::ByDistance ? "distance" : type == RouteType::Weighted ? "weighted" : "time";
}

// Bit n of the mask stands for road class n, so "motorway,ferry" gives 0x0100 | 0x8000 = 0x8100.
std::optional<uint16_t> AvoidMask(const std::vector<std::string>& words, std::vector<std::string>* names,
                                  std::string* bad) {
  // The classes of the data format: 4, 5, 12, 13 minor roads; 6 and 14 tracks; 8 motorways; 9..14
  // classes 1..6 unpaved or under works; 15 ferries.
  uint16_t mask = 0;
  for (const std::string& list : words) {
    std::stringstream in(list);
    std::string word;
    while (std::getline(in, word, ',')) {
      // Stray commas do no harm: "ferry,,track" reads as two words. Spaces are not trimmed, so "
      // track" is an unknown word.
      if (word.empty()) continue;
      // Kept so that *bad shows the word as it was typed, not in lower case.
      const std::string given = word;
      word = Lowered(word);
      uint16_t classes = 0;
      if (word == "motorway")
        classes = 1u << 8;
      else if (word == "ferry")
        classes = 1u << 15;
      else if (word == "unpaved")
        classes = 0x7E00;
      else if (word == "track")
        classes = (1u << 6) | (1u << 14);
      else if (word == "minor")
        classes = (1u << 4) | (1u << 5) | (1u << 12) | (1u << 13);
      else {
        *bad = given;
        return std::nullopt;
      }
      if (!(mask & classes)) names->push_back(word);
      mask |= classes;
    }
  }
  // Without words the mask is 0, which is still a value: callers must test the optional, not the
  // number.
  return mask;
}

std::optional<RequestProblem> RouteRequest::ValidateForm() const {
  const bool text = format == OutputFormat::Text;
  if (links && (matrix || !text))
    return RequestProblem{RequestFault::LinksWithOtherOutput,
                          "the link list is an answer of its own: it takes no other format and no matrix"};
  // Text passes too, being the default format; WriteMatrix then writes CSV.
  if (matrix && !text && format != OutputFormat::Csv && format != OutputFormat::Json)
    return RequestProblem{RequestFault::MatrixFormat, "a matrix is CSV or JSON"};
  if (matrix && (alternatives || longDescription))
    return RequestProblem{RequestFault::MatrixWithRouteOptions, "a matrix has no alternatives and no descriptions"};
  return std::nullopt;
}

std::optional<RequestProblem> RouteRequest::Validate() const {
  if (std::optional<RequestProblem> why = ValidateForm()) return why;
  if (places.size() < 2)
    return matrix ? RequestProblem{RequestFault::TooFewMatrixPlaces, "a matrix needs two places or more"}
                  : RequestProblem{RequestFault::NoStartOrDestination, "a route needs a start and a destination"};
  // A matrix never fails here, since ValidateForm has already refused one with alternatives.
  if (alternatives && places.size() > 2)
    return RequestProblem{RequestFault::AlternativesWithVias, "alternatives are for a route without via points"};
  return std::nullopt;
}

}  // namespace tarvik
