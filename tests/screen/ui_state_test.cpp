// The UI state's owner and its scopes: what Ui() returns with no scope, with nested scopes and
// after they end, and that the shorthands read the current state, not a copy.
#include "screen/ui_state.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarvik;

namespace {

TEST(UiState, ScopesNestAndRestoreTheStateBefore) {
  UiState& defaults = Ui();
  UiState outer;
  outer.uiPalette.colour[UI_PANEL] = 9;
  outer.options.distanceFactor = MILES_FACTOR;
  {
    UiStateScope outerScope(outer);
    EXPECT_EQ(&Ui(), &outer);
    EXPECT_EQ(UiColour(UI_PANEL), 9);
    EXPECT_FALSE(DistanceInKilometres());
    {
      UiState inner;
      inner.layout.font.pixHeight = 20;
      UiStateScope innerScope(inner);
      EXPECT_EQ(&Ui(), &inner);
      EXPECT_EQ(FontPixelHeight(), 20);
      EXPECT_EQ(UiColour(UI_PANEL), DEFAULT_UI_PALETTE[UI_PANEL]);
      EXPECT_TRUE(DistanceInKilometres());
    }
    EXPECT_EQ(&Ui(), &outer);
    EXPECT_EQ(FontPixelHeight(), 0);
  }
  EXPECT_EQ(&Ui(), &defaults);
}

TEST(UiState, AFreshStateHoldsTheDefaults) {
  const UiState s;
  EXPECT_EQ(0, std::memcmp(s.uiPalette.colour, DEFAULT_UI_PALETTE.colour, UI_ROLE_COUNT));
  EXPECT_EQ(0, std::memcmp(s.mapColours.colour, DEFAULT_MAP_COLOURS.colour, MAP_COLOUR_COUNT));
  EXPECT_FALSE(s.monochrome);
  EXPECT_EQ(s.iconColours.dot[0], 14);
  EXPECT_EQ(s.iconColours.dot[1], 12);
  EXPECT_EQ(s.options.videoMode, -3);
  EXPECT_EQ(s.options.fontHeight, 12);
  EXPECT_FALSE(s.options.roadChangesOnly);
  EXPECT_EQ(s.layout.mainView, nullptr);
}

}  // namespace
