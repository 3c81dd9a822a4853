// The screen of the presentation tests: a small country of named towns and roads (two corridors
// between its two big cities, so that alternatives exist), laid out and drawn as the program
// draws its main screen, in the headless backend.
#pragma once

#include "tests/support/screen_pixels.h"

#include <string>
#include <vector>

#include "tests/presentation/fixture.h"

using namespace tarvik;

// Adds the demonstration country to fixture (towns as places; corridors split into links of at
// most 90 km; a boundary file is written by StartDemoScreen).
void BuildDemoCountry(Fixture* fixture);

// Node number (description) of a town of the demonstration country.
uint32_t DemoTown(const Fixture& fixture, const std::string& name);

// Resets every module, loads fixture (already described) and draws the main screen at 640 x 480
// with the 12-pixel font, in graphics mode `mode` (the 16-colour one by default), with the B switch
// set first when `monochromeSwitch`. Returns false (with a test failure) when anything fails.
bool StartDemoScreen(Fixture* fixture, int16_t mode = 18, bool monochromeSwitch = false);

// Takes the keyboard from a key script; a script that runs out ends the key reads as Esc would.
void UseKeys(const std::string& script);

// Resets every module the screen tests touch.
void ResetEverything();

// The folder of the test programs (TARVIK_BIN).
std::string BinDirectory();

// Compares a PNG (a screenshot) with tests/presentation/golden/NAME.png, or records it when
// TARVIK_RECORD_GOLDEN=1. A failed comparison writes NAME.actual.png and NAME.diff.png (differing
// pixels white, the rest darkened) into BUILD/test-output/presentation.
void ExpectPngMatchesGolden(const std::string& pngPath, const std::string& name);
