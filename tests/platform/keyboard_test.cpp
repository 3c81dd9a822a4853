// Key scripts, typed text, the DOS two-code extended keys, the SDL key translation, the printer
// and the platform options.
#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/display_sdl.h"
#include "platform/graphics.h"
#include "platform/pc_keys.h"
#include "platform/platform_main.h"
#include "platform/printer.h"
#include "tests/support/scratch_dir.h"

using namespace tarvik;

namespace fs = std::filesystem;

namespace {

int ends = 0;
void CountEnd() { ++ends; }

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboard();
    ends = 0;
    SetKeyEndHandler(CountEnd);
  }
  void TearDown() override { ResetKeyboard(); }

  // Every console code the script gives, until its end.
  std::vector<int> Codes(const char* script) {
    KeyScript steps;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, &steps, &error)) << error;
    SetScriptKeySource(steps);
    std::vector<int> codes;
    for (int c; (c = ReadConsoleCode()) != KEY_SOURCE_ENDED;) codes.push_back(c);
    return codes;
  }
};

TEST_F(KeyboardTest, EveryNamedKeyGivesItsDosCodes) {
  struct Case {
    const char* script;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"{Enter}", {13}},
      {"{Esc}", {27}},
      {"{Backspace}", {8}},
      {"{Tab}", {9}},
      {"{Up}", {0, 0x48}},
      {"{Down}", {0, 0x50}},
      {"{Left}", {0, 0x4B}},
      {"{Right}", {0, 0x4D}},
      {"{PgUp}", {0, 0x49}},
      {"{PgDn}", {0, 0x51}},
      {"{Home}", {0, 0x47}},
      {"{End}", {0, 0x4F}},
      {"{Ins}", {0, 0x52}},
      {"{Del}", {0, 0x53}},
      {"{F1}", {0, 0x3B}},
      {"{F2}", {0, 0x3C}},
      {"{F3}", {0, 0x3D}},
      {"{F4}", {0, 0x3E}},
      {"{F5}", {0, 0x3F}},
      {"{F6}", {0, 0x40}},
      {"{F7}", {0, 0x41}},
      {"{F8}", {0, 0x42}},
      {"{F9}", {0, 0x43}},
      {"{F10}", {0, 0x44}},
      {"{enter}{PGDN}", {13, 0, 0x51}},
      {"{{", {'{'}},
      {"a}b", {'a', '}', 'b'}},
      {"Ankara\n{Enter}\r\n", {'A', 'n', 'k', 'a', 'r', 'a', 13}},
      {"\xC3\xA7\xC3\xB6\xC3\xBC\xC3\x87\xC3\x96\xC3\x9C\xC3\xA9", {0xE7, 0xF6, 0xFC, 0xC7, 0xD6, 0xDC, 0xE9}},
      {"\xC5\x9F\xC4\x9F\xC4\xB1\xC4\xB0\xC5\x9E\xC4\x9E", {'s', 'g', 'i', 'I', 'S', 'G'}},
      {"a\tb", {'a', 9, 'b'}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(c.script), c.codes) << c.script;
    EXPECT_EQ(ends, 1) << c.script;
    ends = 0;
  }
}

TEST_F(KeyboardTest, BadScriptsAreRefusedWithThePlaceAndTheReason) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"ab{Foo}", "byte 3: unknown key {Foo}"},
      {"{F11}", "byte 1: unknown key {F11}"},
      {"{}", "byte 1: unknown key {}"},
      {"x{Enter", "byte 2: '{' without a closing '}'"},
      {"{shot}", "byte 1: {shot} without a file name"},
      {"{shot   }", "byte 1: {shot} without a file name"},
      {"\xE2\x82\xAC", "byte 1: the character U+20AC cannot be typed"},
      {"a\x01", "byte 2: the character U+0001 cannot be typed"},
      {"a\xC3", "byte 2: not valid UTF-8"},
      {"\xC0\x80", "byte 1: not valid UTF-8"},
      {"\xED\xA0\x80", "byte 1: not valid UTF-8"},
  };
  for (const Case& c : cases) {
    KeyScript steps{{1}, {{0, "x.png"}}};
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, &steps, &error)) << c.script;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " -> " << error;
    EXPECT_TRUE(steps.keys.empty() && steps.shots.empty()) << c.script;
  }
}

TEST_F(KeyboardTest, ShotStepsWriteTheScreenWhenTheNextKeyIsAsked) {
  const ScratchDir scratch("tarvik-keys");
  const fs::path dir = scratch.path();
  ResetGraphics();
  ASSERT_EQ(SetVideoMode(VIDEO_LOW_16), 25);
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
  KeyScript steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(("x{shot " + a + "}y{shot " + b + "}").c_str(), &steps, &error)) << error;
  EXPECT_EQ(steps.keys, (std::vector<int>{'x', 'y'}));
  ASSERT_EQ(steps.shots.size(), 2u);
  EXPECT_EQ(steps.shots[0].beforeKey, 1u);
  EXPECT_EQ(steps.shots[0].file, a);
  EXPECT_EQ(steps.shots[1].beforeKey, 2u);
  SetScriptKeySource(steps);
  EXPECT_TRUE(ConsoleKeyWaiting());
  EXPECT_EQ(ReadConsoleCode(), 'x');
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(ReadConsoleCode(), 'y');
  EXPECT_TRUE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_FALSE(ConsoleKeyWaiting()) << "a shot is no key";
  EXPECT_EQ(ReadConsoleCode(), KEY_SOURCE_ENDED);
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(ends, 1);
  ResetGraphics();
}

TEST_F(KeyboardTest, ExtendedKeyIsTwoReadsAndBothHalvesAreWaiting) {
  KeyScript steps;
  ASSERT_TRUE(ParseKeyScript("{Up}", &steps, nullptr));
  SetScriptKeySource(steps);
  EXPECT_TRUE(ConsoleKeyWaiting());
  EXPECT_EQ(ReadConsoleCode(), 0);
  EXPECT_TRUE(ConsoleKeyWaiting()) << "the scan code is pending";
  EXPECT_EQ(ReadConsoleCode(), 0x48);
  EXPECT_FALSE(ConsoleKeyWaiting());
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(ReadConsoleCode(), KEY_SOURCE_ENDED);
  EXPECT_EQ(ends, 1);
}

TEST_F(KeyboardTest, NoSourceEndsAtOnce) {
  EXPECT_FALSE(ConsoleKeyWaiting());
  EXPECT_EQ(ReadConsoleCode(), KEY_SOURCE_ENDED);
  EXPECT_EQ(ends, 1);
}

// The keyboard reports the end of its keys and leaves the rest to whoever reads them: the handler
// a reader set wins over the default one (the program end, which RunPlatformProgram installs), and
// without either the end is only the return value; the keyboard never ends the process itself.
int defaultEnds = 0;
void CountDefaultEnd() { ++defaultEnds; }

TEST_F(KeyboardTest, TheEndOfTheKeysIsReportedToTheReader) {
  defaultEnds = 0;
  SetDefaultKeyEndHandler(CountDefaultEnd);
  EXPECT_EQ(ReadConsoleCode(), KEY_SOURCE_ENDED);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(defaultEnds, 0);
  SetKeyEndHandler(nullptr);
  EXPECT_EQ(Codes("a"), std::vector<int>{'a'});
  EXPECT_EQ(defaultEnds, 1);
  EXPECT_EQ(ends, 1);
  SetDefaultKeyEndHandler(nullptr);
  EXPECT_EQ(ReadConsoleCode(), KEY_SOURCE_ENDED);  // no handler at all: still here
  EXPECT_EQ(ReadConsoleCode(), KEY_SOURCE_ENDED);
  EXPECT_EQ(defaultEnds, 1);
}

TEST(TypedTextTest, Iso88591PassesTheTurkishLettersAreTransliteratedAndTheRestRefused) {
  struct Case {
    uint32_t cp;
    int code;
  };
  const Case cases[] = {{'A', 'A'},   {' ', ' '},   {'~', '~'},   {0x7F, 0},    {0x1F, 0},    {13, 13},
                        {27, 27},     {8, 8},       {9, 9},       {10, 0},      {0x80, 0},    {0x9F, 0},
                        {0xA0, 0xA0}, {0xE7, 0xE7}, {0xFF, 0xFF}, {0x15F, 's'}, {0x11F, 'g'}, {0x131, 'i'},
                        {0x130, 'I'}, {0x15E, 'S'}, {0x11E, 'G'}, {0x100, 0},   {0x20AC, 0}};
  for (const Case& c : cases) EXPECT_EQ(TypedCharacterCode(c.cp), c.code) << std::hex << c.cp;
}

TEST(SdlKeysTest, PcKeysMapToDosCodes) {
  struct Case {
    const char* name;
    int key;
  };
  const Case cases[] = {
      {"Up", 0x148},        {"Down", 0x150},
      {"Left", 0x14B},      {"Right", 0x14D},
      {"PageUp", 0x149},    {"PageDown", 0x151},
      {"Home", 0x147},      {"End", 0x14F},
      {"Insert", 0x152},    {"Delete", 0x153},
      {"F1", 0x13B},        {"F3", 0x13D},
      {"F4", 0x13E},        {"F5", 0x13F},
      {"F7", 0x141},        {"F8", 0x142},
      {"F10", 0x144},       {"Return", 13},
      {"Keypad Enter", 13}, {"Escape", 27},
      {"Backspace", 8},     {"Tab", 9},
      {"Keypad 8", 0x148},  {"Keypad 3", 0x151},
      {"F11", 0},           {"A", 0},
      {"Space", 0},         {"Left Shift", 0},
      {"NoSuchKey", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosKeyForSdlKeyName(c.name), c.key) << c.name;
}

// The browser names its keys differently from the key scripts and SDL; each must come out as the
// same DOS code, typed characters as typed text, and keys the program has no use for as 0 (so the
// page leaves them to the browser).
TEST(DomKeysTest, BrowserKeyNamesAndTypedCharactersMapToDosCodes) {
  struct Case {
    const char* key;
    int dos;
  };
  const Case cases[] = {
      {"ArrowUp", 0x148},
      {"ArrowDown", 0x150},
      {"ArrowLeft", 0x14B},
      {"ArrowRight", 0x14D},
      {"PageUp", 0x149},
      {"PageDown", 0x151},
      {"Home", 0x147},
      {"End", 0x14F},
      {"Insert", 0x152},
      {"Delete", 0x153},
      {"F1", 0x13B},
      {"F3", 0x13D},
      {"F4", 0x13E},
      {"F5", 0x13F},
      {"F7", 0x141},
      {"F8", 0x142},
      {"F10", 0x144},
      {"Enter", 13},
      {"Escape", 27},
      {"Backspace", 8},
      {"Tab", 9},
      {"a", 'a'},
      {"Z", 'Z'},
      {" ", ' '},
      {"{", '{'},
      {"~", '~'},
      {"\xc3\xa7", 0xE7},
      {"\xc3\x96", 0xD6},
      {"\xc3\xbf", 0xFF},  // ç Ö ÿ
      {"\xc5\x9f", 's'},
      {"\xc4\x9f", 'g'},
      {"\xc4\xb1", 'i'},
      {"\xc4\xb0", 'I'},  // ş ğ ı İ
      {"\xc5\x9e", 'S'},
      {"\xc4\x9e", 'G'},  // Ş Ğ
      {"\xe2\x82\xac", 0},
      {"ab", 0},
      {"a\xc3\xa7", 0},
      {"\xc3", 0},
      {"\x7f", 0},
      {"\t", 0},
      {"F11", 0},
      {"Shift", 0},
      {"Dead", 0},
      {"Unidentified", 0},
      {"Up", 0},
      {"Esc", 0},
      {"arrowup", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tarvik::DosKeyForDomKey(c.key), c.dos) << c.key;
  EXPECT_EQ(tarvik::DosKeyForDomKey(nullptr), 0);
}

// The key script names are the same table, matched in any letter case and by length.
TEST(DomKeysTest, ScriptNamesAreMatchedByLengthInAnyCase) {
  EXPECT_EQ(tarvik::DosKeyForScriptName("PgDn}", 4), 0x151);
  EXPECT_EQ(tarvik::DosKeyForScriptName("esc", 3), 27);
  EXPECT_EQ(tarvik::DosKeyForScriptName("F1", 2), 0x13B);
  EXPECT_EQ(tarvik::DosKeyForScriptName("F10", 2), 0x13B);  // only the first two bytes count
  EXPECT_EQ(tarvik::DosKeyForScriptName("Escape", 6), 0);
  EXPECT_EQ(tarvik::DosKeyForScriptName("", 0), 0);
}

// ---- Printer ------------------------------------------------------------------------------------

TEST(PrinterTest, ReadyOnlyWhenItsPathCanBeWrittenAndBytesAreAppended) {
  const ScratchDir scratch("tarvik-printer");
  const fs::path dir = scratch.path();
  ResetPrinter();
  auto ready = [](int p) { return (PrinterStatus(p) & 0xB8) == 0x90; };
  EXPECT_FALSE(ready(0)) << "no --printer";
  EXPECT_EQ(PrinterStatus(0), 0x30);
  const std::string path = (dir / "lpt.txt").string();
  { std::ofstream(path) << "old\n"; }
  SetPrinterPath(path.c_str());
  EXPECT_TRUE(ready(0));
  EXPECT_FALSE(ready(1)) << "only printer 0 exists";
  for (char c : std::string("ab\r\n\f")) EXPECT_EQ(PrinterWriteByte(0, static_cast<uint8_t>(c)) & 0xB8, 0x90);
  PrinterFlush();
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old\nab\r\n\f");
  SetPrinterPath((dir / "no" / "such" / "dir").string().c_str());
  EXPECT_FALSE(ready(0));
  EXPECT_EQ(PrinterStatus(0), 0x08);
  EXPECT_NE(PrinterWriteByte(0, 'x') & PRINTER_TIMEOUT, 0);
  ResetPrinter();
  EXPECT_FALSE(ready(0));
}

// ---- Options ------------------------------------------------------------------------------------

TEST(PlatformOptionsTest, DoubleDashOptionsAreTakenOutAndTheRestKeepTheirOrder) {
  std::vector<std::string> args = {
      "tarvik",           "/V18", "--display=headless", "data", "--scale=3", "--keys=A{Enter}", "--screenshot=s.png",
      "--printer=/tmp/p", "-D"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  PlatformOptions o;
  std::vector<char*> rest;
  std::string error;
  ASSERT_TRUE(ParsePlatformOptions(static_cast<int>(argv.size()), argv.data(), &o, &rest, &error)) << error;
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_STREQ(rest[0], "tarvik");
  EXPECT_STREQ(rest[1], "/V18");
  EXPECT_STREQ(rest[2], "data");
  EXPECT_STREQ(rest[3], "-D");
  EXPECT_TRUE(o.displayGiven);
  EXPECT_EQ(o.display, DISPLAY_HEADLESS);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.keysGiven);
  EXPECT_EQ(o.keys, "A{Enter}");
  EXPECT_EQ(o.screenshot, "s.png");
  EXPECT_EQ(o.printer, "/tmp/p");
}

// A lone "--" ends the options: it and every later argument go to the program untouched, so a
// data directory may follow it whatever it looks like.
TEST(PlatformOptionsTest, ALoneDoubleDashHandsTheRestToTheProgram) {
  std::vector<std::string> args = {"tarvik", "--scale=3", "/b", "--", "--display=tv", "/bin"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  PlatformOptions o;
  std::vector<char*> rest;
  std::string error;
  ASSERT_TRUE(ParsePlatformOptions(static_cast<int>(argv.size()), argv.data(), &o, &rest, &error)) << error;
  ASSERT_EQ(rest.size(), 5u);
  EXPECT_STREQ(rest[1], "/b");
  EXPECT_STREQ(rest[2], "--");
  EXPECT_STREQ(rest[3], "--display=tv");
  EXPECT_STREQ(rest[4], "/bin");
  EXPECT_EQ(o.scale, 3);
  EXPECT_FALSE(o.displayGiven);
}

TEST(PlatformOptionsTest, BadOptionsAreRefused) {
  for (const char* bad : {"--display=tv", "--scale=0", "--scale=17", "--scale=2x",
                          "--scale=", "--keys-file=", "--screenshot=", "--printer=", "--colour=3"}) {
    std::vector<std::string> args = {"tarvik", bad};
    std::vector<char*> argv = {args[0].data(), args[1].data()};
    PlatformOptions o;
    std::vector<char*> rest;
    std::string error;
    EXPECT_FALSE(ParsePlatformOptions(2, argv.data(), &o, &rest, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  std::vector<std::string> args = {"tarvik", "--keys=a", "--keys-file=k.txt"};
  std::vector<char*> argv = {args[0].data(), args[1].data(), args[2].data()};
  PlatformOptions o;
  std::vector<char*> rest;
  std::string error;
  EXPECT_FALSE(ParsePlatformOptions(3, argv.data(), &o, &rest, &error));
}

TEST(ProgramPathTest, IsTheRunningExecutableAbsoluteInDosForm) {
  const std::string dos = ProgramPathDos("ignored");
  ASSERT_FALSE(dos.empty());
  EXPECT_EQ(dos[0], '\\');
  EXPECT_EQ(dos.find('/'), std::string::npos);
  EXPECT_EQ(dos.substr(dos.rfind('\\') + 1), "platform_test");
  // The DOS form leads back to the file, and to the font the build puts beside it.
  std::string dir = dos.substr(0, dos.rfind('\\') + 1);
  std::string host = dir + "helvb.fon";
  for (char& c : host)
    if (c == '\\') c = '/';
  EXPECT_TRUE(fs::exists(host)) << host;
}

}  // namespace
