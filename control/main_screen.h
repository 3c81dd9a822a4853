// The main screen: the boxes around the maps, the logo box and the two map views of the screen
// layout, drawn once at start-up; and the release of what that drawing allocated.
#pragma once

namespace tarvik {

class RoadNetwork;

// The panel box, entry box, label box with the markers, logo box, the overview map (drawn once
// with its boundary lines and saved as overviewImage) and the empty main map; both maps are views
// of network.
void DrawMainScreen(const RoadNetwork& network);

// Frees the two views and the overview image, then resets the screen layout.
void ReleaseScreenLayout();

}  // namespace tarvik
