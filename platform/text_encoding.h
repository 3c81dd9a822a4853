// Text encodings at the program's edges: UTF-8 (key scripts, the route tool's arguments and
// output, the map compiler's sources) against the ISO 8859-1 bytes the program keeps its names
// in, with the Turkish letters outside ISO 8859-1 transliterated (ş s, ğ g, ı i, İ I, Ş S, Ğ G).
// One decoder and one transliteration table serve the keyboard, the route tool and the map
// compiler, so typed text, tool arguments and compiled names agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Decodes the UTF-8 character at the start of text (length bytes available): returns its length
// in bytes and the code point in *codepoint, or 0 for a sequence that is not UTF-8 (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
size_t DecodeUtf8Char(const unsigned char* text, size_t length, uint32_t* codepoint);

// Decodes a whole text into code points (appended to *out); false when any of it is not UTF-8.
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* out);

// The letter a Turkish letter outside ISO 8859-1 is written as (ş -> 's', İ -> 'I', ...), or 0 for
// every other code point.
char TransliteratedLetter(uint32_t codepoint);

// Whether a code point is a control character: C0 (below U+0020), DEL or C1 (U+0080..U+009F).
bool IsControlCharacter(uint32_t codepoint);

// The ISO 8859-1 byte a character is kept as in a name, and typed as: the character itself, or a
// Turkish letter outside ISO 8859-1 transliterated; 0 for a control character and for a character
// that ISO 8859-1 cannot write.
unsigned char Latin1ByteOf(uint32_t codepoint);

// Why a UTF-8 text has no ISO 8859-1 form.
struct Latin1Refusal {
  enum class Kind { NotUtf8, ControlCharacter, OutsideLatin1 };
  Kind kind = Kind::NotUtf8;
  uint32_t codepoint = 0;  // the character at fault (none for NotUtf8)
};

// UTF-8 text as ISO 8859-1 bytes (Latin1ByteOf for each character); nullopt, with the first fault
// in *why when it is not null, for text that is not UTF-8 or holds a character without a byte.
std::optional<std::string> Latin1FromUtf8(std::string_view utf8, Latin1Refusal* why);

// A refusal in words, as messages say it after the text they quote: "is not valid UTF-8", "holds a
// control character", or "holds U+20AC, " and `outside` (what the caller's text cannot have that
// character for: "which ISO 8859-1 cannot write", "which no place name has").
std::string Latin1RefusalReason(const Latin1Refusal& why, std::string_view outside);

// A code point as "U+0141" (at least four hex digits), as messages name a character.
std::string CodepointName(uint32_t codepoint);

// ISO 8859-1 bytes as UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);

}  // namespace tarvik
