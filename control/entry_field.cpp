#include "control/entry_field.h"

#include <cstring>

#include "control/program.h"
#include "names/name_index.h"
#include "platform/graphics.h"
#include "screen/draw.h"
#include "screen/keys.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/ui_state.h"
#include "platform/narrow.h"

namespace tarvik {

namespace {
int16_t Colour(int role) { return I16(UiColour(role)); }
// The program's completion list.
CompletionList& List() { return CurrentProgram().completionList; }

void ClipToScreen() { SetClipRect(0, 0, I16(Ui().layout.video.xPixels - 1), I16(Ui().layout.video.yPixels - 1)); }

// Drawing of list lines is cut to the list's area less two pixels on the right.
void ClipToList() {
  const ScreenRect& c = List().cells;
  const int cw = Ui().layout.cellWidth, ch = Ui().layout.cellHeight;
  SetClipRect(I16(c.x1 * cw), I16(c.y2 * ch), I16(c.x2 * cw - 2), I16(c.y1 * ch));
}

// The top of list line r.
int16_t ListLineTop(int r) { return I16(r * Ui().layout.lineHeight + List().cells.y2 * Ui().layout.cellHeight); }

// A name of the list, when the index has one at that ordinal.
void DrawListName(NameIndex& names, int row, int32_t ordinal) {
  const char* name = ordinal >= 0 ? names.PlaceNameAt(ordinal) : nullptr;
  if (name) DrawText(I16(List().cells.x1 * Ui().layout.cellWidth + 2), ListLineTop(row), name);
}

int32_t NameCount(NameIndex& names) {
  int32_t n = names.PlaceNameCount();
  return n < 0 ? 0 : n;
}

bool Visible(int32_t ordinal) {
  const uint32_t first = static_cast<uint32_t>(List().first);
  const uint32_t end = static_cast<uint32_t>(List().first + List().rows);
  const uint32_t o = static_cast<uint32_t>(ordinal);
  return first <= o && o < end;
}

// Copies src into dst, at most capacity - 1 bytes and the terminator.
void CopyName(char* dst, const char* src, int capacity) {
  if (capacity <= 0) return;
  size_t n = std::strlen(src);
  if (n > static_cast<size_t>(capacity - 1)) n = static_cast<size_t>(capacity - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}
}  // namespace

int32_t GetListSelection() { return List().selection; }

int32_t SetListSelection(int32_t selection) {
  int32_t old = List().selection;
  List().selection = selection;
  return old;
}

int32_t FindPrefixCaseTolerant(NameIndex& names, char* text) {
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (text[0] == '\0') return -1;
  int32_t r = names.FindPlaceOrdinal(text);
  if (r != -1) return r;
  char& last = text[std::strlen(text) - 1];
  if (last >= 'a' && last <= 'z')
    last = static_cast<char>(last - 'a' + 'A');
  else if (last >= 'A' && last <= 'Z')
    last = static_cast<char>(last - 'A' + 'a');
  return names.FindPlaceOrdinal(text);
}

void ListMarkRow(int32_t ordinal, bool on) {
  const ScreenRect& c = List().cells;
  const int y = (ordinal - List().first) * Ui().layout.lineHeight + c.y2 * Ui().layout.cellHeight + 1;
  const int16_t x1 = I16(c.x1 * Ui().layout.cellWidth + 1);
  const int16_t x2 = I16(c.x2 * Ui().layout.cellWidth - 1);
  const int16_t y1 = I16(y + FontPixelHeight() + 1);
  if (on)
    DrawEdges(x1, y1, x2, I16(y), Colour(UI_DARK), Colour(UI_LIGHT));
  else
    DrawEdges(x1, y1, x2, I16(y), Colour(UI_LIST), Colour(UI_LIST));
}

void ListDrawRow(NameIndex& names, int row, int32_t ordinal) {
  ClipToList();
  DrawListName(names, row, ordinal);
  ClipToScreen();
}

void ListShowFrom(NameIndex& names, int32_t start) {
  CompletionList& l = List();
  ClearCells(0, l.cells, Colour(UI_LIST));
  const int32_t count = NameCount(names);
  // The last page is always full; with fewer names than rows the list starts at start.
  const int32_t lastPage = count - l.rows;
  l.first = static_cast<uint32_t>(lastPage) < static_cast<uint32_t>(start) ? lastPage : start;
  ClipToList();
  SetColor(Colour(UI_LIST_TEXT));
  for (int r = 0; r < l.rows; ++r) DrawListName(names, r, l.first + r);
  ClipToScreen();
  ListMarkRow(start, true);
}

int ListSelectText(NameIndex& names, char* text) {
  CompletionList& l = List();
  const int32_t old = l.selection;
  const int32_t r = FindPrefixCaseTolerant(names, text);
  if (r != -1) l.selection = r;
  if (Visible(l.selection)) {
    ListMarkRow(old, false);
    ListMarkRow(l.selection, true);
  } else {
    if (l.selection == -1) l.selection = 0;
    if (l.selection != old) ListShowFrom(names, l.selection);
  }
  return r == -1 ? -1 : 0;
}

void ListOpen() {
  CompletionList& l = List();
  const ScreenRect& p = Ui().layout.panelCells;
  const int ch = Ui().layout.cellHeight, L = Ui().layout.lineHeight > 0 ? Ui().layout.lineHeight : 1;
  for (int m = 4; m >= 1; --m) {
    l.cells = ScreenRect{I16(p.x2 / 6), I16(p.y1 - m - 1), I16(5 * (p.x2 / 6)), I16(p.y2 + m)};
    const int rows = ((l.cells.y1 - l.cells.y2) * ch) / L;
    l.rows = static_cast<uint16_t>(rows < 0 ? 0 : rows);
    if (rows >= 4) break;
  }
  const int cw = Ui().layout.cellWidth;
  DrawBevelBox(ScreenRect{I16(l.cells.x1 * cw), I16(l.cells.y1 * ch), I16(l.cells.x2 * cw), I16(l.cells.y2 * ch)}, 1, 1,
               Colour(UI_LIST));
  l.selection = -1;
  l.first = -(l.rows + 2);
}

void ListClose() {
  const ScreenRect& c = List().cells;
  ClearCells(0, ScreenRect{I16(c.x1 - 1), I16(c.y1 + 1), I16(c.x2 + 1), I16(c.y2 - 1)}, Colour(UI_PANEL));
}

void ListUp(NameIndex& names) {
  CompletionList& l = List();
  if (l.selection <= 0) return;
  ListMarkRow(l.selection, false);
  l.selection -= 1;
  if (l.selection < l.first) {
    l.first -= 1;
    const int ch = Ui().layout.cellHeight;
    ClearCells(I16(-((Ui().layout.lineHeight + ch - 1) / ch)), l.cells, Colour(UI_LIST));
    SetColor(Colour(UI_LIST_TEXT));
    ListDrawRow(names, 0, l.selection);
  }
  ListMarkRow(l.selection, true);
}

void ListDown(NameIndex& names) {
  CompletionList& l = List();
  if (l.selection + 1 >= NameCount(names)) return;
  ListMarkRow(l.selection, false);
  l.selection += 1;
  if (l.selection >= l.first + l.rows) {
    l.first += 1;
    const int ch = Ui().layout.cellHeight;
    ClearCells(I16((Ui().layout.lineHeight + ch - 1) / ch), l.cells, Colour(UI_LIST));
    SetColor(Colour(UI_LIST_TEXT));
    ListDrawRow(names, l.rows - 1, l.selection);
  }
  ListMarkRow(l.selection, true);
}

void ListPageDown(NameIndex& names) {
  CompletionList& l = List();
  const int32_t old = l.selection;
  const int32_t last = NameCount(names) - 1;
  l.selection += l.rows;
  if (l.selection > last) l.selection = last;
  if (l.selection - l.first >= l.rows) {
    ListShowFrom(names, l.selection);
  } else {
    ListMarkRow(old, false);
    ListMarkRow(l.selection, true);
  }
}

void ListPageUp(NameIndex& names) {
  CompletionList& l = List();
  const int32_t old = l.selection;
  l.selection = l.selection > l.rows ? l.selection - l.rows : 0;
  if (l.selection < l.first) {
    ListShowFrom(names, l.selection);
  } else {
    ListMarkRow(old, false);
    ListMarkRow(l.selection, true);
  }
}

int16_t EntryLineBottom(int field) {
  const int y1 = Ui().layout.entryBox.y1;
  return I16(field == 0 ? y1 - (FontPixelHeight() + 2) : y1);
}

void ClearEntryLine(int field, int role) {
  const int16_t yb = EntryLineBottom(field);
  const ScreenRect& b = Ui().layout.entryBox;
  SetColor(Colour(role));
  DrawRectangle(GFX_FILL, b.x1, yb, b.x2, I16(yb - FontPixelHeight() - 2));
}

void FrameEntryLine(int field, int roleA, int roleB) {
  const int16_t yb = EntryLineBottom(field);
  const ScreenRect& b = Ui().layout.entryBox;
  DrawEdges(b.x1, yb, b.x2, I16(yb - FontPixelHeight() - 2), Colour(roleA), Colour(roleB));
}

int16_t DrawEntryText(int field, const char* text, int pos) {
  const int16_t yb = EntryLineBottom(field);
  const int h = FontPixelHeight();
  const ScreenRect& b = Ui().layout.entryBox;
  SetClipRect(b.x1, I16(yb - 2), I16(b.x2 - 2), I16(yb - h));
  SetColor(Colour(UI_FIELD_TEXT));
  const int16_t x = I16(b.x1 + 4 + TextPixelWidthN(text, static_cast<size_t>(pos)));
  MoveTo(x, I16(yb - h - 2));
  char copy[TEXT_COPY_SIZE];
  CopyName(copy, text + pos, sizeof copy);
  OutText(ToDisplayCharset(copy));
  SetColor(Colour(UI_FIELD));
  const int16_t xEnd = GetCurrentPosition().x;
  const int16_t width = I16(xEnd - b.x1 - 4);
  DrawRectangle(GFX_FILL, xEnd, I16(yb - 2), I16(b.x2 - 2), I16(yb - h));
  ClipToScreen();
  return width;
}

int EditPlaceName(NameIndex& names, int field, char* text, int key, int maxLength, QuitPrompt confirmQuit) {
  const ScreenRect& box = Ui().layout.entryBox;
  int length = 0;
  bool listOpen = false;
  bool done = false;

  ClearEntryLine(field, UI_FIELD);
  FrameEntryLine(field, UI_LIGHT, UI_DARK);
  List().selection = text[0] == '\0' ? -1 : names.FindPlaceOrdinal(text);
  int textWidth = DrawEntryText(field, text, 0);
  if (key == KEY_UP) key = 0;

  while (true) {
    if (key < 0) return ENTRY_KEYS_ENDED;
    switch (key) {
      case 0:
        break;
      case KEY_BACKSPACE:
        if (length > 0) {
          length -= 1;
          text[length] = '\0';
          textWidth = DrawEntryText(field, text, length);
          if (listOpen) ListSelectText(names, text);
        }
        break;
      case KEY_ENTER:
        done = true;
        break;
      case KEY_ESC:
        if (listOpen) {
          ListClose();
          listOpen = false;
        } else if (confirmQuit != nullptr && confirmQuit()) {
          return ENTRY_QUIT;
        }
        break;
      case KEY_UP:
      case KEY_DOWN:
        if (listOpen) {
          if (key == KEY_UP)
            ListUp(names);
          else
            ListDown(names);
        } else {
          key = KEY_UP;
          done = true;
        }
        break;
      case KEY_PGUP:
        if (listOpen) ListPageUp(names);
        break;
      case KEY_PGDN:
        if (listOpen) ListPageDown(names);
        break;
      case KEY_END:
        length = static_cast<int>(std::strlen(text));
        break;
      default:
        if (key >= 32 && key <= 255) {
          if (length == 0) {
            text[0] = '\0';
            textWidth = DrawEntryText(field, text, 0);
          }
          if ((box.x2 - box.x1) > 2 * Ui().layout.font.pixWidth + textWidth && length + 1 < maxLength) {
            text[length] = static_cast<char>(key);
            text[length + 1] = '\0';
            if (!listOpen) {
              ListOpen();
              listOpen = true;
            }
            if (ListSelectText(names, text) == -1) {
              text[length] = '\0';
            } else {
              textWidth = DrawEntryText(field, text, length);
              length += 1;
            }
          }
        }
        break;
    }
    if (done) {
      // Accept the framed name; with none, editing goes on. An empty field accepts nothing,
      // whatever the list framed last (a refused first letter, a text backspaced away). Up from
      // the To line goes back to the From line all the same, with nothing accepted.
      const int32_t s = List().selection;
      const char* name = s == -1 || text[0] == '\0' ? nullptr : names.PlaceNameAt(s);
      if (name == nullptr) {
        if (key == KEY_UP && field == 1) break;
        done = false;
      } else {
        text[0] = '\0';
        DrawEntryText(field, text, 0);
        CopyName(text, names.PlaceNameAt(s), maxLength);
        break;
      }
    }
    key = ReadKey();
  }
  DrawEntryText(field, text, 0);
  FrameEntryLine(field, UI_FIELD, UI_FIELD);
  if (listOpen) ListClose();
  return key;
}

}  // namespace tarvik
