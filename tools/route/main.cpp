// tarvik-route: route queries on a data directory from the command line, for people and scripts.
// The usage text below (HELP) is the reference; README.md repeats the essentials.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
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

#include "dataset/route_data.h"
#include "dataset/route_session.h"
#include "network/cost_model.h"
#include "network/data_directory.h"
#include "network/dataset_sidecar.h"
#include "network/link_shapes.h"
#include "network/part_loader.h"
#include "platform/dos_file.h"
#include "platform/text_encoding.h"
#include "service/place_resolver.h"
#include "service/route_request.h"
#include "service/route_service.h"
#include "tools/route/heap_room.h"

namespace {

using namespace tarvik;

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
  LAT,LON       decimal degrees ("39.92,32.85"): the nearest point on a road (needs the data
                set's dataset.json); the route starts or ends there, with the part of its road
                in the totals; --verbose and JSON say how far it snapped. A position farther
                from every road than the snap limit is refused with the distance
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
  --snap-limit=KM        how far from a road a position may lie (default: the data set's, 5 km
                         for a country, 0.5 km for a city)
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
  double snapLimitKm = 0;  // 0: the data set's
  std::string format = "text";
  std::string type;
  std::vector<std::string> avoid;
  std::string matrixFile;
  std::optional<std::string> completePlace;  // the shell completion's question: places beginning so
  std::vector<std::string> positional;
};

void Say(const std::string& line) { std::fprintf(stderr, "tarvik-route: %s\n", line.c_str()); }

int UsageError(const std::string& line) {
  Say(line);
  Say("see 'tarvik-route --help'");
  return EXIT_USAGE;
}

// A request the service refuses, in the tool's words (its options by name).
std::string ToolWording(const RequestProblem& problem) {
  switch (problem.fault) {
    case RequestFault::LinksWithOtherOutput:
      return "--links is a form of its own; it takes no --format, --dos or --matrix";
    case RequestFault::MatrixFormat:
      return "the matrix is CSV (the default, --format=csv) or JSON (--format=json)";
    case RequestFault::MatrixWithRouteOptions:
      return "the matrix has no alternatives and no descriptions";
    case RequestFault::TooFewMatrixPlaces:
      return "a matrix needs two places or more";
    case RequestFault::NoStartOrDestination:
      return "FROM and TO are needed";
    case RequestFault::AlternativesWithVias:
      return "--alternatives is for a route without via points";
  }
  return problem.reason;
}

// An option of the "--name=VALUE" form given with nothing after the "=" (the option parser would
// take the next argument as its value), before the "--" that ends the options; or empty.
std::string OptionWithEmptyValue(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=' && arg.find('=') == arg.size() - 1)
      return arg.substr(0, arg.size() - 1);
  }
  return "";
}

// Whether the first argument names the data directory rather than a place: a path (place names
// have no '/'), or a directory that exists.
bool IsDataDirectoryArgument(const std::string& text) {
  if (text.find('/') != std::string::npos || text == "." || text == "..") return true;
  struct stat st;
  return ::stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
// The heap room made ready when a query starts (heap_room.h).
constexpr size_t QUERY_HEAP_ROOM = 576 * 1024;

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
  // positions: some place is given as a position.
  int LoadData(const std::string& directory, bool positions);
  int CompletePlaces(const std::string& directory);
  int ResolvePlaces(const std::vector<std::string>& arguments, std::vector<NodeIndex>* nodes);
  std::vector<std::optional<RoadSnap>> snaps_;  // by place: where a position snapped onto a road
  int RunRoute(const std::vector<NodeIndex>& places);
  int RunMatrix(const std::vector<NodeIndex>& places);

  ToolOptions o_;
  RouteRequest request_;
  // The route data of the data directory, and the tool's one session over it.
  std::unique_ptr<RouteData> data_;
  std::unique_ptr<RouteSession> session_;
};

// A data set whose file does not belong to it (or whose sidecar is damaged) is refused.
int NotOfTheDataSet(const std::string& directory, const ManifestMismatch& problem) {
  Say("the data in '" + EscapedForTerminal(directory) + "' cannot be used: " + problem.file + " " + problem.reason +
      (problem.file == DATASET_SIDECAR_FILE ? "" : "; it does not belong to the data set"));
  return EXIT_NO_DATA;
}

int Tool::LoadData(const std::string& directory, bool positions) {
  if (IsPresentButNoDirectory(directory)) {
    Say("the data directory '" + EscapedForTerminal(directory) + "' is not a directory");
    return EXIT_NO_DATA;
  }
  data_ = std::make_unique<RouteData>(directory);
  data_->network.paramsWriteBack = false;  // a query tool never writes into the data directory
  // The files a query does not read (the map's boundary lines, levels and colours; the roads' lines
  // unless the form draws the route or a place is a position) are read and checked only if asked for.
  const bool draws = request_.format != OutputFormat::Text && request_.format != OutputFormat::Dos;
  const bool readsShapes = draws || positions;
  DataSetCheck check = CheckDataSet(directory, &data_->sidecar, [readsShapes](const std::string& file) {
    return file == "bound.ra" || file == LEVELS_FILE || file == "colors.dat" ||
           (!readsShapes && file == LINK_SHAPE_FILE);
  });
  if (check.problem) return NotOfTheDataSet(directory, *check.problem);
  data_->hasSidecar = check.status == SidecarStatus::Loaded;
  if (!data_->hasSidecar) {
    if (FormatNeedsCoordinates(request_.format)) {
      Say("the data in '" + EscapedForTerminal(directory) + "' has no " + DATASET_SIDECAR_FILE +
          ", so it has no coordinates for --format=" + o_.format);
      return EXIT_NO_DATA;
    }
    if (request_.format == OutputFormat::Json || request_.format == OutputFormat::Csv)
      Say("note: the data in '" + EscapedForTerminal(directory) + "' has no " + DATASET_SIDECAR_FILE +
          ": names as stored (ISO 8859-1), no coordinates");
  } else if (o_.verbose) {
    Say("data set " + data_->sidecar.id + " in '" + EscapedForTerminal(directory) + "'");
  }
  // The names are needed to find places by name; a network without them still answers by node.
  const uint16_t parts = o_.nodes ? (NET_LINKS | NET_ROUTING | NET_NODES) : NET_ALL_PARTS;
  // The files the manifest check read are parsed from its bytes: each is read once.
  if (!LoadNetwork(data_->network, parts, &check.files)) {
    Say("the road network in '" + EscapedForTerminal(directory) + "' cannot be read");
    Say(EscapedForTerminal(DescribeDataFault(data_->network.loadFault, data_->network.Directory())));
    return EXIT_NO_DATA;
  }
  if (o_.nodes) LoadNetwork(data_->network, NET_ALL_PARTS, &check.files);  // names for the output when there are any
  if (data_->hasSidecar) {
    if (std::optional<std::string> fault = ProjectionFault(data_->sidecar.projection, data_->network.Bounds())) {
      Say("the data in '" + EscapedForTerminal(directory) + "' cannot be used: " + DATASET_SIDECAR_FILE + " " + *fault);
      return EXIT_NO_DATA;
    }
  }
  // The roads' lines, for the formats that draw the route and for positions: a position snaps onto
  // a road's line, and its part of the link goes by length along it (on the straight lines between
  // the nodes it would land elsewhere, and the route's figures with it).
  if (data_->hasSidecar && readsShapes) {
    if (std::optional<ManifestMismatch> problem = check.files.Check(LINK_SHAPE_FILE))
      return NotOfTheDataSet(directory, *problem);
    std::string reason;
    if (ReadLinkShapes(data_->network, &data_->shapes, &reason, &check.files) == LinkShapeStatus::Damaged) {
      Say("the data in '" + EscapedForTerminal(directory) + "' cannot be used: " + LINK_SHAPE_FILE + " " + reason);
      return EXIT_NO_DATA;
    }
  }
  ComputeClassMultipliers(data_->network);
  session_ = std::make_unique<RouteSession>(static_cast<const RouteData&>(*data_));
  return EXIT_ROUTE;
}

// For the shell's completion: the place names that begin with the text, one a line, from the
// names alone (no network), quickly; nothing and status 3 when the data cannot be read.
int Tool::CompletePlaces(const std::string& directory) {
  if (IsPresentButNoDirectory(directory)) return EXIT_NO_DATA;
  data_ = std::make_unique<RouteData>(directory);
  data_->network.paramsWriteBack = false;
  DataSetCheck check = CheckDataSet(directory, &data_->sidecar);
  data_->hasSidecar = check.status == SidecarStatus::Loaded && !check.problem;
  if (!LoadNetwork(data_->network, NET_PLACE_INDEX, &check.files)) return EXIT_NO_DATA;
  PlaceBook book(*data_, data_->hasSidecar ? &data_->sidecar : nullptr);
  constexpr size_t COMPLETION_LIMIT = 1000;
  std::string out;
  for (const std::string& name : book.Completions(*o_.completePlace, COMPLETION_LIMIT)) out += name + "\n";
  return WriteOutput(out) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
}

int Tool::ResolvePlaces(const std::vector<std::string>& arguments, std::vector<NodeIndex>* nodes) {
  PlaceBook book(*data_, data_->hasSidecar ? &data_->sidecar : nullptr);
  book.SetSnapLimit(o_.snapLimitKm);
  book.SetSnapSkippedClasses(request_.avoidMask);
  int status = EXIT_ROUTE;
  snaps_.clear();
  for (const std::string& argument : arguments) {
    PlaceAnswer answer = book.Resolve(argument, o_.nodes);
    snaps_.push_back(answer.snap);
    // The service says how far a position may lie; the option that changes it is the tool's word.
    if (answer.beyondSnapLimit && !answer.messages.empty()) answer.messages.front() += " (--snap-limit=KM)";
    for (const std::string& line : answer.messages) Say(line);
    if (answer.indistinct)
      Say("give one of them by its node number with --nodes (every place then by its node number), or by its "
          "position (LAT,LON)");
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

int Tool::RunRoute(const std::vector<NodeIndex>& places) {
  const RouteAnswer answer = PlanSnappedRequest(*data_, *session_, request_, places, snaps_);
  if (answer.plan.status != PlanStatus::Found) {
    Say(answer.plan.message);
    return answer.plan.status == PlanStatus::NoMemory ? EXIT_NO_DATA : EXIT_NO_ROUTE;
  }
  std::string out;
  if (std::optional<std::string> why = WriteRouteAnswer(*data_, answer, request_, &out)) {
    Say(*why);
    return EXIT_NO_ROUTE;
  }
  return WriteOutput(out) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
}

int Tool::RunMatrix(const std::vector<NodeIndex>& places) {
  PrepareSession(*session_, request_);
  std::vector<std::vector<MatrixCell>> cells;
  if (!PlanMatrix(*session_, places, snaps_, &cells)) {
    Say("not enough memory for the route search");
    return EXIT_NO_DATA;
  }
  return WriteOutput(WriteMatrix(*data_, request_, places, cells)) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
}

int Tool::Run() {
  const std::optional<OutputFormat> format = ParseOutputFormat(o_.format);
  if (!format)
    return UsageError("unknown format '" + EscapedForTerminal(o_.format) + "' (text, json, geojson, gpx, csv)");
  request_.format = *format;
  if (o_.dos) {
    if (request_.format != OutputFormat::Text)
      return UsageError("--dos is a form of the text listing; it takes no --format");
    request_.format = OutputFormat::Dos;
  }
  if (!o_.type.empty()) {
    request_.type = ParseRouteType(o_.type);
    if (!request_.type)
      return UsageError("unknown route type '" + EscapedForTerminal(o_.type) + "' (time, distance, weighted)");
  }
  std::string badAvoid;
  std::optional<uint16_t> mask = AvoidMask(o_.avoid, &request_.avoided, &badAvoid);
  if (!mask)
    return UsageError("cannot avoid '" + EscapedForTerminal(badAvoid) + "' (motorway, ferry, unpaved, track, minor)");
  request_.avoidMask = *mask;
  request_.matrix = o_.matrix || !o_.matrixFile.empty();
  request_.links = o_.links;
  request_.alternatives = o_.alternatives;
  request_.longDescription = o_.longDescription;
  request_.roadsOnly = o_.roads;
  request_.unit = o_.miles ? DistanceUnit::Miles : DistanceUnit::Kilometres;
  request_.nodes = o_.nodes;
  if (std::optional<RequestProblem> why = request_.ValidateForm()) return UsageError(ToolWording(*why));

  std::vector<std::string> args = o_.positional;
  std::string directory;
  if (!args.empty() && IsDataDirectoryArgument(args[0])) {
    directory = args[0];
    args.erase(args.begin());
  } else {
    directory = DefaultDataDirectory();
  }
  if (o_.completePlace) return CompletePlaces(directory);
  if (!o_.matrixFile.empty()) {
    if (!args.empty()) return UsageError("--matrix-file takes its places from the file, not the command line");
    std::string why;
    args = ReadMatrixFile(o_.matrixFile, &why);
    if (!why.empty()) {
      Say("cannot read the places of '" + EscapedForTerminal(o_.matrixFile) + "': " + why);
      return EXIT_NO_DATA;
    }
  }
  request_.places = args;
  if (!o_.matrixFile.empty() && args.empty())
    return UsageError(o_.matrixFile == "-" ? std::string("no places were read from standard input")
                                           : "no places were read from '" + EscapedForTerminal(o_.matrixFile) + "'");
  if (std::optional<RequestProblem> why = request_.Validate()) return UsageError(ToolWording(*why));

  const bool positions =
      std::any_of(args.begin(), args.end(), [](const std::string& a) { return ParseLatLon(a).has_value(); });
  if (int status = LoadData(directory, positions); status != EXIT_ROUTE) return status;
  std::vector<NodeIndex> places;
  if (int status = ResolvePlaces(args, &places); status != EXIT_ROUTE) return status;
  return request_.matrix ? RunMatrix(places) : RunRoute(places);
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
  app.add_option("--snap-limit", o.snapLimitKm)->check(CLI::Range(0.001, 20000.0));
  app.add_option("--avoid", o.avoid)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--matrix-file", o.matrixFile);
  app.add_option("--complete-place", o.completePlace);  // for the shell's completion; not in the usage text
  app.add_option("places", o.positional);
  app.positionals_at_end(false);
  if (const std::string empty = OptionWithEmptyValue(argc, argv); !empty.empty())
    return UsageError(EscapedForTerminal(empty) + "= needs a value");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  // Through WriteOutput like every other output, so that a failed write is also said.
  if (help) return WriteOutput(HELP) ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
  if (version)
    return WriteOutput(std::string("tarvik-route ") + TARVIK_VERSION + "\n") ? EXIT_ROUTE : EXIT_OUTPUT_FAILED;
  // The heap a query over a country's data set works in (the bundled one's peaks near 560 KB: the
  // sidecar, the checked files' bytes, the loaded network and the search), ready in one step.
  PrepareHeapRoom(QUERY_HEAP_ROOM);
  return Tool(std::move(o)).Run();
}
