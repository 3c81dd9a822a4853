// The data set's sidecar file "dataset.json": what the map compiler knows about a data set that the
// data files cannot hold, written beside them. The data files keep their formats; a data directory
// without the sidecar still works, it only lacks what the sidecar adds.
//
//   {
//     "format": 1,
//     "id": "3f2a9c01d4e5b677",              16 hex digits, from the manifest's contents
//     "projection": {"originLon": 26.0, "originLat": 36.0, "meanLat": 39.0, "unitsPerKm": 10,
//                    "originX": 0, "originY": 0, "earthRadiusKm": 6371},
//     "snapLimitKm": 5,                      optional: how far from a road a coordinate snaps onto it
//     "places": {"Sanliurfa": {"name": "Şanlıurfa", "province": "Şanlıurfa"}, ...},
//     "roads": {"...": "..."},               only names whose source text differs from the stored
//     "manifest": [{"file": "qivdata.ra", "size": 51640, "crc32": "1a2b3c4d"},
//                  {"file": "params.ra", "size": 70}, ...]
//   }
//
// "places" is keyed by the stored ISO 8859-1 name (written as UTF-8, as JSON text must be), with the
// source's own UTF-8 name (Turkish letters as the sources had them, the "+" of a minor place and a
// brand prefix as stored, no "~" tag) and the place's province when the source gave one. The
// manifest lists every data file the compiler wrote with its size and CRC-32; "params.ra" has its
// size only, because the planner rewrites its multipliers when it ends.
//
// Grid coordinates: x = originX + (lon - originLon) * kmPerDegLon * unitsPerKm, likewise y with
// latitude, where kmPerDegLat = earthRadiusKm * pi / 180 and kmPerDegLon = kmPerDegLat * cos(meanLat).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/data_file_set.h"
#include "network/dataset_manifest.h"
#include "network/road_network.h"
#include "platform/geodesy.h"

namespace tarvik {

inline constexpr const char* DATASET_SIDECAR_FILE = "dataset.json";
inline constexpr int DATASET_SIDECAR_FORMAT = 1;
// A sidecar is small; a file of many megabytes is not one (and must not make the start slow).
inline constexpr uint64_t MAX_SIDECAR_BYTES = 64u << 20;

struct GeoPosition {
  double lat = 0;
  double lon = 0;
};

// The compiler's equirectangular projection onto the 0..32767 grid, both ways.
struct GridProjection {
  double originLon = 0;
  double originLat = 0;
  double meanLat = 0;
  double unitsPerKm = 10;
  double originX = 0;
  double originY = 0;
  double earthRadiusKm = EARTH_RADIUS_KM;

  // Grid units per degree of longitude and of latitude.
  double UnitsPerDegreeLon() const;
  double UnitsPerDegreeLat() const;
  // The exact (unrounded) grid position of a WGS84 position, and back.
  void ToGrid(GeoPosition p, double* x, double* y) const;
  GeoPosition ToWgs84(double x, double y) const;
};

struct SidecarPlace {
  std::string name;      // UTF-8, as the source wrote it
  std::string province;  // UTF-8, empty when the source gave none
};

struct DataSetSidecar {
  int format = DATASET_SIDECAR_FORMAT;
  std::string id;
  GridProjection projection;
  // How far a coordinate may lie from the nearest road and still snap onto it (km); 0: not given.
  double snapLimitKm = 0;
  // By stored ISO 8859-1 name: the places, and the source's UTF-8 road names. A writer fills them;
  // a sidecar read from a file fills them when a name is first asked for (reading some thousand
  // names costs more than the rest of a route query, and most queries need none).
  mutable std::map<std::string, SidecarPlace> places;
  mutable std::map<std::string, std::string> roads;
  std::vector<ManifestEntry> manifest;

  // The source's entry of a stored (ISO 8859-1) place name, or null.
  const SidecarPlace* Place(const std::string& latin1) const;
  // The source's UTF-8 road name of a stored one, or null when it is the same text.
  const std::string* Road(const std::string& latin1) const;
  // Every place.
  const std::map<std::string, SidecarPlace>& Places() const;

  // The names not read yet: the sidecar's text, and where each name's value lies in it (found by
  // one byte scan when a name is first asked for, sidecar_names.cpp). A name asked for is read
  // alone; a value that is not a name (a place without a string "name", a key outside ISO 8859-1)
  // is none. Null for a sidecar that was not read from a file. Its lock is held while a lookup
  // reads names into places and roads, so that threads sharing the sidecar may ask at once.
  struct PendingNames;
  std::shared_ptr<PendingNames> pending;
  mutable bool namesLoaded = false;  // every pending name is in places and roads (under pending's lock)
  void LoadNames() const;            // every name read into places and roads
};

enum class SidecarStatus {
  Absent,  // no sidecar in the directory
  Loaded,
  Damaged,  // present but not readable as a sidecar (the reason says why)
};

// Reads DIR\dataset.json (DIR a program path, as the data directory is given); the reason of a
// damaged file goes to *reason.
SidecarStatus ReadDataSetSidecar(const std::string& dataDirectory, DataSetSidecar* sidecar, std::string* reason);
// Parses the text of a sidecar.
SidecarStatus ParseDataSetSidecar(const std::string& text, DataSetSidecar* sidecar, std::string* reason);
// The sidecar's JSON text (ends with a line feed).
std::string FormatDataSetSidecar(const DataSetSidecar& sidecar);

// Why the projection cannot be the network's (its reason as a sidecar fault, as ReadDataSetSidecar
// gives one), or nothing: a projection read from the file already passed the first part (numbers
// finite, a scale and an earth of sane sizes, its origin on the earth); with the network's bounds,
// every corner of the network's extent must also lie on the earth (latitude -90..90, longitude
// -180..180). A program that reads coordinates asks this once the nodes are loaded.
std::optional<std::string> ProjectionFault(const GridProjection& projection);
std::optional<std::string> ProjectionFault(const GridProjection& projection, const NetworkBounds& bounds);

// The result of looking at a data directory's sidecar: nothing to say, or the data error (a damaged
// sidecar, or a file that does not belong) naming the file; and the bytes of the data files the
// manifest check read, for the loaders (LoadNetwork's `files`), so that none is read twice. The
// files for which checkWhenUsed says true are read and checked when they are first asked for
// (CheckManifest): a run names those it may not need.
struct DataSetCheck {
  SidecarStatus status = SidecarStatus::Absent;
  std::optional<ManifestMismatch> problem;
  DataFileSet files;
};
DataSetCheck CheckDataSet(const std::string& dataDirectory, DataSetSidecar* sidecar,
                          const std::function<bool(const std::string&)>& checkWhenUsed = {});

}  // namespace tarvik
