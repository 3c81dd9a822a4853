// Shared set-up of the control tests: a small data directory written with the data writers, the
// program's screen brought up on the headless graphics screen as the start-up does it, key
// scripts, and golden-image comparison.
#pragma once

#include "tests/support/scratch_dir.h"
#include "tests/support/screen_pixels.h"

#include <cstdint>
#include <string>
#include <vector>

#include "network/road_network.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

// The place names of the fixture, in ISO 8859-1, as written. The last one is on no road.
const std::vector<std::string>& FixturePlaceNames();

// Writes the fixture's data directory (network, names, boundary lines) into a fresh scratch
// directory, removed when the returned object goes. Every call makes a new directory.
ScratchDir MakeFixtureData();

// The node that the fixture gave the place.
NodeIndex FixtureNode(const std::string& name);

// A fresh, empty scratch directory under $TMPDIR, removed when the returned object goes.
ScratchDir MakeTempDir();

// The directory of the built programs (with helvb.fon), from TARVIK_BIN.
std::string BinDir();
// Host path of a file of the tests' source folder.
std::string SourcePath(const std::string& relative);

// Returns every record the control tests touch to its initial state (graphics, keyboard, control);
// the route data is the test's own (a TestWorkspace it holds).
void ResetAll();

// Brings the screen up as the start-up does, on the data directory: the graphics mode, the font
// from the program's directory, the frame, the network with all its parts (into workspace, made
// fresh for dataDir) and the main screen. Returns false (with a gtest failure) when something could
// not be had. With monochrome, the B switch is set first. The screen's map views draw workspace's
// network: it must outlive them (until the next ResetAll or StartScreen).
bool StartScreen(TestWorkspace& workspace, const std::string& dataDir, int16_t mode = 18, int16_t fontHeight = 12,
                 bool mono = false);

// Makes the key script the keyboard; when it runs out, reads return the end code instead of ending
// the process.
void UseKeys(const char* script);

// Reads a screenshot back into the standard colour indices (0xFF for any other colour).
bool ReadIndexedPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* pixels);

// Compares the screen with tests/control/golden/NAME.png. With TARVIK_RECORD_GOLDEN=1 in the
// environment the golden image is (re)written instead. On a difference, NAME.actual.png and
// NAME.diff.png are written into BUILD/test-output/control. Returns an empty string when equal, else a
// description.
std::string CompareWithGolden(const std::string& name);
