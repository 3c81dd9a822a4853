// tarvik-route: route queries on a data directory from the command line, for people and scripts.
// The usage text below (HELP) is the reference; README.md repeats the essentials.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "names/name_index.h"
#include "names/route_data.h"
#include "network/alternatives.h"
#include "platform/text_encoding.h"
#include "network/cost_model.h"
#include "network/data_directory.h"
#include "network/dataset_sidecar.h"
#include "network/part_loader.h"
#include "network/route_search.h"
#include "platform/dos_file.h"
#include "presentation/stop_table.h"
#include "screen/startup_options.h"
#include "screen/ui_state.h"
#include "tools/route/place_resolver.h"
#include "tools/route/route_formats.h"
#include "tools/route/route_matrix.h"
#include "tools/route/route_plan.h"

namespace {

using namespace tarvik;
using namespace tarvik::route_tool;

constexpr int EXIT_ROUTE = 0;
constexpr int EXIT_NO_ROUTE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_DATA = 3;
constexpr int EXIT_OUTPUT_FAILED = 4;

const char* const HELP = R"(usage: tarvik-route [OPTIONS] [DATADIR] FROM [VIA ...] TO
       tarvik-route --matrix [OPTIONS] [DATADIR] PLACE PLACE [PLACE ...]
       tarvik-route --matrix-file FILE [OPTIONS] [DATADIR]      (FILE "-": standard input)

Finds the route from FROM through each VIA to TO with the planner's own search and prints it.
DATADIR is a data directory (a path with a '/', or an existing directory); without it the
default data set is used (TARVIK_DATA, else the one beside the program).

Places:
  NAME          a place name in UTF-8, any case, accents optional ("Sanliurfa", "Şanlıurfa");
                a province may follow: "Yenice, Ankara", "Yenice~Ankara", "Yenice Ankara".
                A whole name is taken before longer names it begins; a prefix must begin one
                name only. Ambiguous and unknown names are refused with candidates.
  LAT,LON       decimal degrees ("39.92,32.85"): the nearest node with roads (needs the data
                set's dataset.json); --verbose says which node
  NUMBER        a node number, with --nodes

Options:
  -h, --help             this text
  --version              the program's version
  --format=FORMAT        text (default), json, geojson, gpx or csv
  --dos                  the listing file's exact bytes (ISO 8859-1, CRLF, form feed); --raw too
  --type=TYPE            time, distance or weighted (default: the data set's routing parameters)
  --avoid=LIST           never use these roads: motorway, ferry, unpaved, track, minor
                         (comma-separated, or the option given again)
  --alternatives         also the alternatives the result screen's F4 finds (no via points)
  --long                 minor places too (the long description, F3)
  --miles                distances in miles in the listing (the /D switch)
  --roads                road changes instead of places in the listing (the /R switch)
  --nodes                places are node numbers
  --links                the two places' names (tab between), a line per link (number, target
                         node, class, length in 0.1 km), then minutes and 0.1 km of the route
  --matrix               minutes and kilometres between every pair of places (CSV, or JSON
                         with --format=json); unreachable pairs are "-" (null in JSON)
  --matrix-file=FILE     the matrix's places, one a line (empty lines and "#" lines skipped)
  -v, --verbose          say how positions snap and which data set answers
  --                     ends the options (for a place that begins with "-")

Output: coordinates are WGS84, [lon, lat] in JSON and GeoJSON, 5 decimals; names UTF-8 as the
data set's sources wrote them. Without dataset.json beside the data files, names are the stored
ISO 8859-1 ones and there are no coordinates (geojson and gpx are then refused).

Exit status:
  0  a route (or the matrix) was printed
  1  a place is unknown or ambiguous, or there is no route (the reason on standard error)
  2  usage error (bad option, empty place name, bad UTF-8)
  3  the data cannot be read, or a data file does not belong to the data set
  4  the output could not be written
)";

struct ToolOptions {
  bool longDescription = false;
  bool miles = false;
  bool roads = false;
  bool alternatives = false;
  bool nodes = false;
  bool links = false;
  bool dos = false;
  bool matrix = false;
  bool verbose = false;
  std::string format = "text";
  std::string type;
  std::vector<std::string> avoid;
  std::string matrixFile;
  std::vector<std::string> positional;
};

void Say(const std::string& line) { std::fprintf(stderr, "tarvik-route: %s\n", line.c_str()); }

int UsageError(const std::string& line) {
  Say(line);
  Say("see 'tarvik-route --help'");
  return EXIT_USAGE;
}

// Whether the first argument names the data directory rather than a place: a path (place names
// have no '/'), or a directory that exists.
bool IsDataDirectoryArgument(const std::string& text) {
  if (text.find('/') != std::string::npos || text == "." || text == "..") return true;
  struct stat st;
  return ::stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The road classes that each --avoid word stands for (see the classes of the data format).
std::optional<uint16_t> AvoidMask(const std::vector<std::string>& words, std::vector<std::string>* names,
                                  std::string* bad) {
  uint16_t mask = 0;
  for (const std::string& list : words) {
    std::stringstream in(list);
    std::string word;
    while (std::getline(in, word, ',')) {
      if (word.empty()) continue;
      uint16_t classes = 0;
      if (word == "motorway")
        classes = 1u << 8;
      else if (word == "ferry")
        classes = 1u << 15;
      else if (word == "unpaved")
        classes = 0x7E00;  // 9..14: classes 1..6 unpaved or under works
      else if (word == "track")
        classes = (1u << 6) | (1u << 14);
      else if (word == "minor")
        classes = (1u << 4) | (1u << 5) | (1u << 12) | (1u << 13);
      else {
        *bad = word;
        return std::nullopt;
      }
      if (!(mask & classes)) names->push_back(word);
      mask |= classes;
    }
  }
  return mask;
}

// Writes the whole output; false with the reason on standard error.
bool WriteOutput(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Say(std::string("cannot write the output: ") + (n < 0 ? std::strerror(errno) : "nothing written"));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The matrix's places, one a line. The reading is bounded (an endless pipe or a link to a device
// would otherwise fill memory for ever): at most MATRIX_PLACE_LIMIT places of MATRIX_LINE_LIMIT
// bytes. On failure *why says what went wrong.
constexpr size_t MATRIX_PLACE_LIMIT = 65535;
constexpr size_t MATRIX_LINE_LIMIT = 4096;

std::vector<std::string> ReadMatrixFile(const std::string& path, std::string* why) {
  std::vector<std::string> places;
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path);
    if (!file) {
      *why = std::strerror(errno);
      return places;
    }
    in = &file;
  }
  std::string line;
  size_t lineNumber = 0;
  while (in->peek() != std::char_traits<char>::eof()) {
    ++lineNumber;
    line.clear();
    int ch;
    while ((ch = in->get()) != std::char_traits<char>::eof() && ch != '\n') {
      if (line.size() == MATRIX_LINE_LIMIT) {
        *why = "line " + std::to_string(lineNumber) + " is longer than " + std::to_string(MATRIX_LINE_LIMIT) + " bytes";
        return places;
      }
      line.push_back(static_cast<char>(ch));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos || line[line.find_first_not_of(' ')] == '#') continue;
    if (places.size() == MATRIX_PLACE_LIMIT) {
      *why = "more than " + std::to_string(MATRIX_PLACE_LIMIT) + " places";
      return places;
    }
    places.push_back(line);
  }
  if (in->bad()) *why = "a read failed";
  return places;
}

class Tool {
 public:
  explicit Tool(ToolOptions options) : o_(std::move(options)) {}
  int Run();

 private:
  int LoadData(const std::string& directory);
  int ResolvePlaces(const std::vector<std::string>& arguments, std::vector<NodeIndex>* nodes);
  int RunRoute(const std::vector<NodeIndex>& places);
  int RunMatrix(const std::vector<NodeIndex>& places);
  std::string LinksForm(const PlanAnswer& plan, NodeIndex from, NodeIndex to) const;

  ToolOptions o_;
  // The route data of the data directory, bound for the stop table while the tool runs.
  std::unique_ptr<RouteData> data_;
  std::unique_ptr<RouteDataBinding> binding_;
  OutputFormat format_ = OutputFormat::Text;
  DataSetSidecar sidecar_;
  bool haveSidecar_ = false;
  LinkShapes shapes_;
  std::vector<std::string> avoided_;
  uint16_t avoidMask_ = 0;
};

int Tool::LoadData(const std::string& directory) {
  SetDataDirectory(directory.c_str());
  DataSetCheck check = CheckDataSet(directory, &sidecar_);
  if (check.problem) {
    Say("the data in '" + EscapedForTerminal(directory) + "' cannot be used: " + check.problem->file + " " +
        check.problem->reason +
        (check.problem->file == DATASET_SIDECAR_FILE ? "" : "; it does not belong to the data set"));
    return EXIT_NO_DATA;
  }
  haveSidecar_ = check.status == SidecarStatus::Loaded;
  if (!haveSidecar_) {
    if (FormatNeedsCoordinates(format_)) {
      Say("the data in '" + EscapedForTerminal(directory) + "' has no " + DATASET_SIDECAR_FILE +
          ", so it has no coordinates for --format=" + o_.format);
      return EXIT_NO_DATA;
    }
    if (format_ == OutputFormat::Json || format_ == OutputFormat::Csv)
      Say("note: the data in '" + EscapedForTerminal(directory) + "' has no " + DATASET_SIDECAR_FILE +
          ": names as stored (ISO 8859-1), no coordinates");
  } else if (o_.verbose) {
    Say("data set " + sidecar_.id + " in '" + EscapedForTerminal(directory) + "'");
  }
  data_ = std::make_unique<RouteData>();
  binding_ = std::make_unique<RouteDataBinding>(*data_);
  data_->network.paramsWriteBack = false;  // a query tool never writes into the data directory
  // The names are needed to find places by name; a network without them still answers by node.
  const uint16_t parts = o_.nodes ? (NET_LINKS | NET_ROUTING | NET_NODES) : NET_ALL_PARTS;
  if (!LoadNetwork(data_->network, parts)) {
    Say("the road network in '" + EscapedForTerminal(directory) + "' cannot be read");
    Say(EscapedForTerminal(DescribeDataFault(data_->network.loadFault, data_->network.Directory())));
    return EXIT_NO_DATA;
  }
  if (o_.nodes) LoadNetwork(data_->network, NET_ALL_PARTS);  // names for the output when there are any
  // The roads' lines, for the formats that draw the route.
  if (haveSidecar_ && format_ != OutputFormat::Text && format_ != OutputFormat::Dos) {
    std::string reason;
    if (ReadLinkShapes(data_->network, &shapes_, &reason) == LinkShapeStatus::Damaged) {
      Say("the data in '" + EscapedForTerminal(directory) + "' cannot be used: " + LINK_SHAPE_FILE + " " + reason);
      return EXIT_NO_DATA;
    }
  }
  return EXIT_ROUTE;
}

int Tool::ResolvePlaces(const std::vector<std::string>& arguments, std::vector<NodeIndex>* nodes) {
  PlaceBook book(*data_, haveSidecar_ ? &sidecar_ : nullptr);
  int status = EXIT_ROUTE;
  for (const std::string& argument : arguments) {
    PlaceAnswer answer = book.Resolve(argument, o_.nodes);
    for (const std::string& line : answer.messages) Say(line);
    if (answer.status == PlaceStatus::Usage)
      status = EXIT_USAGE;
    else if (answer.status == PlaceStatus::NotFound && status == EXIT_ROUTE)
      status = EXIT_NO_ROUTE;
    if (o_.verbose && !answer.note.empty()) Say(answer.note);
    nodes->push_back(answer.node);
  }
  if (status == EXIT_USAGE) Say("see 'tarvik-route --help'");
  return status;
}

std::string Tool::LinksForm(const PlanAnswer& plan, NodeIndex from, NodeIndex to) const {
  PlaceBook book(*data_, nullptr);
  std::string out = Latin1ToUtf8(book.StoredName(from) + "\t" + book.StoredName(to)) + "\n";
  if (o_.dos) out = book.StoredName(from) + "\t" + book.StoredName(to) + "\n";
  for (size_t k = 0; k < plan.routes.size(); ++k) {
    if (k > 0) out += "\n";
    for (LinkIndex l : plan.routes[k].Links()) {
      char line[64];
      const RoadNetwork& net = data_->network;
      std::snprintf(line, sizeof line, "%lu %u %u %u\n", static_cast<unsigned long>(l), net.LinkTarget(l),
                    net.LinkClass(l), net.LinkLength(l));
      out += line;
    }
    out += std::to_string(plan.routes[k].minutes) + " " + std::to_string(plan.routes[k].distance) + "\n";
  }
  return out;
}

int Tool::RunRoute(const std::vector<NodeIndex>& places) {
  Ui().options.distanceFactor = o_.miles ? MILES_FACTOR : 1.0f;
  Ui().options.roadChangesOnly = o_.roads;
  PlanAnswer plan = PlanRoute(*data_, places, o_.alternatives, o_.longDescription);
  if (plan.status != PlanStatus::Found) {
    std::string line = plan.message;
    if (!avoided_.empty() && plan.status == PlanStatus::Unreachable) {
      line += " when avoiding ";
      for (size_t i = 0; i < avoided_.size(); ++i) line += (i ? ", " : "") + avoided_[i];
    }
    Say(line);
    return plan.status == PlanStatus::NoMemory ? EXIT_NO_DATA : EXIT_NO_ROUTE;
  }
  PlaceBook book(*data_, haveSidecar_ ? &sidecar_ : nullptr);
  RouteReport report;
  report.places = places;
  report.plan = plan;
  const RouteType type = data_->network.routeType;
  report.routeType = type == RouteType::ByDistance ? "distance" : type == RouteType::Weighted ? "weighted" : "time";
  report.network = &data_->network;
  report.avoided = avoided_;
  report.sidecar = haveSidecar_ ? &sidecar_ : nullptr;
  report.shapes = &shapes_;
  report.book = &book;
  std::string out;
  if (o_.links) {
    out = LinksForm(plan, places.front(), places.back());
  } else {
    switch (format_) {
      case OutputFormat::Text:
      case OutputFormat::Dos: {
        for (const PlannedRoute& route : plan.routes) {
          if (route.stops.size() > MAX_STOPS) {
            Say("the route has " + std::to_string(route.stops.size()) + " stops; the listing holds " +
                std::to_string(MAX_STOPS) + " (--format=json has them all)");
            return EXIT_NO_ROUTE;
          }
        }
        const std::string dos = DosListing(plan, places.front(), places.back());
        out = format_ == OutputFormat::Dos ? dos : TextListing(report, dos);
        break;
      }
      case OutputFormat::Json:
        out = FormatJson(report);
        break;
      case OutputFormat::GeoJson:
        out = FormatGeoJson(report);
        break;
      case OutputFormat::Gpx:
        out = FormatGpx(report);
        break;
      case OutputFormat::Csv:
        out = FormatCsv(report);
        break;
    }
  }
  return WriteOutput(out) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
}

int Tool::RunMatrix(const std::vector<NodeIndex>& places) {
  std::vector<std::vector<MatrixCell>> cells;
  if (!ComputeMatrix(*data_, places, &cells)) {
    Say("not enough memory for the route search");
    return EXIT_NO_DATA;
  }
  PlaceBook book(*data_, haveSidecar_ ? &sidecar_ : nullptr);
  std::vector<std::string> names;
  for (NodeIndex n : places) {
    const std::string stored = book.StoredName(n);
    names.push_back(stored.empty() ? "node " + std::to_string(n) : book.ShownName(stored));
  }
  // One name in several provinces ("Yenice") would give columns that cannot be told apart: such
  // names carry their province, as the place would be given ("Yenice, Ankara").
  std::vector<std::string> labels = names;
  for (size_t i = 0; i < places.size(); ++i) {
    for (size_t k = 0; k < places.size(); ++k) {
      if (names[k] != names[i] || places[k] == places[i]) continue;
      const std::string province = book.Province(book.StoredName(places[i]));
      if (!province.empty()) labels[i] = names[i] + ", " + province;
      break;
    }
  }
  names = std::move(labels);
  const std::string out = format_ == OutputFormat::Json ? MatrixJson(names, places, cells) : MatrixCsv(names, cells);
  return WriteOutput(out) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
}

int Tool::Run() {
  static const std::pair<const char*, OutputFormat> FORMATS[] = {{"text", OutputFormat::Text},
                                                                 {"json", OutputFormat::Json},
                                                                 {"geojson", OutputFormat::GeoJson},
                                                                 {"gpx", OutputFormat::Gpx},
                                                                 {"csv", OutputFormat::Csv}};
  bool knownFormat = false;
  for (const auto& [name, format] : FORMATS)
    if (o_.format == name) format_ = format, knownFormat = true;
  if (!knownFormat)
    return UsageError("unknown format '" + EscapedForTerminal(o_.format) + "' (text, json, geojson, gpx, csv)");
  if (o_.dos) {
    if (format_ != OutputFormat::Text) return UsageError("--dos is a form of the text listing; it takes no --format");
    format_ = OutputFormat::Dos;
  }
  std::optional<RouteType> type;
  if (!o_.type.empty()) {
    if (o_.type == "time")
      type = RouteType::ByTime;
    else if (o_.type == "distance")
      type = RouteType::ByDistance;
    else if (o_.type == "weighted")
      type = RouteType::Weighted;
    else
      return UsageError("unknown route type '" + EscapedForTerminal(o_.type) + "' (time, distance, weighted)");
  }
  std::string badAvoid;
  std::optional<uint16_t> mask = AvoidMask(o_.avoid, &avoided_, &badAvoid);
  if (!mask)
    return UsageError("cannot avoid '" + EscapedForTerminal(badAvoid) + "' (motorway, ferry, unpaved, track, minor)");
  avoidMask_ = *mask;
  const bool matrix = o_.matrix || !o_.matrixFile.empty();
  if (o_.links && (matrix || format_ != OutputFormat::Text))
    return UsageError("--links is a form of its own; it takes no --format, --dos or --matrix");
  if (matrix && (format_ != OutputFormat::Text && format_ != OutputFormat::Json))
    return UsageError("the matrix is CSV (the default) or JSON (--format=json)");
  if (matrix && (o_.alternatives || o_.longDescription))
    return UsageError("the matrix has no alternatives and no descriptions");

  std::vector<std::string> args = o_.positional;
  std::string directory;
  if (!args.empty() && IsDataDirectoryArgument(args[0])) {
    directory = args[0];
    args.erase(args.begin());
  } else {
    directory = DefaultDataDirectory();
  }
  if (!o_.matrixFile.empty()) {
    if (!args.empty()) return UsageError("--matrix-file takes its places from the file, not the command line");
    std::string why;
    args = ReadMatrixFile(o_.matrixFile, &why);
    if (!why.empty()) {
      Say("cannot read the places of '" + EscapedForTerminal(o_.matrixFile) + "': " + why);
      return EXIT_NO_DATA;
    }
  }
  if (args.size() < 2) return UsageError(matrix ? "a matrix needs two places or more" : "FROM and TO are needed");
  if (o_.alternatives && args.size() > 2) return UsageError("--alternatives is for a route without via points");

  if (int status = LoadData(directory); status != EXIT_ROUTE) return status;
  if (type) {
    data_->network.routeType = *type;
    data_->network.costDirty = true;
  }
  std::vector<NodeIndex> places;
  if (int status = ResolvePlaces(args, &places); status != EXIT_ROUTE) return status;
  data_->search.SetExcludedClasses(avoidMask_);
  return matrix ? RunMatrix(places) : RunRoute(places);
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) on the output makes its write fail, which is reported, instead
  // of ending the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  ToolOptions o;
  CLI::App app{"tarvik-route"};
  app.set_help_flag();  // the usage text is ours (HELP), so -h and --help are plain flags
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--long", o.longDescription);
  app.add_flag("--miles", o.miles);
  app.add_flag("--roads", o.roads);
  app.add_flag("--alternatives", o.alternatives);
  app.add_flag("--nodes", o.nodes);
  app.add_flag("--links", o.links);
  app.add_flag("--dos,--raw", o.dos);
  app.add_flag("--matrix", o.matrix);
  app.add_flag("-v,--verbose", o.verbose);
  app.add_option("--format", o.format);
  app.add_option("--type", o.type);
  app.add_option("--avoid", o.avoid)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--matrix-file", o.matrixFile);
  app.add_option("places", o.positional);
  app.positionals_at_end(false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  // Through WriteOutput like every other output, so that a failed write is also said.
  if (help) return WriteOutput(HELP) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
  if (version)
    return WriteOutput(std::string("tarvik-route ") + TARVIK_VERSION + "\n") ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
  return Tool(std::move(o)).Run();
}
