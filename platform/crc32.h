// The CRC-32 of ISO 3309 (as zip, gzip and PNG use it), with zlib's calling convention: start with
// 0 and pass each piece with the value so far. Our own, so that the web build (which has no zlib)
// checks data sets exactly as the native build does; a test holds it to zlib's crc32.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

// The CRC-32 of the bytes so far (crc) continued over count more bytes.
uint32_t Crc32(uint32_t crc, const unsigned char* bytes, size_t count);

}  // namespace tarvik
