// The map compiler's settings file (JSON): the projection onto the grid, the attach distance of
// places, the road classes' speeds and preferences, the route type and costs, and the colour tables.
// Keys it does not know are refused; what it leaves out has the standard value.
#pragma once

#include <cstdint>
#include <string>

#include "network/cost_model.h"
#include "platform/geodesy.h"
#include "tools/writers/colour_writer.h"
#include "tools/writers/network_writer.h"

namespace tarvik {

inline constexpr int32_t GRID_MAX = 32767;

struct CompilerProjection {
  double originLon = 0, originLat = 0, meanLat = 0, unitsPerKm = 10, originX = 0, originY = 0;
};

struct CompilerSettings {
  bool hasProjection = false;
  CompilerProjection projection;
  double attachKm = 1.0;
  bool hasAttach = false;  // the file gave attachDistanceKm
  // Without a projection in the file: 0 for 10 units a km, else the finest grid up to this many
  // units a km that the extent fits (the city profile).
  double fitUnitsPerKm = 0;
  double snapLimitKm = 5.0;  // written into the sidecar
  RoutingParams params = DefaultRoutingParams();
  uint8_t mapColours[MAP_COLOUR_BYTES];
  uint8_t palette[UI_PALETTE_BYTES];
  uint8_t paletteMono[UI_PALETTE_BYTES];
};

// The settings of the file at path (empty: the built-in settings); refuses (compiler_refusal.h) a
// file that cannot be read or holds a setting out of range.
CompilerSettings ReadSettings(const std::string& path);

}  // namespace tarvik
