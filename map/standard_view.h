// The standard views of the map: the pens of the main map and of the overview taken from the map
// colours and the UI palette, and a view that shows the whole network.
#pragma once

#include "map/map_view.h"
#include "screen/geometry.h"

namespace tarvik {

// The standard pens: background, road classes with their line styles, levels, boundary (hidden in
// monochrome) and the four thick overlays.
void ApplyMapColours(MapView* view);

// Turns a standard view into the overview map: its own background and boundary colours, no roads,
// thin overlays, boundary visible.
void ApplyOverviewColours(MapView* view);

// A view of network on rect showing the whole network (the layout's full window) with the standard
// pens, widened to the rectangle's proportions and by 10 % about its centre. Null when the view
// cannot be created.
MapView* OpenMapView(const RoadNetwork& network, ScreenRect rect);

}  // namespace tarvik
