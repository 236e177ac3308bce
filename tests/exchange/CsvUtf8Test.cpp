// The CSV that spreadsheets read: its rows, the export's bytes, the import
// by column names, and the way there and back through another reader.
#include "CsvUtf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FileLayer.h"
#include "RecordStore.h"
#include "Zaznamy.h"

namespace fs = std::filesystem;

namespace {

std::string cp(std::string_view utf8) { return cp1250::fromUtf8(utf8); }

using Radky = std::vector<std::vector<std::string>>;

class CsvTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("odk-csv-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void write(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

  // The records an import of `bajty` adds to an empty register.
  std::vector<Zaznam> importuj(std::string_view bajty, vymena::VysledekImportu* v = nullptr) {
    write(dir / "vstup.csv", bajty);
    store::RecordStore s;
    naplnRegistr(s, {});
    const vymena::VysledekImportu r = vymena::ImportZCSVUtf8(s, dir / "vstup.csv");
    if (v) *v = r;
    return zaznamy(s);
  }
};

TEST(RadkyCSV, QuotingAndLineBreaks) {
  const struct {
    std::string text;
    Radky radky;
  } pripady[] = {
      {"a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a,b\n\n\r\nc,d", {{"a", "b"}, {"c", "d"}}},  // empty lines are no rows
      {"\"a,b\",\"x\"\"y\",\"\"\r\n", {{"a,b", "x\"y", ""}}},
      {"\"řádek 1\r\nřádek 2\",z\r\n", {{"řádek 1\r\nřádek 2", "z"}}},
      {"a,,\r\n", {{"a", "", ""}}},
      {",\r\n", {{"", ""}}},
      {"a\"b,c\r\n", {{"a\"b", "c"}}},            // a quotation mark inside an unquoted value
      {"\"ab\"cd,e\r\n", {{"abcd", "e"}}},         // text after the closing mark
      {"\"a\"\"b\"x,e", {{"a\"bx", "e"}}},
      {"\"neukončená,\r\nhodnota", {{"neukončená,\r\nhodnota"}}},
      {"\"\"", {{""}}},
      {"a\rb", {{"a"}, {"b"}}},
  };
  for (const auto& p : pripady) EXPECT_EQ(vymena::RadkyCSV(p.text, ','), p.radky) << p.text;
  EXPECT_EQ(vymena::RadkyCSV("a;\"b;c\";d", ';'), (Radky{{"a", "b;c", "d"}}));
}

TEST(OddelovacCSV, TheFirstRowDecides) {
  EXPECT_EQ(vymena::OddelovacCSV("Nazev,Http,Kod,Popis\r\na;b;c;d;e\r\n"), ',');
  EXPECT_EQ(vymena::OddelovacCSV("\xEF\xBB\xBFNazev;Http;Kod,x;Popis"), ';');
  EXPECT_EQ(vymena::OddelovacCSV("\"a;b;c\",d"), ',');
  EXPECT_EQ(vymena::OddelovacCSV("Nazev"), ',');
}

TEST_F(CsvTest, ExportBytes) {
  store::RecordStore s;
  naplnRegistr(s, {{cp("Řeka"), "http://a.cz/?x=1,2", "K", cp("řekl \"ahoj\"")},
                   {"", "", "", cp("dva\r\nřádky")},
                   {"\x81", "", "", ""}});
  s.moveField(3, 0);  // a dragged column: the header follows the field list
  vymena::ExportDoCSVUtf8(s, dir / "v.csv");
  EXPECT_EQ(files::readWholeFile(dir / "v.csv"),
            "\xEF\xBB\xBFPopis,Nazev,Http,Kod\r\n"
            "\"\xC5\x99\x65kl \"\"ahoj\"\"\",\xC5\x98\x65ka,\"http://a.cz/?x=1,2\",K\r\n"
            "\"dva\r\n\xC5\x99\xC3\xA1\x64ky\",,,\r\n"
            ",\xC2\x81,,\r\n");
}

TEST_F(CsvTest, ImportByColumnNames) {
  // Columns in another order, one unknown, one missing, names in any case
  // and with spaces; semicolons; Windows-1250 bytes.
  EXPECT_EQ(importuj("POPIS ; nazev ;Jiné;HTTP\r\n" + cp("p1;Řeka;x;h1\r\np2;;x\r\n")),
            (std::vector<Zaznam>{{cp("Řeka"), "h1", "", "p1"}, {"", "", "", "p2"}}));
  // UTF-8 without a mark, a column named twice (the first one counts),
  // rows longer and shorter than the header, values cut to their fields.
  vymena::VysledekImportu v;
  EXPECT_EQ(importuj("Kod,Kod,Nazev\n" + std::string(30, 'k') + ",x,Ø ﬁ\n,,,,navic\n", &v),
            (std::vector<Zaznam>{{"O fi", "", std::string(20, 'k'), ""}, {"", "", "", ""}}));
  EXPECT_EQ(v.zaznamu, 2u);
  EXPECT_EQ(v.nahrazeno, 2u);
  // Names as a Czech table heads its columns.
  EXPECT_EQ(importuj(cp("Název;Adresa;KÓD;Http\r\nŘeka;x;WEB;h\r\n")),
            (std::vector<Zaznam>{{cp("Řeka"), "h", "WEB", ""}}));
  // A spreadsheet's line breaks in a cell are the register's CR LF.
  EXPECT_EQ(importuj("Popis,Nazev\n\"a\nb\rc\r\nd\",\"x\ny\"\n"),
            (std::vector<Zaznam>{{"x\r\ny", "", "", "a\r\nb\r\nc\r\nd"}}));
}

TEST_F(CsvTest, FileWithoutFieldNamesAddsNothing) {
  for (const char* bajty : {"a,b,c\r\n1,2,3\r\n", "", "\xEF\xBB\xBF"}) {
    write(dir / "vstup.csv", bajty);
    store::RecordStore s;
    naplnRegistr(s, {{"jediný", "", "", ""}});
    EXPECT_THROW(vymena::ImportZCSVUtf8(s, dir / "vstup.csv"), vymena::ChybaCSV) << bajty;
    EXPECT_EQ(s.recordCount(), 1);
  }
}

// Values that break a naive CSV: separators, quotation marks, line breaks,
// Czech letters, spaces at either end, the code page's undefined bytes.
const std::vector<Zaznam> kZradne = {
    {cp("Čárka, středník; \"uvozovky\""), "http://x.cz/?a=1&b=2", "K;1", cp("řádek 1\r\nřádek 2")},
    {" mezera na začátku", "", "", "\r\n"},
    {"", "", "", ""},
    {"\x81\x83\x88\x90\x98", "'apostrof'", "=1+1", cp("Žluťoučký kůň úpěl ďábelské ódy")},
    {"\"", "\"\"", ",", "\r\nx"},
};

TEST_F(CsvTest, ExportImportsBackUnchanged) {
  store::RecordStore s;
  naplnRegistr(s, kZradne);
  vymena::ExportDoCSVUtf8(s, dir / "v.csv");
  vymena::VysledekImportu v;
  EXPECT_EQ(importuj(files::readWholeFile(dir / "v.csv"), &v), kZradne);
  EXPECT_EQ(v.nahrazeno, 0u);
}

// Python's csv module reads the export and writes it back in its own way
// (semicolons, every value quoted, columns reversed, LF line ends): the
// import gives the same records.
TEST_F(CsvTest, AnotherReaderAgrees) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  store::RecordStore s;
  naplnRegistr(s, kZradne);
  vymena::ExportDoCSVUtf8(s, dir / "v.csv");
  write(dir / "prevod.py",
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "assert rows[0] == ['Nazev', 'Http', 'Kod', 'Popis'], rows[0]\n"
        "assert rows[1][0] == 'Čárka, středník; \"uvozovky\"', rows[1][0]\n"
        "assert rows[1][3] == 'řádek 1\\r\\nřádek 2', rows[1][3]\n"
        "assert rows[4][0] == '\\x81\\x83\\x88\\x90\\x98', rows[4][0]\n"
        "with open(sys.argv[2], 'w', newline='', encoding='utf-8') as f:\n"
        "    w = csv.writer(f, delimiter=';', quoting=csv.QUOTE_ALL, lineterminator='\\n')\n"
        "    for r in rows: w.writerow(list(reversed(r)))\n");
  const std::string prikaz = "python3 " + (dir / "prevod.py").string() + " " + (dir / "v.csv").string() + " " +
                             (dir / "py.csv").string();
  ASSERT_EQ(std::system(prikaz.c_str()), 0);
  EXPECT_EQ(importuj(files::readWholeFile(dir / "py.csv")), kZradne);
}

}  // namespace
