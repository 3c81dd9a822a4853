// The place-name entry field: line 0 (From) and line 1 (To) of the entry box, and the completion
// list that opens over the left panel while a name is typed. The field accepts only text that is
// a prefix of some place name of the index, and hands back only whole names from the index.
//
// The list works on ordinals, the positions 0 .. count-1 of the place names in alphabetical order;
// -1 means none. What reads names takes the name index it reads (the program's route data's).
#pragma once

#include <cstdint>

#include "map/map_transform.h"

namespace tarvik {

class NameIndex;

// The completion list: one record, shared by both lines.
struct CompletionList {
  ScreenRect cells;   // in text cells (left, bottom, right, top; bottom and right exclusive)
  uint16_t rows;      // list lines that fit
  int32_t selection;  // the framed name; -1 none
  int32_t first;      // the ordinal on the list's first line
};

// The program's record is CurrentProgram().completionList (control/program.h).

// What EditPlaceName returns besides the key that handed back a name.
constexpr int ENTRY_KEYS_ENDED = -1;  // the key source has ended
constexpr int ENTRY_QUIT = -2;        // the user confirmed the quit prompt

// The quit prompt the entry field asks on Esc: true when the user chose to quit.
using QuitPrompt = bool (*)();

// Runs the entry on one line (0 From, 1 To) over the place names of names. text holds the previous
// name or is empty; key is a pending key handled before the keyboard is read (0 none; KEY_UP counts
// as none). At most maxLength - 1 characters are typed. Returns 13 (Enter) or KEY_UP with a whole
// name of the index in text; an empty field accepts nothing. On the To line (1), Up or Down with no
// list open returns KEY_UP also when the field is empty (text then stays empty). Esc with no list
// open asks confirmQuit (the program's quit prompt; null: Esc does nothing then): when it answers
// true, returns ENTRY_QUIT with text as typed. Returns ENTRY_KEYS_ENDED when the key source has
// ended (a key script run out with a key-end handler that returns).
int EditPlaceName(NameIndex& names, int field, char* text, int key, int maxLength, QuitPrompt confirmQuit);

// ---- The completion list ----------------------------------------------------------------------
void ListOpen();
void ListClose();
void ListShowFrom(NameIndex& names, int32_t start);
void ListMarkRow(int32_t ordinal, bool on);
void ListDrawRow(NameIndex& names, int row, int32_t ordinal);
void ListUp(NameIndex& names);
void ListDown(NameIndex& names);
void ListPageUp(NameIndex& names);
void ListPageDown(NameIndex& names);
// Selects the first name that text (adjusted by FindPrefixCaseTolerant) starts; 0, or -1 when
// nothing matches (the selection then stays).
int ListSelectText(NameIndex& names, char* text);
// Upper-cases a first ASCII letter; looks text up, and if nothing matches flips the case of its
// last ASCII letter and tries once more. Changes text in place. The ordinal or -1.
int32_t FindPrefixCaseTolerant(NameIndex& names, char* text);
int32_t GetListSelection();
int32_t SetListSelection(int32_t selection);  // returns the previous selection

// ---- The entry lines --------------------------------------------------------------------------
// The lower edge of line field's strip: the From line is the upper one.
int16_t EntryLineBottom(int field);
// The colours are UI roles.
void ClearEntryLine(int field, int role);
void FrameEntryLine(int field, int roleA, int roleB);
// Draws text from position pos on (the first pos characters stay as drawn) and wipes the rest of
// the line; returns the pixel width of the whole text.
int16_t DrawEntryText(int field, const char* text, int pos);

}  // namespace tarvik
