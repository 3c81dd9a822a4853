// The start-up options: set to their defaults at start and changed only by the command line (and,
// for fontHeight, once by the start-up on 200-row modes). The program's record is Ui().options.
#pragma once

#include <cstdint>
#include <string>

#include "itinerary/number_format.h"

namespace tarvik {

struct StartupOptions {
  int16_t videoMode = -3;           // graphics mode asked for; -3 = the highest resolution
  int16_t fontHeight = 12;          // pixel height asked for the proportional font
  float distanceFactor = 1.0f;      // exactly 1.0: kilometres; anything else: miles
  bool roadChangesOnly = false;     // the description lists road changes instead of places
  bool dataDirectoryGiven = false;  // an argument named the data directory
  std::string dataDirectory = ".";  // the data directory (a program path) the program reads
};

// True when distances are shown in kilometres (distanceFactor exactly 1.0).
bool DistanceInKilometres();

}  // namespace tarvik
