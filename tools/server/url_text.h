// The text of a request target: percent-decoding, the query string's parameters, number parsing.
// Every function takes untrusted bytes and says no (nullopt) instead of guessing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::server {

// RFC 3986 percent-decoding: "%41" -> "A". A '%' not followed by two hex digits is refused. With
// plusIsSpace (a query string's form encoding) '+' is a space. NUL bytes (raw or %00) are refused:
// no name or number of this service holds one.
std::optional<std::string> PercentDecoded(std::string_view text, bool plusIsSpace);

// Whether text is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

struct QueryParameter {
  std::string key;
  std::string value;
};

// "a=1&b=x%20y" -> {{"a","1"},{"b","x y"}}: keys and values percent-decoded. Empty pieces
// ("a=1&&b=2", a trailing "&") are skipped; a key without "=" has an empty value. nullopt when a
// piece cannot be decoded or a key is empty; *bad then holds the piece as it was sent.
std::optional<std::vector<QueryParameter>> ParseQueryString(std::string_view query, std::string* bad);

// A decimal number as OSRM's grammar has them: optional sign, digits, optional fraction, optional
// exponent; no spaces, no hex, no "nan" or "inf"; the whole text. nullopt otherwise, or when the
// value is not finite.
std::optional<double> ParseDecimal(std::string_view text);

// Unsigned decimal digits only, at most `limit`.
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t limit);

// Splits text at each separator; "" gives one empty piece.
std::vector<std::string_view> SplitText(std::string_view text, char separator);

// The text with bytes outside printable ASCII written as \xHH, and cut to at most `limit` bytes
// (with "..."), so that a message or a log line never carries control bytes or a megabyte of input.
std::string Printable(std::string_view text, size_t limit = 80);

}  // namespace tarvik::server
