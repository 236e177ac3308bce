// Browser bookmarks: text from outside into Windows-1250, the bookmark
// files browsers write, and the export that reads back to the same records.
#include "Zalozky.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FileLayer.h"
#include "RecordStore.h"
#include "TextZvenku.h"
#include "Zaznamy.h"

namespace fs = std::filesystem;

namespace vymena {
void PrintTo(const Zalozka& z, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(z.nazev) << ", " << ::testing::PrintToString(z.adresa) << ", "
      << ::testing::PrintToString(z.slozka) << ", " << ::testing::PrintToString(z.popis) << "}";
}
}  // namespace vymena

namespace {

std::string cp(std::string_view utf8) { return cp1250::fromUtf8(utf8); }

std::string fixture(const char* name) { return files::readWholeFile(fs::path(ODK_FIXTURES) / name); }

class ZalozkyTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("odk-zalozky-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void write(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

TEST(TextZvenku, NearestTextAndCount) {
  const struct {
    const char* utf8;
    const char* ansi;  // UTF-8 here, compared in Windows-1250
    std::size_t nahrazeno;
  } pripady[] = {
      {"Žluťoučký kůň úpěl ďábelské ódy", "Žluťoučký kůň úpěl ďábelské ódy", 0},
      {"„uvozovky“ – … € ™ ß", "„uvozovky“ – … € ™ ß", 0},
      {"c\xCC\x8C" "a\xCC\x81" "u\xCC\x8A", "čáů", 0},  // letters and combining marks
      {"Å ø Æ ñ ł ĳ", "A o AE n ł ij", 5},
      {"ﬁ Ｆ ẞ", "fi F ?", 3},
      {"a\xE2\x80\x8B" "b\xEF\xBB\xBF", "ab", 2},  // zero-width space, byte-order mark
      {"e\xCC\xA3", "e", 1},                      // a mark with no letter of the code page
      {"😀 中 Я", "? ? ?", 3},
      {"\xFF x \xC3", "? x ?", 2},  // malformed
      {"\xC2\x81\xC2\x98", "\x81\x98", 0},  // the code page's undefined bytes
      {"2\xE2\x80\x89" "000 \xE2\x88\x92" "5", "2 000 -5", 2},
  };
  for (const auto& p : pripady) {
    vymena::TextZvenku prevod;
    const std::string ocekavane = std::string(p.ansi).find('\x81') != std::string::npos ? p.ansi : cp(p.ansi);
    EXPECT_EQ(prevod.ZUtf8(p.utf8), ocekavane) << p.utf8;
    EXPECT_EQ(prevod.Nahrazeno(), p.nahrazeno) << p.utf8;
  }
}

TEST(CtiZalozky, FileAsOneBrowserWritesIt) {
  const vymena::PrecteneZalozky z = vymena::CtiZalozky(fixture("zalozky-firefox.html"));
  const std::vector<vymena::Zalozka> ocekavane = {
      {cp("Seznam & spol."), "https://www.seznam.cz/", "", cp("Vyhledávač <CZ>")},
      {"Ministerstvo vnitra", "https://www.mvcr.cz/", cp("Úřady"), ""},
      {cp("Daňový portál"), "https://adisspr.mfcr.cz/?a=1&b=2", cp("Daně"), cp("Přiznání \"online\" – rychle")},
      {cp("Statistický úřad"), "https://www.czso.cz/", cp("Úřady"), ""},
      {cp("Napište nám"), "mailto:info@example.cz", cp("Panel záložek"), ""},
      {cp("Ceník"), "file:///home/jana/Dokumenty/cen%C3%ADk.pdf", cp("Panel záložek"), ""},
      {cp("Straße ? Łódź"), "https://example.org/o", cp("Ostatní záložky"), ""},
  };
  EXPECT_EQ(z.zalozky, ocekavane);
  EXPECT_EQ(z.nahrazeno, 2u);  // ø and 😀
}

TEST(CtiZalozky, FileAsAnotherBrowserWritesIt) {
  const vymena::PrecteneZalozky z = vymena::CtiZalozky(fixture("zalozky-chrome.html"));
  ASSERT_EQ(z.zalozky.size(), 4u);
  EXPECT_EQ(z.zalozky[0], (vymena::Zalozka{cp("Příklad 'uvozovky' \"dvojité\""), "https://www.example.cz/",
                                           cp("Lišta záložek"), ""}));
  EXPECT_EQ(z.zalozky[1], (vymena::Zalozka{cp("iROZHLAS – zprávy"), "https://www.irozhlas.cz/zpravy-domov",
                                           cp("Zprávy"), ""}));
  EXPECT_EQ(z.zalozky[2].slozka, cp("Další záložky"));
  EXPECT_GT(z.zalozky[2].nazev.size(), 300u);  // cut by the store, not by the reader
  EXPECT_EQ(z.zalozky[3], (vymena::Zalozka{"", "https://www.example.com/bez-nazvu", cp("Další záložky"), ""}));
  EXPECT_EQ(z.nahrazeno, 0u);
}

// Thousands of bookmarks in folders nested three deep, as a browser writes
// a large collection: each lands in its innermost folder, in file order.
TEST(CtiZalozky, ThousandsInNestedFolders) {
  std::string f =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
      "charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
  std::vector<vymena::Zalozka> ocekavane;
  for (int a = 0; a < 10; ++a) {
    const std::string sa = "Slo\xC5\xBEka " + std::to_string(a);  // "Složka"
    f += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">" + sa + "</H3>\n    <DL><p>\n";
    for (int b = 0; b < 10; ++b) {
      const std::string sb = sa + "." + std::to_string(b);
      f += "        <DT><H3>" + sb + "</H3>\n        <DL><p>\n";
      for (int c = 0; c < 50; ++c) {
        const std::string n = std::to_string((a * 10 + b) * 50 + c);
        f += "            <DT><A HREF=\"https://example.cz/" + n + "?a=1&amp;b=2\" ADD_DATE=\"1700000002\" "
             "ICON=\"data:image/png;base64,AAAA\">Z&aacute;lo&#382;ka " + n + "</A>\n";
        ocekavane.push_back({cp("Záložka ") + n, "https://example.cz/" + n + "?a=1&b=2", cp1250::fromUtf8(sb), ""});
      }
      f += "        </DL><p>\n";
      // A bookmark after the nested folder is its parent's again.
      f += "        <DT><A HREF=\"https://example.cz/\">po " + sb + "</A>\n";
      ocekavane.push_back({"po " + cp1250::fromUtf8(sb), "https://example.cz/", cp1250::fromUtf8(sa), ""});
    }
    f += "    </DL><p>\n";
  }
  f += "</DL><p>\n";
  const vymena::PrecteneZalozky z = vymena::CtiZalozky(f);
  EXPECT_EQ(z.zalozky.size(), 5100u);
  EXPECT_TRUE(z.zalozky == ocekavane);
  EXPECT_EQ(z.nahrazeno, 0u);
}

TEST(CtiZalozky, LenientMarkupAndOtherEncodings) {
  const struct {
    std::string bajty;
    std::vector<vymena::Zalozka> zalozky;
  } pripady[] = {
      // Lower case, single and no quotes, no end tags, a comment with markup inside.
      {"<dl><dt><h3>Slo&#382;ka<dl><!-- <DT><A HREF=\"x\">ne</A> --><dt><a href='a?b=1'>A<b>tučně</b></a>"
       "<dd>  popis  <dt><a href=b>B</a></dl></dl>",
       {{cp("Atučně"), "a?b=1", cp("Složka"), "popis"}, {"B", "b", cp("Složka"), ""}}},
      // Windows-1250 bytes (not valid UTF-8) are taken as they are; references still decode.
      {"<DL><DT><H3>\xDA\xF8\x61\x64y</H3><DL><DT><A HREF=\"x\">\x8A\x6B\x6F\x6C\x61 &#269;</A></DL></DL>",
       {{"\x8A\x6B\x6F\x6C\x61 \xE8", "x", "\xDA\xF8\x61\x64y", ""}}},
      // A byte-order mark; script and query addresses as a browser reads
      // them (a line break inside the scheme dropped); unknown and numeric
      // references, Windows-1252 numbers.
      {"\xEF\xBB\xBF<DL><DT><A HREF=\" javascript:x\">s</A><DT><A HREF=\"PLACE:y\">p</A>"
       "<DT><A HREF=\"java&#10;script:z\">j</A><DT><A HREF=\"u\">&bogus; &amp &#150; &#x9F; &#0; &#xZ;</A></DL>",
       {{"&bogus; &amp \x96 Y ? &#xZ;", "u", "", ""}}},
      // A separator or a folder between ends what a description belongs to.
      {"<DL><DT><A HREF=\"a\">a</A><HR><DD>nikomu<DT><H3>F</H3><DD>složky<DL></DL></DL>", {{"a", "a", "", ""}}},
      // No HREF: no bookmark; an empty one is kept.
      {"<DL><DT><A NAME=\"x\">kotva</A><DT><A HREF=\"\">prázdná</A></DL>", {{cp("prázdná"), "", "", ""}}},
      {"", {}},
      {"<DL><DT><A HREF=\"neukončená", {}},
      {"<DL><DT><A HREF=\"a\">bez konce", {{"bez konce", "a", "", ""}}},
      {"<DL><DT><A HREF=\"a\">1 < 2 <3</A><DD>x <= y</DL>", {{"1 < 2 <3", "a", "", "x <= y"}}},
  };
  for (const auto& p : pripady) EXPECT_EQ(vymena::CtiZalozky(p.bajty).zalozky, p.zalozky) << p.bajty;
}

TEST_F(ZalozkyTest, ImportCutsToTheFieldsAndKeepsTheCurrentLast) {
  store::RecordStore s;
  naplnRegistr(s, {{cp("stávající"), "", "", ""}});
  write(dir / "z.html", fixture("zalozky-chrome.html"));
  const vymena::VysledekImportu v = vymena::ImportZalozek(s, dir / "z.html");
  EXPECT_EQ(v.zaznamu, 4u);
  EXPECT_EQ(v.nahrazeno, 0u);
  const std::vector<Zaznam> r = zaznamy(s);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0][0], cp("stávající"));
  EXPECT_EQ(r[3][0].size(), 80u);  // the long title, cut to Nazev's width
  EXPECT_EQ(r[3][0], cp("Velmi dlouhý název stránky Velmi dlouhý název stránky Velmi dlouhý název stránky"));
  EXPECT_EQ(s.recNo(), 5);
}

TEST_F(ZalozkyTest, ImportRefusesWhatIsNotAFile) {
  store::RecordStore s;
  naplnRegistr(s, {});
  EXPECT_THROW(vymena::ImportZalozek(s, dir), files::FileError);
  EXPECT_THROW(vymena::ImportZalozek(s, dir / "chybi.html"), files::FileError);
  EXPECT_EQ(s.recordCount(), 0);
}

// Values a bookmark file must carry through markup, references and UTF-8.
const std::vector<Zaznam> kZradne = {
    {"A&B <i>{x}\\ \"q\" 'a'", "http://x.cz/?a=1&b=2#\"<>", "K&1", cp("řádek 1\r\nřádek 2\ttab")},
    {"  mezery na začátku", "", "", ""},
    {"", "mailto:a@b.cz", "K&1", "popis bez názvu"},
    {"\x81\x83\x88\x90\x98 bajty", cp("file:///C:/dokumenty/ceník.pdf"), cp("Úřady"), "&amp; zůstává"},
    {cp("Žluťoučký kůň"), "https://kun.cz/", "", ""},
    {"javascript", "javascript:alert(1)", "", ""},  // skipped on the way back
};

TEST_F(ZalozkyTest, ExportReadsBackToTheSameRecords) {
  store::RecordStore s;
  naplnRegistr(s, kZradne);
  vymena::ExportZalozek(s, dir / "z.html");
  const std::string bajty = files::readWholeFile(dir / "z.html");
  EXPECT_EQ(bajty.substr(0, 37), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n");
  EXPECT_TRUE(cp1250::isValidUtf8(bajty));
  EXPECT_NE(bajty.find("<DT><A HREF=\"http://x.cz/?a=1&amp;b=2#&quot;&lt;&gt;\">A&amp;B &lt;i&gt;{x}\\ &quot;q&quot; "
                       "&#39;a&#39;</A>\r\n"),
            std::string::npos);
  EXPECT_NE(bajty.find("<DD>\xC5\x99\xC3\xA1\x64\x65k 1&#13;&#10;\xC5\x99\xC3\xA1\x64\x65k 2&#9;tab"), std::string::npos);

  store::RecordStore zpet;
  naplnRegistr(zpet, {});
  write(dir / "kopie.html", bajty);
  const vymena::VysledekImportu v = vymena::ImportZalozek(zpet, dir / "kopie.html");
  EXPECT_EQ(v.nahrazeno, 0u);
  // One folder per code in the order the codes come, the records without
  // a code after them; each in the view's order.
  const std::vector<Zaznam> ocekavane = {kZradne[0], kZradne[2], kZradne[3], kZradne[1], kZradne[4]};
  EXPECT_EQ(zaznamy(zpet), ocekavane);
}

TEST_F(ZalozkyTest, ExportWritesTheViewInItsOrder) {
  store::RecordStore s;
  std::vector<Zaznam> mnoho;
  for (int i = 0; i < 3000; ++i)
    mnoho.push_back({"Z " + std::to_string(i), "http://z.cz/" + std::to_string(i), "K" + std::to_string(i % 37),
                     i % 2 ? "" : "lichý"});
  naplnRegistr(s, mnoho);
  s.setIndexFieldNames("Http");
  s.setContainsFilter(0, "1");
  s.setFiltered(true);
  s.setRecNo(5);
  const std::vector<Zaznam> pohled = zaznamy(s);
  vymena::ExportZalozek(s, dir / "z.html");
  EXPECT_EQ(s.recNo(), 5);

  store::RecordStore zpet;
  naplnRegistr(zpet, {});
  EXPECT_EQ(vymena::ImportZalozek(zpet, dir / "z.html").zaznamu, pohled.size());
  // Grouped by code: within each code, the view's order.
  std::vector<Zaznam> ocekavane;
  std::vector<std::string> kody;
  for (const Zaznam& z : pohled)
    if (std::find(kody.begin(), kody.end(), z[2]) == kody.end()) kody.push_back(z[2]);
  for (const std::string& k : kody)
    for (const Zaznam& z : pohled)
      if (z[2] == k) ocekavane.push_back(z);
  EXPECT_EQ(zaznamy(zpet), ocekavane);
}

}  // namespace
