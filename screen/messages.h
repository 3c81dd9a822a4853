// The program's message table: every text the user sees on the status line, in the listing or on
// standard output, referred to by its index. The texts are bytes in the display font's order
// (DOS code page 850); the only byte above 0x7F among them is 0x81 (u with diaeresis).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

constexpr int MESSAGE_COUNT = 43;

// The one key the quit prompt accepts.
extern const char yesKey;

// The messages by name. The names are brought into the enclosing scope (MSG_PROMPT) but stay of
// their own type: a message is looked up by its id, never by a bare number.
enum class MessageId : uint8_t {
  MSG_CREDIT = 0,
  MSG_INITIALISING = 1,
  MSG_RESULT_KEYS = 2,
  MSG_PROMPT = 3,
  MSG_PRESS_KEY = 4,
  MSG_QUIT = 5,
  MSG_CALCULATING = 6,
  MSG_PRINTING = 7,
  MSG_ALTERNATIVE = 8,
  MSG_FILENAME = 9,
  MSG_WRITING = 10,
  MSG_DEMONSTRATION = 11,
  MSG_SHORT = 12,
  MSG_MEDIUM = 13,
  MSG_LONG = 14,
  MSG_CUMULATIVE = 15,
  MSG_NORMAL = 16,
  MSG_FROM = 17,
  MSG_TO = 18,
  MSG_TO_LOWER = 19,
  MSG_KILOMETER = 20,
  MSG_MILES = 21,
  MSG_LOCATION = 22,
  MSG_ROAD = 23,
  MSG_TIME = 24,
  MSG_KM = 25,
  MSG_TOTAL = 26,
  MSG_LIST_CUMULATIVE = 27,
  MSG_LIST_HEADING = 28,
  MSG_LIST_RULE = 29,
  MSG_ROUTE_FROM = 30,
  MSG_MAIN_ROUTE = 31,
  MSG_OTHER_ROUTE = 32,
  MSG_NO_FONT = 33,
  MSG_NO_GRAPHICS = 34,
  MSG_NO_NETWORK = 35,
  MSG_UNUSED_36 = 36,
  MSG_NO_MEMORY = 37,
  MSG_BEST_SHOWN = 38,
  MSG_UNREACHABLE = 39,
  MSG_NO_PRINTER = 40,
  MSG_NO_FILE = 41,
  MSG_UNKNOWN = 42,
};
using enum MessageId;

// The table, indexed by message id: MESSAGES[MSG_PROMPT].
struct MessageTable {
  const char* const* texts;  // MESSAGE_COUNT entries
  const char* operator[](MessageId id) const { return texts[static_cast<size_t>(id)]; }
};
extern const MessageTable MESSAGES;

}  // namespace tarvik
