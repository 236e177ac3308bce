// Registers large enough for the store's fast paths (the work split over
// the cores, kept orders, the search that tests every record at once, the
// bulk store): each must give what the record-by-record way gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Collation.h"
#include "RecordStore.h"
#include "TextScan.h"

namespace {

using store::RecordStore;
using store::RecordTable;
using store::Value;

constexpr int kNazev = 0, kHttp = 1, kPopis = 3;

// Texts of a few syllables with Czech letters in both cases; now and then
// no value or an empty one.
class Texts {
 public:
  explicit Texts(unsigned seed) : rng_(seed) {}
  std::optional<std::string> next() {
    const unsigned k = rng_() % 50;
    if (k == 0) return std::nullopt;
    if (k == 1) return std::string();
    static const char* const kParts[] = {"ch", "Ch", "c", "h", "č", "Č", "a", "á", "A", "e", "é", "ě", "i",
                                         "z", "ž", "Ž", "r", "ř", "Ř", "s", "š", " ", "-", "1", "x", "Novák"};
    std::string t;
    for (unsigned i = 0, n = 1 + rng_() % 6; i < n; ++i) t += kParts[rng_() % std::size(kParts)];
    return cp1250::fromUtf8(t);
  }
  unsigned below(unsigned n) { return rng_() % n; }

 private:
  std::mt19937 rng_;
};

std::vector<std::optional<std::string>> randomRecord(Texts& t) { return {t.next(), t.next(), t.next(), t.next()}; }

void add(RecordTable& table, const std::vector<std::optional<std::string>>& r) {
  std::vector<Value> v;
  for (const auto& x : r) v.push_back(x ? Value(*x) : std::nullopt);
  table.append(v);
}

RecordTable randomTable(std::size_t n, unsigned seed) {
  Texts t(seed);
  RecordTable table(store::addressFieldDefs());
  for (std::size_t i = 0; i < n; ++i) add(table, randomRecord(t));
  return table;
}

// The rows of the view, every field's text and whether it has a value.
std::vector<std::string> rows(const RecordStore& s) {
  std::vector<std::string> out;
  for (int r = 0; r < s.displayRowCount(); ++r) {
    std::string row;
    for (int f = 0; f < s.fieldCount(); ++f) (row += s.displayText(r, f)) += '|';
    out.push_back(row);
  }
  return out;
}

// The order a sort by `def` must give: no value, then the empty text, then
// the texts by the collator, equal ones in natural order.
std::vector<store::RecId> expectedOrder(const RecordTable& table, int def, const store::Collator& c) {
  std::vector<store::RecId> ids;
  table.forEachLive([&](store::RecId id) { ids.push_back(id); });
  auto rank = [](const Value& v) { return !v ? 0 : v->empty() ? 1 : 2; };
  std::stable_sort(ids.begin(), ids.end(), [&](store::RecId a, store::RecId b) {
    const Value va = table.value(a, def), vb = table.value(b, def);
    if (rank(va) != rank(vb)) return rank(va) < rank(vb);
    return rank(va) == 2 && c.compare(*va, *vb) < 0;
  });
  return ids;
}

std::vector<std::string> rowsOf(const RecordTable& table, const std::vector<store::RecId>& ids) {
  std::vector<std::string> out;
  for (store::RecId id : ids) {
    std::string row;
    for (int f = 0; f < table.fieldCount(); ++f) (row += table.value(id, f).value_or("")) += '|';
    out.push_back(row);
  }
  return out;
}

class ManyRecords : public ::testing::Test {
 protected:
  void SetUp() override { s.setSortLocale("cs"); }
  RecordStore s;
  store::Collator cs{"cs"};
};

// Sorting by a field sorted before takes the order kept then; records
// changed, stored or deleted meanwhile must not be missed.
TEST_F(ManyRecords, ASortAgainAfterChangesUnderAnotherOrderIsRight) {
  s.open(randomTable(40000, 1));
  auto check = [&](const char* step) {
    EXPECT_EQ(rows(s), rowsOf(s.table(), expectedOrder(s.table(), s.defIndex(s.findField(s.indexFieldNames())),
                                                       cs)))
        << step;
  };
  s.setIndexFieldNames("Nazev");
  check("first sort");
  s.setIndexFieldNames("Http");
  check("by Http");
  s.setIndexFieldNames("Nazev");
  check("back to Nazev, nothing changed");
  s.setIndexFieldNames("Http");
  s.setRecNo(123);
  s.edit();
  s.setText("Nazev", cp1250::fromUtf8("Žížala"));
  s.post();
  s.setRecNo(7);
  s.deleteRecord();
  s.append();
  s.setText("Nazev", "Aaa");
  s.post();
  s.setIndexFieldNames("Nazev");
  check("Nazev after an edit, a delete and a new record under Http");
  s.setIndexFieldNames("");
  s.setIndexFieldNames("Nazev");
  check("Nazev after natural order");
}

// The old search stepped with next() and lower-cased every value; the
// store's search must stop at the same record, in any order and filter,
// and end at the same place when it finds nothing.
TEST_F(ManyRecords, FindNextStopsWhereAWalkWithNextWould) {
  RecordTable table = randomTable(20000, 2);
  // One hit far ahead of the start and one near the end.
  const std::string far = cp1250::fromUtf8("Hledaný ŘÁDEK");
  for (int i = 0; i < 3; ++i) add(table, {"x", "x", "x", "x"});
  s.open(std::move(table));
  s.setRecNo(15000);
  s.edit();
  s.setText("Popis", "u " + far + " konce");
  s.post();

  auto walk = [&](int pole, const std::string& needle, bool whole) {
    // The reference: next() and a lowered copy of every value.
    s.freezeNotifications();
    bool found = false;
    s.next();
    while (!s.eof()) {
      const std::string t = cp1250::lowered(s.text(pole));
      if (whole ? t == needle : t.find(needle) != std::string::npos) {
        found = true;
        break;
      }
      s.next();
    }
    s.releaseNotifications();
    return std::tuple(found, s.recNo(), s.eof(), s.bof());
  };
  struct Case {
    const char* sort;
    bool filter;
    int field;
    std::string needle;
    bool whole;
  };
  const std::string lowFar = cp1250::lowered(far);
  const Case cases[] = {
      {"", false, kPopis, lowFar, false},        {"Nazev", false, kPopis, lowFar, false},
      {"Popis", true, kPopis, lowFar, false},     {"", false, kPopis, "neni nikde", false},
      {"Http", true, kHttp, "neni nikde", false}, {"", false, kNazev, "x", true},
      {"Nazev", false, kNazev, cp1250::lowered(cp1250::fromUtf8("čA")), false},
      {"", false, kNazev, "", false},             {"Nazev", true, kNazev, "", true},
  };
  for (const Case& c : cases) {
    for (int start : {1, 2, 5000, -1}) {
      s.setFiltered(false);
      s.setIndexFieldNames(c.sort);
      if (c.filter) {
        s.setContainsFilter(kPopis, "e");
        s.setFiltered(true);
      }
      const int count = s.recordCount();
      const int at = start < 0 ? count : std::min(start, count);
      s.setRecNo(at);
      const auto expected = walk(c.field, c.needle, c.whole);
      s.setRecNo(at);
      const bool found = s.findNext(c.field, c.needle, c.whole);
      EXPECT_EQ(std::tuple(found, s.recNo(), s.eof(), s.bof()), expected)
          << "sort " << c.sort << ", filter " << c.filter << ", needle '" << c.needle << "', start " << at;
    }
  }
}

// A bulk store into a sorted, filtered view leaves the view, the current
// record and the change count as posting the records one by one does.
TEST_F(ManyRecords, AppendRecordsAgreesWithOnePostEach) {
  RecordStore one;
  one.setSortLocale("cs");
  for (RecordStore* st : {&s, &one}) {
    st->open(randomTable(5000, 3));
    st->setIndexFieldNames("Nazev");
    st->setContainsFilter(kPopis, "a");
    st->setFiltered(true);
    st->setRecNo(10);
  }
  Texts t(4);
  RecordTable batch(store::addressFieldDefs());
  for (int i = 0; i < 20000; ++i) {
    auto r = randomRecord(t);
    // The bulk store takes values in their stored form; posting cuts them.
    std::vector<Value> v;
    for (int f = 0; f < 4; ++f) v.push_back(r[f] ? Value(s.storedValue(f, *r[f])) : std::nullopt);
    batch.append(v);
    one.append();
    for (int f = 0; f < 4; ++f)
      if (r[f]) one.setText(f, *r[f]);
    one.post();
  }
  s.appendRecords(std::move(batch));
  EXPECT_EQ(rows(s), rows(one));
  EXPECT_EQ(s.recNo(), one.recNo());
  EXPECT_EQ(s.changeCount(), one.changeCount());
  s.setFiltered(false);
  one.setFiltered(false);
  EXPECT_EQ(rows(s), rows(one));
  // A filter that accepts none of them leaves the current record alone.
  for (RecordStore* st : {&s, &one}) {
    st->setContainsFilter(kNazev, "nikde nic");
    st->setFiltered(true);
  }
  RecordTable none(store::addressFieldDefs());
  add(none, {"jiny", "", "", ""});
  s.appendRecords(std::move(none));
  EXPECT_EQ(s.recordCount(), 0);
  EXPECT_EQ(s.recNo(), 0);
}

// The filter as a value scans on all cores; a predicate of the caller's
// tests record by record. Both must accept the same records.
TEST_F(ManyRecords, TheContainsFilterAcceptsWhatItsPredicateDoes) {
  s.open(randomTable(40000, 5));
  s.setIndexFieldNames("Nazev");
  for (const char* needle : {"ch", "č", "ža", " ", "novák", ""}) {
    const std::string n = cp1250::lowered(cp1250::fromUtf8(needle));
    s.setContainsFilter(kNazev, n);
    s.setFiltered(true);
    const auto byScan = rows(s);
    s.setFilterPredicate([&] { return cp1250::lowered(s.text(kNazev)).find(n) != std::string::npos; });
    s.setFiltered(true);
    EXPECT_EQ(byScan, rows(s)) << needle;
    s.setFiltered(false);
  }
}

// The scan compares sixteen places at a time; texts of every length around
// that, needles at every place, and letters of both cases must all give
// what lower-casing and a plain find give.
TEST(LoweredNeedle, AgreesWithLowerCasingAndFind) {
  std::mt19937 rng(6);
  const std::string alphabet = cp1250::fromUtf8("aAbBčČďĎžŽ xyz.-\x81\x98");
  for (int round = 0; round < 20000; ++round) {
    std::string text, needle;
    for (unsigned i = 0, n = rng() % 40; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    if (rng() % 2 && !text.empty()) {
      const std::size_t from = rng() % text.size();
      needle = text.substr(from, 1 + rng() % 4);
    } else {
      for (unsigned i = 0, n = rng() % 4; i < n; ++i) needle += alphabet[rng() % alphabet.size()];
    }
    const std::string low = cp1250::lowered(needle);
    const store::LoweredNeedle scan(low);
    EXPECT_EQ(scan.foundIn(text), cp1250::lowered(text).find(low) != std::string::npos)
        << cp1250::toUtf8(text) << " / " << cp1250::toUtf8(needle);
    EXPECT_EQ(scan.equals(text), cp1250::lowered(text) == low);
  }
}

}  // namespace
