// The collator's sort keys against its comparison: for every locale the
// keys, compared byte by byte, must order texts exactly as compare() does,
// equal keys exactly for texts compare() calls equal, whether the keys
// come from the collator's table, from ICU or, on Windows, from the system.
// And the Czech order itself, the same table of texts on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "CodePage.h"
#include "Collation.h"

namespace {

// Whether the program runs under Wine, whose collation differs from
// Windows' in a few places the tests name (ntdll has an export of its own
// there).
bool underWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

using store::Collator;

std::string cp(const char* utf8) { return cp1250::fromUtf8(utf8); }

std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out.empty() ? "(empty)" : out;
}

std::string keyOf(const Collator& collator, const std::string& text) {
  std::string key;
  collator.appendSortKey(text, key);
  return key;
}

int sign(int v) { return (v > 0) - (v < 0); }

// Sorts the texts by their keys and checks each neighbour against
// compare(): less when the keys differ, equal when they are the same.
// Since compare() is an order, the neighbours stand for every pair.
void expectKeysOrderAsCompare(const Collator& collator, const std::vector<std::string>& texts) {
  std::vector<std::string> keys(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    keys[i] = keyOf(collator, texts[i]);
    ASSERT_EQ(keys[i].find('\0'), std::string::npos) << hex(texts[i]);
  }
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  int faults = 0;
  for (std::size_t i = 1; i < order.size() && faults < 10; ++i) {
    const std::string& a = texts[order[i - 1]];
    const std::string& b = texts[order[i]];
    const int expected = keys[order[i - 1]] == keys[order[i]] ? 0 : -1;
    const int got = sign(collator.compare(a, b));
    if (got != expected) ++faults;
    EXPECT_EQ(got, expected) << "keys order " << hex(a) << "before " << hex(b);
  }
}

// Texts of 1 to 12 bytes (an eighth of them up to 152), mostly what makes orders differ: the letters of
// "ch" and of the Hungarian "dzs", "gy", "ly", "ny", "sz", "ty", letters with diacritics, space, punctuation, digits, the bytes the
// code page leaves undefined and those the collation ignores; now and
// then any byte.
std::vector<std::string> randomTexts(std::size_t count, unsigned seed) {
  static const std::string kLikely = "aAbBcCcChHhHiIlLsSzZdDgGnNtTyY 0159.,-_/:'\"()&" +
                                     cp("áÁčČďěĚíňóřŘšŠťúůýžŽäÄôĺľßłŁ·ő") + "\x81\x83\x88\x90\x98\xAD\x85\x99" +
                                     std::string(1, '\0');
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Now and then a long one, past the 64 codes a level is read by.
    std::string text(random() % 8 == 0 ? 13 + random() % 140 : 1 + random() % 12, ' ');
    for (char& c : text)
      c = random() % 8 == 0 ? static_cast<char>(random() % 256) : kLikely[random() % kLikely.size()];
    texts.push_back(std::move(text));
  }
  return texts;
}

struct LocaleCase {
  const char* locale;
  bool table;  // keys from the table; otherwise ICU's for every text
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class CollatorKeys : public ::testing::TestWithParam<LocaleCase> {
 protected:
  const Collator collator{GetParam().locale};
};

TEST_P(CollatorKeys, ComeFromTheTableWhereItIsExact) {
#ifdef _WIN32
  EXPECT_FALSE(collator.tableKeys());  // the system makes every key
#else
  EXPECT_EQ(collator.tableKeys(), GetParam().table);
#endif
}

TEST_P(CollatorKeys, OrderEveryTextOfOneAndTwoBytesAsCompare) {
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  expectKeysOrderAsCompare(collator, texts);
}

TEST_P(CollatorKeys, OrderEveryShortTextOfTheLettersOfContractionsAsCompare) {
  // "ch", "dz", "dzs", "cs", "ccs", "zs", "l·" and their capitals, where
  // one contraction may take a letter another would.
  const std::string letters = "cChHdDzZsSyl\xB7" "a";
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (char c : letters) texts.push_back(texts[i] + c);
    from = to;
  }
  expectKeysOrderAsCompare(collator, texts);
}

TEST_P(CollatorKeys, OrderRandomTextsAsCompare) {
  std::vector<std::string> texts = randomTexts(20000, 1250);
  expectKeysOrderAsCompare(collator, texts);
  // And pairs that are not neighbours in that order.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    const std::string& a = texts[random() % texts.size()];
    const std::string& b = texts[random() % texts.size()];
    EXPECT_EQ(sign(keyOf(collator, a).compare(keyOf(collator, b))), sign(collator.compare(a, b)))
        << hex(a) << "/ " << hex(b);
  }
}

TEST_P(CollatorKeys, OrderLongTextsAsCompare) {
  // Long runs of plain lower-case letters with a capital, an accent or a
  // different letter in them or at their end: runs longer than one byte of
  // the key counts, and texts longer than the usual field.
  std::vector<std::string> texts;
  for (std::size_t run : {1, 2, 50, 100, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 127, 128, 129, 200,
                          230, 231, 232, 233, 234, 235, 236, 240, 255, 256, 300, 1000, 3000})
    for (const std::string& tail : {std::string(), std::string("A"), cp("á"), std::string("b"), cp("Á"),
                                    std::string("a"), std::string("aA"), cp("aá"), std::string("\x85")}) {
      texts.push_back(std::string(run, 'a') + tail);
      texts.push_back(tail + std::string(run, 'a'));
      texts.push_back(std::string(run, 'a') + tail + std::string(run / 2, 'a'));
    }
  // Equal letters, so the run before the capital or the accent decides.
  for (std::size_t length : {130, 250, 300})
    for (std::size_t at = 0; at < length; ++at)
      for (const std::string& odd : {std::string("A"), cp("á"), cp("Á")})
        texts.push_back(std::string(at, 'a') + odd + std::string(length - at - 1, 'a'));
  expectKeysOrderAsCompare(collator, texts);
}

TEST_P(CollatorKeys, GiveTextsThatCompareEqualTheSameKey) {
  // Different bytes, equal texts: the collation ignores controls, the
  // undefined bytes and the soft hyphen. Wine's ignores NUL and the soft
  // hyphen only: there its keys need only agree with its comparison.
  struct Case {
    std::string a, b;
    bool wineDiffers;
  };
  const Case cases[] = {
      {"ab", std::string("a\0b", 3), false},
      {"ab", "a\x81" "b", true},
      {"ab", "a\xAD" "b", false},
      {"chata", "ch\x98" "ata", true},
      {"ch", "\x90" "ch\x83", true},
      {cp("čáp"), cp("č") + "\x88" + cp("áp"), true},
      {"", "\x81\x83", true},
  };
  for (const auto& [a, b, wineDiffers] : cases) {
    if (wineDiffers && underWine()) {
      EXPECT_EQ(keyOf(collator, a) == keyOf(collator, b), collator.compare(a, b) == 0) << hex(a) << "/ " << hex(b);
      continue;
    }
    ASSERT_EQ(collator.compare(a, b), 0) << hex(a) << "/ " << hex(b);
    EXPECT_EQ(keyOf(collator, a), keyOf(collator, b)) << hex(a) << "/ " << hex(b);
  }
  // Random texts with ignored bytes slipped in.
  std::mt19937 random(11);
  const std::string ignored = std::string("\x81\x83\x88\x90\x98\xAD\x01\x1F\x7F") + std::string(1, '\0');
  for (const std::string& text : randomTexts(3000, 99)) {
    std::string padded = text;
    for (int k = 0, n = 1 + random() % 3; k < n; ++k)
      padded.insert(random() % (padded.size() + 1), 1, ignored[random() % ignored.size()]);
    if (collator.compare(text, padded) != 0) continue;  // the text itself may take the byte into a contraction
    EXPECT_EQ(keyOf(collator, text), keyOf(collator, padded)) << hex(text) << "/ " << hex(padded);
  }
}

TEST_P(CollatorKeys, AreTheSameBuiltOnSeveralThreadsAtOnce) {
  const std::vector<std::string> texts = randomTexts(4000, 3);
  std::vector<std::string> alone;
  for (const std::string& t : texts) alone.push_back(keyOf(collator, t));
  std::vector<std::vector<std::string>> keys(4, std::vector<std::string>(texts.size()));
  std::vector<std::vector<int>> comparisons(4, std::vector<int>(texts.size()));
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < keys.size(); ++k)
    threads.emplace_back([&, k] {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t at = (i + k * 997) % texts.size();  // each thread in another place
        collator.appendSortKey(texts[at], keys[k][at]);
        comparisons[k][at] = sign(collator.compare(texts[at], texts[(at + 1) % texts.size()]));
      }
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < keys.size(); ++k)
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(keys[k][i], alone[i]) << hex(texts[i]);
      ASSERT_EQ(comparisons[k][i], sign(collator.compare(texts[i], texts[(i + 1) % texts.size()])));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CollatorKeys,
                         ::testing::Values(LocaleCase{"cs", true}, LocaleCase{"en", true}, LocaleCase{"de", true},
                                           LocaleCase{"sk", true},
                                           // contractions of three and four letters
                                           LocaleCase{"hu", true},
                                           // backwards accents; upper case first
                                           LocaleCase{"fr_CA", false}, LocaleCase{"da", false}),
                         [](const auto& info) { return std::string(info.param.locale); });

#ifndef _WIN32  // ICU's keys against the table's; Windows has neither
TEST(CollatorKeys, OfTheTableAndOfIcuOrderAlike) {
  // The same collation both ways: a text list sorted by either kind of key
  // comes out in the same order.
  const Collator table("cs"), icu("cs", Collator::Keys::Icu);
  ASSERT_TRUE(table.tableKeys());
  ASSERT_FALSE(icu.tableKeys());
  std::vector<std::string> texts = randomTexts(5000, 5);
  for (const char* t : {"chata", "Chata", "CHATA", "cihla", "hrad", "čáp", "Čech", "řeka", "ŕ", "zámek", "žába"})
    texts.push_back(cp(t));
  auto sorted = [&](const Collator& c) {
    std::vector<std::pair<std::string, std::string>> byKey;
    for (const std::string& t : texts) byKey.emplace_back(keyOf(c, t), t);
    std::stable_sort(byKey.begin(), byKey.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [key, text] : byKey) out.push_back(text);
    return out;
  };
  EXPECT_EQ(sorted(table), sorted(icu));
}
#endif

// The Czech order, each text before the next: the letters č, ř, š, ž and
// ch in their own places (ch after h), accents second (á after a, but
// before b), then case (lower first), digits and the space before letters,
// the empty text first. Compared and by keys, every pair.
TEST(CzechOrder, TextsComeInTheTablesOrder) {
  const char* const table[] = {
      "",      "1",     "10",     "2",     "a b",    "ab",    "abc",   "Abc",  "ábc",  "Ábc",
      "cesta", "cihla", "cyklus", "čaj",   "Čech",   "ďábel", "dub",   "éra",  "erb",  "hrad",
      "HRAD",  "chata", "Chata",  "CHATA", "i",      "kahan", "kachna", "kůň", "kuna", "kúra",
      "kůra",  "rýže",  "řeka",   "svět",  "šelma",  "ZOO",   "zub",   "žába",
  };
  const Collator collator("cs");
  for (std::size_t i = 0; i < std::size(table); ++i)
    for (std::size_t j = i + 1; j < std::size(table); ++j) {
      const std::string a = cp(table[i]), b = cp(table[j]);
      EXPECT_LT(collator.compare(a, b), 0) << table[i] << " / " << table[j];
      EXPECT_GT(collator.compare(b, a), 0) << table[j] << " / " << table[i];
      EXPECT_LT(keyOf(collator, a), keyOf(collator, b)) << table[i] << " / " << table[j];
    }
}

}  // namespace
