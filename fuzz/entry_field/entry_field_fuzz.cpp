// Fuzz target: the place-name entry field and its completion list over a place table of any shape.
// One container input (see fuzz/common/fuzz_files.h) carries "ndname.ra", "ndind.ra", the head of
// "qivdata.ra" (the node count) and "keys", a key script (when it does not parse, its bytes are
// typed one by one). The keys are typed into the From and To lines of the laid-out main screen;
// every name handed back must fit the line's buffer and be a name of the index.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "control/entry_field.h"
#include "control/program.h"
#include "screen/display_setup.h"
#include "screen/messages.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/status_line.h"
#include "fuzz/common/fuzz_files.h"
#include "control/main_screen.h"
#include "names/name_index.h"
#include "network/data_directory.h"
#include "network/part_loader.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/table_alloc.h"
#include "screen/ui_state.h"
#include "tests/support/test_workspace.h"

using namespace tarvik;

namespace {

const std::vector<const char*> FILES = {"qivdata.ra", "ndname.ra", "ndind.ra", "keys"};

void KeysEnded() {}

// Leaves out the answer that would make the quit prompt (Esc with no list open) end the turns.
KeyScript WithoutQuit(const std::vector<int>& keys) {
  KeyScript out;
  for (int key : keys) {
    const bool afterEsc = !out.keys.empty() && out.keys.back() == 27;
    const int upper = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    if (afterEsc && upper == yesKey) continue;
    out.keys.push_back(key);
  }
  return out;
}

// The keys of the part's script (without its screenshots), or its bytes as keys when it is none.
KeyScript Keys(const fuzzfiles::Part* part) {
  if (!part) return KeyScript();
  const std::string text(part->bytes);
  KeyScript parsed;
  std::string error;
  if (ParseKeyScript(text.c_str(), &parsed, &error)) return WithoutQuit(parsed.keys);
  std::vector<int> bytes;
  for (unsigned char c : part->bytes)
    if (c != 0) bytes.push_back(c);
  return WithoutQuit(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / FONT_FILE;
    SetKeyEndHandler(KeysEnded);
    return SetVideoMode(VIDEO_VGA_16) > 0 && RegisterFonts(self.c_str()) > 0;
  }();
  FUZZ_CHECK(once);
  fuzzfiles::WriteContainer(data, size, FILES);
  const std::vector<fuzzfiles::Part> parts = fuzzfiles::SplitContainer(data, size);
  const fuzzfiles::Part* keys = nullptr;
  for (const fuzzfiles::Part& p : parts)
    if (p.name == "keys") keys = &p;
  TestWorkspace workspace(fuzzfiles::ScratchDir());
  RoadNetwork& network = workspace.network();
  const long live = TableLiveCount();
  if (!LoadNetwork(network, network.LoadedParts() | NET_PLACE_INDEX)) {
    FUZZ_CHECK(TableLiveCount() == live);
    return 0;
  }

  auto program = std::make_unique<Program>();
  auto scope = std::make_unique<ProgramScope>(*program);
  FUZZ_CHECK(SetVideoMode(VIDEO_VGA_16) > 0);
  Ui().layout.video = GetVideoConfig();
  LoadUiPalette("\\nonexistent\\pcol.dat");
  FUZZ_CHECK(SelectFont(12) != -1);
  LayoutCellMetrics();
  DrawFrame();
  InstallStatusAlerts();
  LayoutPanelBox();

  SetScriptKeySource(Keys(keys));
  char names[2][NAME_MAX_LENGTH + 1];
  std::memset(names, 0, sizeof names);
  const char guard = '\x5A';
  names[0][NAME_MAX_LENGTH] = names[1][NAME_MAX_LENGTH] = guard;
  int field = 0;
  for (int turns = 0; turns < 64; ++turns) {
    const int r = EditPlaceName(workspace.names(), field, names[field], 0, NAME_MAX_LENGTH, ConfirmQuit);
    FUZZ_CHECK(names[field][NAME_MAX_LENGTH] == guard);
    if (r < 0) break;
    FUZZ_CHECK(r == 13 || r == KEY_EXTENDED + KEY_SCAN_UP);
    FUZZ_CHECK(std::strlen(names[field]) < NAME_MAX_LENGTH);
    if (r == 13) {
      std::string copy = names[field];
      FUZZ_CHECK(workspace.names().FindPlaceOrdinal(copy.c_str()) >= 0);
    }
    field = r == 13 ? 1 - field : 0;
  }

  ResetKeyboard();
  SetKeyEndHandler(KeysEnded);
  ReleaseScreenLayout();
  scope.reset();
  program.reset();
  workspace.Drop();
  FUZZ_CHECK(TableLiveCount() == live);
  return 0;
}
