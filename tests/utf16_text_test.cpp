// UTF-8 and UTF-16 across the Windows API: what crosses exactly, and what
// becomes of text that is not valid.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "text/utf16_text.h"

namespace brindlemoor {
namespace {

using namespace std::string_literals;

// For valid text the exact and the lenient functions must agree. The exact ones return an
// optional, so a refusal, which is nullopt, fails the comparison with the plain string too.
TEST(Utf16Text, ValidTextCrossesUnchangedBothWays) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  };
  // The s suffix keeps "a\0b" three characters long; a plain literal would end at the NUL. Past
  // the BMP a character takes two units: U+1F4E1 less 0x10000 is 0xF4E1, whose upper ten bits 0x3D
  // give 0xD83D and lower ten 0xE1 give 0xDCE1.
  const Case cases[] = {
      {"empty", "", {}},
      {"ASCII", "SN-01", {L'S', L'N', L'-', L'0', L'1'}},
      {"a NUL within", "a\0b"s, {L'a', 0x0000, L'b'}},
      {"two bytes", "\xC3\xA9", {0x00E9}},
      {"Chinese", "\xE8\xAE\xBE\xE5\xA4\x87", {0x8BBE, 0x5907}},
      {"U+FFFD itself", "\xEF\xBF\xBD", {0xFFFD}},
      {"the first character past the BMP", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {"an antenna, past the BMP", "x\xF0\x9F\x93\xA1y", {L'x', 0xD83D, 0xDCE1, L'y'}},
      {"the last character", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WidenExactly(c.utf8), c.utf16);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
    EXPECT_EQ(NarrowExactly(c.utf16), c.utf8);
    EXPECT_EQ(Narrow(c.utf16), c.utf8);
  }
}

TEST(Utf16Text, InvalidUtf8IsRefusedExactlyAndReplacedForReading) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring shown;
  };
  // A character cut short yields one U+FFFD for all its bytes, not one for each, and the character
  // that cut it short is still read whole.
  const Case cases[] = {
      {"a byte UTF-8 never holds", "a\xFF", {L'a', 0xFFFD}},
      {"a continuation byte alone", "\x80z", {0xFFFD, L'z'}},
      {"a character cut short at the end", "a\xE8\xAE", {L'a', 0xFFFD}},
      {"a character cut short by another", "\xE8\xAE\xE5\xA4\x87", {0xFFFD, 0x5907}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first, so that an error left by the case before cannot satisfy the check below.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WidenExactly(c.utf8), std::nullopt);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(Widen(c.utf8), c.shown);
  }
  // What UTF-8 forbids although its pattern allows it: refused as well.
  for (const std::string& forbidden : {"\xC0\x80"s, "\xE0\x80\x80"s, "\xED\xA0\x80"s,
                                       "\xF4\x90\x80\x80"s, "\xF8\x88\x80\x80\x80"s}) {
    // In order: an overlong NUL, another overlong form, the surrogate U+D800, U+110000 just past
    // the last character, and a five-byte sequence.
    SCOPED_TRACE(testing::PrintToString(forbidden));
    EXPECT_EQ(WidenExactly(forbidden), std::nullopt);
  }
}

TEST(Utf16Text, UnpairedSurrogateIsRefusedExactlyAndReplacedForReading) {
  struct Case {
    const char* name;
    std::wstring utf16;
    std::string shown;
  };
  // Each unpaired unit yields its own U+FFFD. The literal before "a" is split because a is a hex
  // digit and would be taken into the \xBD escape.
  const Case cases[] = {
      {"a high surrogate at the end", {L'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {"a high surrogate before a letter",
       {0xD83D, L'a'},
       "\xEF\xBF\xBD"
       "a"},
      {"a low surrogate alone", {0xDCE1}, "\xEF\xBF\xBD"},
      {"a pair the wrong way round", {0xDCE1, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a high surrogate before a whole pair",
       {0xD83D, 0xD83D, 0xDCE1},
       "\xEF\xBF\xBD\xF0\x9F\x93\xA1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(NarrowExactly(c.utf16), std::nullopt);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(Narrow(c.utf16), c.shown);
  }
}

}  // namespace
}  // namespace brindlemoor
