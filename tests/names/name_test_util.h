// Helpers of the name tests: a scratch directory, writing bytes to a file, and a hand-made name
// table whose every field a test can set (including wrong values).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "names/name_table.h"

using namespace tarvik;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-names-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    path_ = ::mkdtemp(buf.data()) ? buf.data() : "";
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// A name table laid out field by field. Fragments not given are filled with "?", which no test
// key uses. The head fields that can be derived are, unless a test overrides them.
struct RawTable {
  bool bigEndian = false;
  uint16_t magic = NAME_TABLE_MAGIC;
  uint16_t blockSize = 8;
  uint16_t maxKeyLength = 32;
  std::vector<std::string> fragments;
  int fragmentCount = NAME_FRAGMENTS;
  uint16_t nominal = 0;
  std::vector<int16_t> deviations;
  std::vector<uint8_t> startOffsets;
  std::vector<std::string> firstKeys;
  std::vector<std::vector<uint8_t>> blocks;
  int blockCountOverride = -1;
  int dictionaryLengthOverride = -1;
  int firstKeyLengthOverride = -1;
  bool cutLastBlock = true;

  void Word(std::vector<uint8_t>& out, uint16_t v) const {
    if (bigEndian) {
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    } else {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }

  std::string DictionaryText() const {
    std::string dictionary;
    for (int i = 0; i < fragmentCount; ++i) {
      dictionary += i < static_cast<int>(fragments.size()) ? fragments[i] : std::string("?");
      dictionary.push_back('\0');
    }
    return dictionary;
  }

  std::vector<uint8_t> Bytes() const {
    std::string dictionary = DictionaryText();
    std::string keys;
    for (const std::string& k : firstKeys) keys += k + "\n";
    const size_t nb = blocks.size();
    std::vector<uint8_t> out;
    Word(out, magic);
    size_t headLength = 14 + dictionary.size() + 2 + 3 * nb + keys.size();
    uint16_t h = static_cast<uint16_t>((headLength + blockSize - 1) / blockSize);
    Word(out, h);
    Word(out, static_cast<uint16_t>(blockCountOverride >= 0 ? blockCountOverride : static_cast<int>(nb)));
    Word(out, blockSize);
    Word(out, maxKeyLength);
    Word(out, static_cast<uint16_t>(dictionaryLengthOverride >= 0 ? dictionaryLengthOverride
                                                                  : static_cast<int>(dictionary.size())));
    Word(out,
         static_cast<uint16_t>(firstKeyLengthOverride >= 0 ? firstKeyLengthOverride : static_cast<int>(keys.size())));
    out.insert(out.end(), dictionary.begin(), dictionary.end());
    Word(out, nominal);
    for (size_t i = 0; i < nb; ++i) Word(out, static_cast<uint16_t>(i < deviations.size() ? deviations[i] : 0));
    for (size_t i = 0; i < nb; ++i) out.push_back(i < startOffsets.size() ? startOffsets[i] : 0);
    out.insert(out.end(), keys.begin(), keys.end());
    out.resize(static_cast<size_t>(h) * blockSize, 0);
    for (size_t i = 0; i < nb; ++i) {
      std::vector<uint8_t> b = blocks[i];
      if (!(cutLastBlock && i + 1 == nb)) b.resize(blockSize, 0);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
};
