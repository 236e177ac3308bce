#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/uchar.h>
#endif

namespace {

// Unicode's own lower case of a character: ICU's, on Windows the system's.
char32_t unicodeLower(char32_t c) {
#ifdef _WIN32
  wchar_t w = static_cast<wchar_t>(c);
  ::CharLowerBuffW(&w, 1);
  return w;
#else
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
#endif
}

// The UTF-8 bytes of a code point below U+10000, spelled out here rather
// than taken from the code page's own encoder.
std::string utf8Of(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

constexpr unsigned char kUndefined[] = {0x81, 0x83, 0x88, 0x90, 0x98};

bool undefinedByte(int b) {
  for (unsigned char u : kUndefined)
    if (b == u) return true;
  return false;
}

// The upper half of Windows-1250 as published in the code page's mapping
// table (bytes 80 to FF to Unicode), eight bytes a line; 0 where the table
// leaves a byte undefined.
constexpr char32_t kPublished[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Every byte, both ways and in UTF-8: the lower half is ASCII, the upper half
// as published, the five undefined bytes the control characters of the same
// number (so that every byte survives a conversion).
TEST(CodePage, EveryByteAsPublishedBothWaysAndInUtf8) {
  int defined = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(::testing::Message() << std::hex << b);
    const auto byte = static_cast<unsigned char>(b);
    const bool undefined = b >= 0x80 && kPublished[b - 0x80] == 0;
    const char32_t expected = b < 0x80 || undefined ? char32_t(b) : kPublished[b - 0x80];
    defined += b >= 0x80 && !undefined;
    EXPECT_EQ(cp1250::toUnicode(byte), expected);
    unsigned char back = 0;
    ASSERT_TRUE(cp1250::fromUnicode(expected, back));
    EXPECT_EQ(back, byte);
    EXPECT_EQ(cp1250::toUtf8(std::string(1, static_cast<char>(b))), utf8Of(expected));
  }
  EXPECT_EQ(defined, 123);
}

TEST(CodePage, EveryByteSurvivesUtf8AndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    bool lossless = true;
    EXPECT_EQ(cp1250::fromUtf8(cp1250::toUtf8(one), &lossless), one) << std::hex << b;
    EXPECT_TRUE(lossless) << std::hex << b;
  }
  // Nothing becomes U+FFFD.
  unsigned char out;
  EXPECT_FALSE(cp1250::fromUnicode(U'\uFFFD', out));
  EXPECT_FALSE(cp1250::fromUnicode(U'\u0080', out));  // the euro sign's byte is 80, not this control
}

#ifdef _WIN32
// The system's own conversions of code page 1250 agree with ours on every
// byte, both ways, the five bytes it leaves undefined included.
TEST(CodePage, EveryByteConvertsAsTheSystemConverts) {
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t wide = 0;
    ASSERT_EQ(::MultiByteToWideChar(1250, 0, &byte, 1, &wide, 1), 1) << std::hex << b;
    EXPECT_EQ(static_cast<char32_t>(wide), cp1250::toUnicode(static_cast<unsigned char>(b))) << std::hex << b;
    char back = 0;
    BOOL replaced = FALSE;
    ASSERT_EQ(::WideCharToMultiByte(1250, 0, &wide, 1, &back, 1, nullptr, &replaced), 1) << std::hex << b;
    EXPECT_EQ(back, byte) << std::hex << b;
    EXPECT_FALSE(replaced) << std::hex << b;
  }
}
#endif

TEST(CodePage, Utf8OfCzechText) {
  EXPECT_EQ(cp1250::toUtf8("\xED"), "\xC3\xAD");  // í
  EXPECT_EQ(cp1250::toUtf8("\x80"), "\xE2\x82\xAC");  // €
  EXPECT_EQ(cp1250::toUtf8(cp1250::fromUtf8("Příliš žluťoučký kůň")), "Příliš žluťoučký kůň");
  EXPECT_EQ(cp1250::fromUtf8("Příliš").size(), 6u);
}

TEST(CodePage, DamagedOrForeignUtf8IsReplaced) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string ansi;
  } cases[] = {
      {"stray byte", "a\xFF" "b", "a b"},
      {"lone continuation", "a\x80", "a "},
      {"cut two-byte", "ab\xC3", "ab "},
      {"cut three-byte", "\xE2\x82" "x", " x"},
      {"overlong", "\xC0\xAF", "  "},
      {"surrogate", "\xED\xA0\x80", "   "},
      {"four-byte character", "<\xF0\x9F\x98\x80>", "< >"},
      {"cut four-byte", "\xF0\x9F\x98", " "},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "    "},
      {"missing from the code page", "\xE4\xB8\xAD", "?"},  // 中
  };
  for (const Case& c : cases) {
    bool lossless = true;
    EXPECT_EQ(cp1250::fromUtf8(c.utf8, &lossless), c.ansi) << c.name;
    EXPECT_FALSE(lossless) << c.name;
  }
}

TEST(CodePage, Utf8Validity) {
  for (const char* ok : {"", "abc", "\xC3\xAD", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(cp1250::isValidUtf8(ok)) << ok;
  for (const char* bad : {"\x80", "\xFF", "a\xC3", "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xF8\x88\x80\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(cp1250::isValidUtf8(bad)) << bad;
}

TEST(CodePage, LowerCasing) {
  EXPECT_EQ(cp1250::toUtf8(cp1250::lowered(cp1250::fromUtf8("ČESKÝ"))), "český");
  EXPECT_EQ(cp1250::toUtf8(cp1250::lowered(cp1250::fromUtf8("ŠŚŤŽŹŁĄŞŻĽ ŘŮĚ × ß 1Ab"))), "šśťžźłąşżľ řůě × ß 1ab");
  std::string text = cp1250::fromUtf8("Ďábel");
  cp1250::lowerInPlace(text);
  EXPECT_EQ(cp1250::toUtf8(text), "ďábel");

  // Every byte against Unicode's own lower-casing of its character.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    unsigned char expected = byte;
    const char32_t cp = cp1250::toUnicode(byte);
    if (!undefinedByte(b)) {
      unsigned char lowerByte;
      if (cp1250::fromUnicode(unicodeLower(cp), lowerByte))
        expected = lowerByte;
    }
    EXPECT_EQ(cp1250::lower(byte), expected) << std::hex << b;
  }
}

}  // namespace
