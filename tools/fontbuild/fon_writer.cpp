#include "tools/fontbuild/fon_writer.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

namespace {

struct Out {
  std::vector<uint8_t> b;
  size_t Size() const { return b.size(); }
  void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Bytes(const void* p, size_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(p);
    b.insert(b.end(), s, s + n);
  }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
  void PadTo(size_t n) {
    if (b.size() < n) Zeros(n - b.size());
  }
  void Put16(size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at, v);
    Put16(at + 2, v >> 16);
  }
};

// Header fields up to dfBitsOffset (both versions share them).
void WriteHeaderStart(Out& o, const RasterFont& f, uint16_t version) {
  o.U16(version);
  o.U32(0);  // dfSize, patched
  char copyright[60] = {};
  std::strncpy(copyright, f.copyright.c_str(), sizeof copyright - 1);
  o.Bytes(copyright, sizeof copyright);
  o.U16(0);  // raster
  o.U16(f.points);
  o.U16(f.vertRes);
  o.U16(f.horizRes);
  o.U16(f.ascent);
  o.U16(f.internalLeading);
  o.U16(f.externalLeading);
  o.U8(f.italic);
  o.U8(f.underline);
  o.U8(f.strikeOut);
  o.U16(f.weight);
  o.U8(f.charSet);
  o.U16(f.pixWidth);
  o.U16(f.pixHeight);
  o.U8(f.pitchAndFamily);
  o.U16(f.avgWidth);
  o.U16(f.maxWidth);
  o.U8(f.firstChar);
  o.U8(f.lastChar);
  o.U8(f.defaultChar);
  o.U8(f.breakChar);
  size_t widthBytes = 0;
  for (uint16_t w : f.widths) widthBytes += (w + 7) / 8;
  o.U16(static_cast<uint32_t>((widthBytes + 1) & ~size_t(1)));
  o.U32(0);  // dfDevice
  o.U32(0);  // dfFace, patched
  o.U32(0);  // dfBitsPointer
  o.U32(0);  // dfBitsOffset, patched
}

}  // namespace

std::vector<uint8_t> EncodeFnt(const RasterFont& f) {
  const size_t chars = f.widths.size();
  size_t bitsBytes = 0;
  for (uint16_t w : f.widths) bitsBytes += static_cast<size_t>((w + 7) / 8) * f.pixHeight;
  const size_t table2 = 118 + (chars + 1) * 4;
  const uint16_t version = table2 + bitsBytes < 0x10000 ? 0x200 : 0x300;
  Out o;
  WriteHeaderStart(o, f, version);
  o.U8(0);  // dfReserved
  if (version == 0x300) {
    o.U32(f.Proportional() ? 0x0012 : 0x0011);  // dfFlags: proportional or fixed, one colour
    o.U16(0);
    o.U16(0);
    o.U16(0);
    o.U32(0);
    o.Zeros(16);
  }
  const size_t tableAt = o.Size();
  const size_t entry = version == 0x200 ? 4 : 6;
  const size_t bitsAt = tableAt + (chars + 1) * entry;
  size_t at = bitsAt;
  for (size_t i = 0; i <= chars; ++i) {
    const uint16_t w = i < chars ? f.widths[i] : 0;  // the extra entry marks the end
    o.U16(w);
    if (version == 0x200)
      o.U16(static_cast<uint32_t>(at));
    else
      o.U32(static_cast<uint32_t>(at));
    if (i < chars) at += static_cast<size_t>((w + 7) / 8) * f.pixHeight;
  }
  // Glyphs as 8-pixel columns, each from the top row down.
  for (size_t i = 0; i < chars; ++i) {
    const size_t stripes = (f.widths[i] + 7) / 8;
    const uint8_t* rows = f.bits.data() + f.rowsAt[i];
    for (size_t s = 0; s < stripes; ++s)
      for (size_t r = 0; r < f.pixHeight; ++r) o.U8(rows[r * stripes + s]);
  }
  const size_t faceAt = o.Size();
  o.Bytes(f.face.c_str(), f.face.size() + 1);
  o.Put32(2, static_cast<uint32_t>(o.Size()));
  o.Put32(105, static_cast<uint32_t>(faceAt));
  o.Put32(113, static_cast<uint32_t>(bitsAt));
  return o.b;
}

std::vector<uint8_t> EncodeFon(const std::vector<RasterFont>& fonts, const std::string& moduleName,
                               const std::string& description) {
  constexpr uint32_t SHIFT = 4;  // resources on 16-byte boundaries
  constexpr size_t NE_AT = 0x80;
  std::vector<std::vector<uint8_t>> fnts;
  for (const RasterFont& f : fonts) fnts.push_back(EncodeFnt(f));

  // The font directory: each font's ordinal and the start of its header, then the device and face.
  Out dir;
  dir.U16(static_cast<uint32_t>(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    dir.U16(static_cast<uint32_t>(i + 1));
    dir.Bytes(fnts[i].data(), 113);
    dir.U8(0);
    dir.Bytes(fonts[i].face.c_str(), fonts[i].face.size() + 1);
  }

  Out o;
  // DOS header: only the signature, the header size and where the NE header is.
  o.U16('M' | ('Z' << 8));
  o.U16(0x80);  // bytes in the last page
  o.U16(1);     // pages
  o.U16(0);
  o.U16(4);  // header paragraphs
  o.PadTo(0x3C);
  o.U32(NE_AT);
  o.PadTo(NE_AT);

  // Tables after the 64-byte NE header, relative to it.
  Out t;
  const size_t resTable = 0x40;
  t.U16(SHIFT);
  const size_t dirEntry = resTable + 2 + 8;
  t.U16(0x8007);  // font directory
  t.U16(1);
  t.U32(0);
  t.Zeros(12);
  const size_t fontEntries = resTable + t.Size() + 8;
  t.U16(0x8008);  // fonts
  t.U16(static_cast<uint32_t>(fonts.size()));
  t.U32(0);
  t.Zeros(12 * fonts.size());
  t.U16(0);  // end of types
  t.U8(0);   // no resource names
  const size_t residentNames = resTable + t.Size();
  t.U8(static_cast<uint32_t>(moduleName.size()));
  t.Bytes(moduleName.data(), moduleName.size());
  t.U16(0);
  t.U8(0);
  const size_t moduleRefs = resTable + t.Size();
  const size_t importedNames = moduleRefs;
  t.U8(0);
  const size_t entryTable = resTable + t.Size();
  t.U16(0);
  const size_t nonResidentAt = NE_AT + resTable + t.Size();
  Out nr;
  nr.U8(static_cast<uint32_t>(description.size()));
  nr.Bytes(description.data(), description.size());
  nr.U16(0);
  nr.U8(0);
  t.Bytes(nr.b.data(), nr.Size());

  Out ne;
  ne.U16('N' | ('E' << 8));
  ne.U8(5);  // linker version
  ne.U8(10);
  ne.U16(static_cast<uint32_t>(entryTable));
  ne.U16(2);       // entry table length
  ne.U32(0);       // checksum
  ne.U16(0x8000);  // a library module
  ne.U16(0);       // automatic data segment
  ne.U16(0);       // heap
  ne.U16(0);       // stack
  ne.U32(0);       // CS:IP
  ne.U32(0);       // SS:SP
  ne.U16(0);       // segments
  ne.U16(0);       // module references
  ne.U16(static_cast<uint32_t>(nr.Size()));
  ne.U16(0x40);  // segment table
  ne.U16(static_cast<uint32_t>(resTable));
  ne.U16(static_cast<uint32_t>(residentNames));
  ne.U16(static_cast<uint32_t>(moduleRefs));
  ne.U16(static_cast<uint32_t>(importedNames));
  ne.U32(static_cast<uint32_t>(nonResidentAt));
  ne.U16(0);  // movable entries
  ne.U16(SHIFT);
  ne.U16(0);  // resource segments
  ne.U8(2);   // Windows
  ne.U8(0);
  ne.U16(0);  // fast-load area
  ne.U16(0);
  ne.U16(0);                         // code swap area
  ne.U16(0x300);                     // expected Windows version
  if (ne.Size() != 0x40) return {};  // the tables above are placed right after 64 bytes
  o.Bytes(ne.b.data(), ne.Size());
  o.Bytes(t.b.data(), t.Size());

  auto place = [&](const std::vector<uint8_t>& bytes, size_t entryAt, uint32_t id) {
    const size_t align = size_t(1) << SHIFT;
    o.PadTo((o.Size() + align - 1) / align * align);
    const size_t at = o.Size();
    o.Bytes(bytes.data(), bytes.size());
    o.PadTo((o.Size() + align - 1) / align * align);
    const size_t e = NE_AT + entryAt;
    o.Put16(e, static_cast<uint32_t>(at >> SHIFT));
    o.Put16(e + 2, static_cast<uint32_t>((o.Size() - at) >> SHIFT));
    o.Put16(e + 4, 0x0C50);  // moveable, shareable, preloaded
    o.Put16(e + 6, 0x8000 | id);
  };
  place(dir.b, dirEntry, 1);
  for (size_t i = 0; i < fnts.size(); ++i) place(fnts[i], fontEntries + 12 * i, static_cast<uint32_t>(i + 1));
  return o.b;
}

}  // namespace tarvik
