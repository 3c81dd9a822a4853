#include "platform/text_encoding.h"

#include <cstdio>

namespace tarvik {

size_t DecodeUtf8Char(const unsigned char* s, size_t length, uint32_t* codepoint) {
  if (length == 0) return 0;
  if (s[0] < 0x80) {
    *codepoint = s[0];
    return 1;
  }
  size_t n;
  uint32_t c;
  if ((s[0] & 0xE0) == 0xC0)
    n = 2, c = s[0] & 0x1F;
  else if ((s[0] & 0xF0) == 0xE0)
    n = 3, c = s[0] & 0x0F;
  else if ((s[0] & 0xF8) == 0xF0)
    n = 4, c = s[0] & 0x07;
  else
    return 0;
  if (n > length) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i] & 0x3F);
  }
  static constexpr uint32_t MIN_BY_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < MIN_BY_LENGTH[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *codepoint = c;
  return n;
}

bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(s + i, text.size() - i, &cp);
    if (n == 0) return false;
    out->push_back(cp);
    i += n;
  }
  return true;
}

char TransliteratedLetter(uint32_t codepoint) {
  switch (codepoint) {
    case 0x015F:
      return 's';  // ş
    case 0x011F:
      return 'g';  // ğ
    case 0x0131:
      return 'i';  // ı
    case 0x0130:
      return 'I';  // İ
    case 0x015E:
      return 'S';  // Ş
    case 0x011E:
      return 'G';  // Ğ
    default:
      return 0;
  }
}

bool IsControlCharacter(uint32_t codepoint) { return codepoint < 0x20 || (codepoint >= 0x7F && codepoint < 0xA0); }

unsigned char Latin1ByteOf(uint32_t codepoint) {
  if (const char letter = TransliteratedLetter(codepoint)) return static_cast<unsigned char>(letter);
  if (IsControlCharacter(codepoint) || codepoint > 0xFF) return 0;
  return static_cast<unsigned char>(codepoint);
}

std::optional<std::string> Latin1FromUtf8(std::string_view utf8, Latin1Refusal* why) {
  std::string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeUtf8Char(s + i, utf8.size() - i, &cp);
    if (n == 0) {
      if (why) *why = Latin1Refusal{Latin1Refusal::Kind::NotUtf8, 0};
      return std::nullopt;
    }
    const unsigned char byte = Latin1ByteOf(cp);
    if (byte == 0) {
      if (why)
        *why = Latin1Refusal{
            IsControlCharacter(cp) ? Latin1Refusal::Kind::ControlCharacter : Latin1Refusal::Kind::OutsideLatin1, cp};
      return std::nullopt;
    }
    out.push_back(static_cast<char>(byte));
    i += n;
  }
  return out;
}

std::string CodepointName(uint32_t codepoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codepoint));
  return text;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string Latin1RefusalReason(const Latin1Refusal& why, std::string_view outside) {
  switch (why.kind) {
    case Latin1Refusal::Kind::NotUtf8:
      return "is not valid UTF-8";
    case Latin1Refusal::Kind::ControlCharacter:
      return "holds a control character";
    case Latin1Refusal::Kind::OutsideLatin1:
      break;
  }
  return "holds " + CodepointName(why.codepoint) + ", " + std::string(outside);
}

}  // namespace tarvik
