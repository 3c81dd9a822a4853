/*
 * Finds the current UI state and answers small queries on it; with no live scope, one static
 * default record, built on first use, serves instead.
 */
#include "screen/ui_state.h"
#include "screen/palette.h"

namespace tarvik {

UiState& Ui() {
  if (UiState* current = UiStateScope::Current()) return *current;
  static UiState defaults;
  return defaults;
}

int UiColour(int role) { return Ui().uiPalette.colour[role]; }
int16_t FontPixelHeight() { return Ui().layout.font.pixHeight; }
bool DistanceInKilometres() { return Ui().options.distanceFactor == 1.0f; }

}  // namespace tarvik
