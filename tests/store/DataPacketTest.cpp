// The data packet: the two XML forms byte for byte, round trips of all three
// forms, lenient reading of XML written by others, and damaged files.
#include "DataPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Crc32c.h"
#include "FileLayer.h"

namespace store {
namespace {

namespace fs = std::filesystem;

using Cell = std::optional<std::string>;  // nullopt: no value
using Rows = std::vector<std::vector<Cell>>;

// Source literals are UTF-8; the register holds Windows-1250.
std::string ansi(std::string_view utf8) { return cp1250::fromUtf8(utf8); }

// Reads the whole file as raw bytes; if it cannot be opened the failure is recorded but an empty
// string is still returned, so the test goes on and the comparison that follows shows the
// mismatch.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps the bytes exactly as given, with no line-end translation, which the
// byte-for-byte and damaged-file cases depend on.
void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ODK_FIXTURES is a directory path supplied at build time; the reference files under it are read
// as raw bytes.
std::string fixture(const char* name) { return readFile(fs::path(ODK_FIXTURES) / name); }

// Each Cell becomes a Value, and nullopt stays "no value". Rows are appended in the given order,
// so record ids follow the order of `rows`.
RecordTable tableOf(std::vector<FieldDef> defs, const Rows& rows) {
  RecordTable t(std::move(defs));
  for (const auto& row : rows) {
    std::vector<Value> values;
    for (const Cell& c : row) values.push_back(c ? Value(*c) : std::nullopt);
    t.append(values);
  }
  return t;
}

// Inverse of tableOf: only live records are visited, so removed ones are missing from the result.
// This lets tests compare whole tables as plain nested vectors.
Rows rowsOf(const RecordTable& t) {
  Rows rows;
  t.forEachLive([&](RecId id) {
    std::vector<Cell> row;
    for (const Value& v : t.values(id)) row.push_back(v ? Cell(std::string(*v)) : std::nullopt);
    rows.push_back(std::move(row));
  });
  return rows;
}

// The two records of the database file example.
Rows exampleRows() {
  // The values need every kind of escaping: & and quotes in the first row, a backslash in the
  // path, < > and ' in the second. The empty third value of the second row is an empty string, not
  // an absent value.
  return {{ansi("Ceník & akce"), "C:\\Dokumenty\\cenik.pdf", "PDF", "Ceny \"bez DPH\""},
          {ansi("Návod"), "navod.html", "", ansi("Kapitola <1> a 'příloha'")}};
}

// Compares name, type, width and required position by position; any other members of FieldDef are
// not compared.
bool sameDefs(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].width != b[i].width ||
        a[i].required != b[i].required)
      return false;
  return true;
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number and the test name in the directory name keep separate tests and parallel
    // runs from sharing files; TearDown removes the directory with everything in it.
    dir_ = fs::temp_directory_path() /
           ("odk-packet-" + std::to_string(std::random_device{}()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// --- writing -------------------------------------------------------------------

struct FormCase {
  PacketForm form;
  const char* fixture;
};
// Each XML form paired with the reference file it must reproduce exactly.
const FormCase kXmlForms[] = {{PacketForm::Xml, "example.xml"}, {PacketForm::XmlUtf8, "example-utf8.xml"}};

using DataPacketWrite = TempDir;

// Both the in-memory bytes and the saved file must equal the reference file exactly, so saving
// adds nothing of its own (no byte-order mark, no line-end translation); the same file name is
// written over for each form.
TEST_F(DataPacketWrite, ExampleComesOutByteForByteInBothXmlForms) {
  const RecordTable table = tableOf(addressFieldDefs(), exampleRows());
  for (const auto& c : kXmlForms) {
    SCOPED_TRACE(c.fixture);
    const std::string expected = fixture(c.fixture);
    EXPECT_EQ(packetBytes(table, c.form), expected);
    const fs::path file = dir_ / "export.dat";
    savePacket(table, file, c.form);
    EXPECT_EQ(readFile(file), expected);
  }
}

// Each character the writer escapes, to its exact text in both XML forms;
// a reader folds raw tabs and line breaks in an attribute into spaces, so
// they must go as references. Every other byte goes as it is, in the UTF-8
// form as its character.
TEST(DataPacketEscapes, EachEscapedCharacterByteForByteInBothXmlForms) {
  const struct {
    std::string value;
    const char* xml;
    const char* utf8;
  } cases[] = {
      {"<", "&lt;", "&lt;"},
      {">", "&gt;", "&gt;"},
      {"&", "&amp;", "&amp;"},
      {"'", "&apos;", "&apos;"},
      {"\"", "&quot;", "&quot;"},
      {"\r", "&#013;", "&#013;"},
      {"\n", "&#010;", "&#010;"},
      {"\t", "&#009;", "&#009;"},
      {"\\", "&#092;", "&#092;"},
      {"a\tb\r\nc", "a&#009;b&#013;&#010;c", "a&#009;b&#013;&#010;c"},
      {"\x01 ;=/?\x7F", "\x01 ;=/?\x7F", "\x01 ;=/?\x7F"},
      {"\xED\x8A\x80", "\xED\x8A\x80", "\xC3\xAD\xC5\xA0\xE2\x82\xAC"},  // í Š €
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    // Only the first field has a value and the rest are absent, so the row is written as a single
    // Nazev attribute followed directly by the closing of the row and of ROWDATA, which is what
    // lets the start and end markers below cut out just the escaped text.
    const RecordTable table = tableOf(addressFieldDefs(), {{c.value, std::nullopt, std::nullopt, std::nullopt}});
    // The two forms differ only for the last case: the Windows-1250 bytes for í Š € come out as
    // their UTF-8 characters, while every reference and plain byte is the same in both.
    for (const auto& [form, expected] : {std::pair{PacketForm::Xml, c.xml}, std::pair{PacketForm::XmlUtf8, c.utf8}}) {
      const std::string bytes = packetBytes(table, form);
      const std::string start = "<ROW Nazev=\"", end = "\"/></ROWDATA>";
      const std::size_t from = bytes.find(start) + start.size(), to = bytes.rfind(end);
      ASSERT_LT(from, bytes.size());
      EXPECT_EQ(bytes.substr(from, to - from), expected) << static_cast<int>(form);
    }
  }
}

// The expected text is the reference file up to and including "<ROWDATA>" followed directly by the
// closing tags, so an empty table writes an open and a close tag, not a self-closing ROWDATA, and
// its field metadata matches the example's.
TEST_F(DataPacketWrite, EmptyStoreIsTheExampleWithoutRows) {
  const RecordTable table(addressFieldDefs());
  for (const auto& c : kXmlForms) {
    SCOPED_TRACE(c.fixture);
    const std::string example = fixture(c.fixture);
    const std::string rowdata = "<ROWDATA>";
    const std::string expected =
        example.substr(0, example.find(rowdata) + rowdata.size()) + "</ROWDATA></DATAPACKET>";
    EXPECT_EQ(packetBytes(table, c.form), expected);
  }
}

// A register of many batches (made on several threads) comes out as its
// live rows one after another, as they come out a few at a time.
TEST_F(DataPacketWrite, LargeTableComesOutRowAfterRowInBothXmlForms) {
  const auto defs = addressFieldDefs();
  RecordTable table(defs);
  std::vector<RecId> live;
  // 70,000 rows. Every third row (i divisible by 3) has no Kod, the Http value contains & so it
  // must be escaped, and Popis runs from 0 to 199 bytes.
  for (int i = 0; i < 70'000; ++i) {
    const std::string name = ansi("Záznam ") + std::to_string(i);
    const std::string code = "K" + std::to_string(i % 5);
    const std::string http = "http://x.cz/?a=" + std::to_string(i) + "&b";
    const std::string popis(static_cast<std::size_t>(i % 200), 'p');
    const Value values[] = {name, http, i % 3 ? Value(code) : std::nullopt, popis};
    const RecId id = table.append(values);
    if (i % 7 == 3 || (i >= 16'000 && i < 17'000))
      table.remove(id);  // holes, one of them across a batch's edge
    else
      live.push_back(id);
  }
  for (const auto& c : kXmlForms) {
    SCOPED_TRACE(c.fixture);
    // head is where "</ROWDATA>" starts in an empty packet; everything before it is the header
    // shared by every packet with these fields.
    const std::string empty = packetBytes(RecordTable(defs), c.form);
    const std::size_t head = empty.find("</ROWDATA>");
    std::string expected = empty.substr(0, head);
    // A few thousand rows at a time: less than a batch, made on one thread.
    for (std::size_t from = 0; from < live.size(); from += 5000) {
      RecordTable some(defs);
      // Each piece of up to 5000 live rows is written as a table of its own. For example, a piece
      // written as empty.size()+R bytes has its rows at [head, head+R), since its header and
      // trailer match the empty packet's.
      for (std::size_t i = from; i < std::min(live.size(), from + 5000); ++i) some.append(table.values(live[i]));
      const std::string alone = packetBytes(some, c.form);
      expected += alone.substr(head, alone.size() - empty.size());
    }
    // The trailer is the empty packet's text from "</ROWDATA>" on.
    expected += empty.substr(head);
    EXPECT_EQ(packetBytes(table, c.form), expected);
    savePacket(table, dir_ / "large.dat", c.form);
    // Compared with == inside EXPECT_TRUE, so a failure does not print both multi-megabyte
    // strings.
    EXPECT_TRUE(readFile(dir_ / "large.dat") == expected);
  }
  // The parsed table holds only the live rows, numbered from 0 in order, so id i of `back` stands
  // for live[i]; every 997th row is checked.
  const RecordTable back = parsePacket(packetBytes(table, PacketForm::Binary));
  ASSERT_EQ(back.liveCount(), live.size());
  for (std::size_t i = 0; i < live.size(); i += 997) EXPECT_EQ(back.values(static_cast<RecId>(i)), table.values(live[i]));
}

// Default resolves to Xml only when the last extension is .xml in any letter case; a bare "xml",
// ".xml.bak" or a directory named .xml gives Binary. An explicit form is kept whatever the path.
TEST(DataPacketForm, DefaultIsXmlForTheXmlExtensionInAnyCaseElseBinary) {
  const struct {
    const char* path;
    PacketForm form;
    PacketForm expected;
  } cases[] = {
      {"Odkaznik.xml", PacketForm::Default, PacketForm::Xml},
      {"/data/ODKAZNIK.XML", PacketForm::Default, PacketForm::Xml},
      {"a.Xml", PacketForm::Default, PacketForm::Xml},
      {"Odkaznik.bak", PacketForm::Default, PacketForm::Binary},
      {"Odkaznik.xml.bak", PacketForm::Default, PacketForm::Binary},
      {"xml", PacketForm::Default, PacketForm::Binary},
      {"dir.xml/Odkaznik", PacketForm::Default, PacketForm::Binary},
      {"Odkaznik.bak", PacketForm::Xml, PacketForm::Xml},
      {"Odkaznik.xml", PacketForm::XmlUtf8, PacketForm::XmlUtf8},
      {"Odkaznik.xml", PacketForm::Binary, PacketForm::Binary},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveForm(c.path, c.form), c.expected) << c.path;
}

// --- round trips ---------------------------------------------------------------

TEST(DataPacketRoundTrip, EveryFormReadsBackWhatItWrites) {
  // Every byte in one value, in every form: the UTF-8 form carries the five
  // bytes the code page leaves undefined as the control characters of the
  // same number.
  std::string everyByte;
  // All 256 byte values, NUL included, in one string.
  for (int c = 0; c < 256; ++c) everyByte += char(c);
  // Width 300 is more than the 256 bytes, so the value is not cut; Kod's width of 1 still fits
  // "A".
  std::vector<FieldDef> odd = {{ansi("Název"), "string", 300, true}, {"Kod", "string", 1, false}};

  for (PacketForm form : {PacketForm::Xml, PacketForm::XmlUtf8, PacketForm::Binary}) {
    SCOPED_TRACE(static_cast<int>(form));
    const std::string& all = everyByte;
    Rows rows = exampleRows();
    // A row with every value absent and one with every value empty: each form must keep the two
    // apart.
    rows.push_back({std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    rows.push_back({"", "", "", ""});
    rows.push_back({"  lead", ansi("Žluťoučký kůň"), "\\\\", "tab\there\r\nline"});

    RecordTable address = tableOf(addressFieldDefs(), rows);
    // Appended after all rows and then removed, so it is the last record and the expected rows do
    // not change.
    const RecId removed = address.append(std::vector<Value>{"smazaný", std::nullopt, "X", "Y"});
    address.remove(removed);  // a hole in the natural order is not written
    struct Case {
      const char* name;
      RecordTable table;
      Rows rows;
    };
    // The address table is moved into the case, while its rows are copied to serve as the expected
    // result.
    Case tables[] = {
        {"address records", std::move(address), rows},
        {"no records", RecordTable(addressFieldDefs()), {}},
        {"required field, every byte", tableOf(odd, {{all, "A"}, {std::nullopt, ""}}), {{all, "A"}, {std::nullopt, ""}}},
        {"no fields", tableOf({}, {{}, {}}), {{}, {}}},
    };
    // parsePacket is given no form; it has to tell XML, UTF-8 XML and binary apart from the bytes
    // alone.
    for (const Case& t : tables) {
      SCOPED_TRACE(t.name);
      const RecordTable back = parsePacket(packetBytes(t.table, form));
      EXPECT_TRUE(sameDefs(back.defs(), t.table.defs()));
      EXPECT_EQ(rowsOf(back), t.rows);
    }
  }
}

using DataPacketFiles = TempDir;

// loadPacket finds the form from the content, not the extension, as "export.bin" and the .bak file
// show.
TEST_F(DataPacketFiles, SaveAndLoadInEveryForm) {
  const RecordTable table = tableOf(addressFieldDefs(), exampleRows());
  const struct {
    const char* file;
    PacketForm form;
    const char* starts;
  } cases[] = {
      {"Odkaznik.xml", PacketForm::Default, "<?xml version=\"1.0\" standalone"},
      {"Odkaznik.bak", PacketForm::Default, kBinarySignature},
      {"export.xml", PacketForm::XmlUtf8, "<?xml version=\"1.0\" encoding=\"UTF-8\""},
      {"export.bin", PacketForm::Binary, kBinarySignature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    savePacket(table, dir_ / c.file, c.form);
    // Only the first four bytes are compared, which is enough to tell an XML declaration from the
    // binary signature.
    EXPECT_TRUE(readFile(dir_ / c.file).starts_with(std::string_view(c.starts, 4)));
    EXPECT_EQ(rowsOf(loadPacket(dir_ / c.file)), exampleRows());
  }
}

// Files far larger than the piece the loader reads at a time, with one value
// larger than that piece, load exactly as the same bytes parse in memory.
TEST_F(DataPacketFiles, LargeFilesLoadLikeTheirBytes) {
  std::vector<FieldDef> defs = addressFieldDefs();
  // The extra field's width of 12,000,000 is far above the 6 MB value, so that value is not cut on
  // reading.
  defs.push_back({"Dlouhy", "string", 12'000'000, false});
  Rows rows;
  const std::string words[] = {ansi("Žluťoučký"), ansi("kůň"), "&", ansi("úpěl"), "<a href=\"x\">", ansi("ďábelské")};
  for (int i = 0; i < 20'000; ++i) {
    std::string text;
    // Row i holds 1 + i % 13 words starting at word i % 6; "&" and the markup word force escaping
    // in both XML forms.
    for (int k = 0; k < 1 + i % 13; ++k) text += words[(i + k) % 6] + ' ';
    rows.push_back({text.substr(0, 80), "C:\\" + std::to_string(i), std::to_string(i % 7), text, std::nullopt});
  }
  std::string huge;
  while (huge.size() < 6'000'000) huge += words[huge.size() % 6];
  rows[12'345][4] = huge;
  const RecordTable table = tableOf(defs, rows);

  for (PacketForm form : {PacketForm::Xml, PacketForm::XmlUtf8, PacketForm::Binary}) {
    SCOPED_TRACE(static_cast<int>(form));
    savePacket(table, dir_ / "big.dat", form);
    EXPECT_EQ(rowsOf(loadPacket(dir_ / "big.dat")), rows);
  }

  // Declared UTF-8 with one invalid byte near the end: all of it is read as
  // Windows-1250.
  std::string utf8 = packetBytes(table, PacketForm::XmlUtf8);
  // rfind finds the last row's Popis attribute, and +7 is the first byte of its value. 0xFF never
  // occurs in UTF-8, so the declared encoding is dropped for the whole file.
  utf8[utf8.rfind("Popis=\"") + 7] = '\xFF';
  writeFile(dir_ / "bad-utf8.xml", utf8);
  const Rows loaded = rowsOf(loadPacket(dir_ / "bad-utf8.xml"));
  // Read as Windows-1250, the first name keeps its UTF-8 bytes as separate characters (a two-byte
  // "Ž" becomes two), which makes it longer, and it is then cut to the first 80.
  EXPECT_EQ(loaded[0][0], cp1250::toUtf8(*rows[0][0]).substr(0, 80));
  // Reading from the file must fall back the same way as parsing the bytes in memory.
  EXPECT_EQ(loaded, rowsOf(parsePacket(utf8)));
}

// A large file is read by two threads, the second from the first "<ROW"
// after the middle. Wherever that "<ROW" stands and whatever is damaged, the
// file loads exactly as its bytes parse in memory (one reader), or fails
// with the same error.
TEST_F(DataPacketFiles, LargeFilesLoadAsOneReaderReadsThem) {
  Rows rows;
  for (int i = 0; i < 40'000; ++i)
    rows.push_back({ansi("Záznam ") + std::to_string(i), "http://x.cz/" + std::to_string(i), "K",
                    std::string(static_cast<std::size_t>(60 + i % 90), 'p')});
  const RecordTable table = tableOf(addressFieldDefs(), rows);
  const std::string xml = packetBytes(table, PacketForm::Xml);
  const std::string utf8 = packetBytes(table, PacketForm::XmlUtf8);
  // 5 << 20 is 5,242,880 bytes, so the file is large enough for a second reader.
  ASSERT_GT(xml.size(), std::size_t(5) << 20);
  // The first row at or after the midpoint, which is where the second reader starts.
  const std::size_t middle = xml.find("<ROW ", xml.size() / 2);
  // Bytes put in before the first row after the middle.
  const auto before = [&](const std::string& bytes, std::string_view what) {
    std::string b = bytes;
    // The text is inserted at the first row after the midpoint of the string actually given, so
    // the second reader meets it where it starts.
    return b.insert(b.find("<ROW ", b.size() / 2), what);
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain", xml},
      {"UTF-8", utf8},
      {"a comment holding rows across the middle",
       [&] {
         std::string b = xml;
         // The later insertion is made first, so the offset found for the earlier one is still
         // correct. The comment then spans the row before the middle row and the middle row
         // itself.
         b.insert(b.find("<ROW ", middle + 1), "-->");
         return b.insert(b.rfind("<ROW ", middle - 1), "<!--");
       }()},
      {"a row inside a value across the middle",
       [&] {
         std::string b = xml;
         const std::size_t row = b.rfind("<ROW ", middle - 1);
         // The 16 bytes are all of `<ROW Nazev="v"/>`, placed as the start of the Popis value of
         // the row before the middle. Whatever the single reader makes of it, rows or an error,
         // the file must give the same.
         return b.insert(b.find("Popis=\"", row) + 7, std::string("<ROW Nazev=\"v\"/>", 16));
       }()},
      {"CDATA across the middle",
       [&] {
         std::string b = xml;
         b.insert(b.find("<ROW ", middle + 1), "]]>");
         // As with the comment case, the later insertion is made first, and the CDATA section
         // spans the same two rows.
         return b.insert(b.rfind("<ROW ", middle - 1), "<![CDATA[");
       }()},
      {"an unknown element around the middle rows",
       [&] {
         std::string b = xml;
         b.insert(b.find("<ROW ", middle + 1), "</X>");
         // An unknown element wraps the row before the middle and the middle row.
         return b.insert(b.rfind("<ROW ", middle - 1), "<X>");
       }()},
      {"a row element not closed before the middle", before(xml, "<ROW Nazev=\"open\">")},
      {"a damaged row after the middle",
       [&] {
         std::string b = xml;
         // Turning "=" into a space breaks the attribute of a row at least 1000 bytes after the
         // middle.
         return b.replace(b.find("Http=", middle + 1000), 5, "Http ");
       }()},
      {"a damaged row before the middle",
       [&] {
         std::string b = xml;
         // The same damage to a row about a quarter of the way into the file, which is read by the
         // first reader.
         return b.replace(b.find("Http=", xml.size() / 4), 5, "Http ");
       }()},
      {"cut after the middle", xml.substr(0, middle + 100'000)},
      {"ending right after the middle row", xml.substr(0, xml.find("/>", middle) + 2) + "</ROWDATA></DATAPACKET>"},
      {"no end of the rows", xml.substr(0, xml.rfind("</ROWDATA>"))},
      {"rows after the root's end",
       [&] {
         std::string b = xml;
         const std::string end = "</ROWDATA></DATAPACKET>";
         // Drops the end tags; they are then put back a third of the way in, so later rows follow
         // the root's end and the file has no final end tag.
         b.erase(b.rfind(end));
         const std::size_t cut = b.find("<ROW ", b.size() / 3);
         return b.substr(0, cut) + end + b.substr(cut);
       }()},
      {"a ROWX element at the middle", before(xml, "<ROWX a=\"1\"/>")},
  };
  // For each case the result of parsing in memory, rows or an error, is what loading the file must
  // give.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir_ / "big.xml", c.bytes);
    std::string expectedError, error;
    Rows expected, loaded;
    try {
      expected = rowsOf(parsePacket(c.bytes));
    } catch (const StoreError& e) {
      // When parsing throws, `expected` stays empty and only the message is compared.
      expectedError = e.what();
    }
    try {
      loaded = rowsOf(loadPacket(dir_ / "big.xml"));
    } catch (const StoreError& e) {
      error = e.what();
    }
    // == inside EXPECT_TRUE avoids printing tens of thousands of rows; the counts are printed
    // instead.
    EXPECT_TRUE(loaded == expected) << loaded.size() << " rows, expected " << expected.size();
    if (expectedError.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_EQ(error, "Cannot load file \"" + files::utf8(dir_ / "big.xml") + "\". " + expectedError);
  }
}

// Default saves a .bak file as binary; after the rename to .xml it still loads because the form
// comes from the content, and saving again with Default follows the .xml name and writes XML.
TEST_F(DataPacketFiles, BackupRenamedToXmlLoadsAndIsSavedBackAsXml) {
  const Rows rows = {{ansi("Příliš žluťoučký kůň"), ansi("C:\\Dílo\\úpěl.pdf"), "Č", ansi("ďábelské ódy")}};
  savePacket(tableOf(addressFieldDefs(), rows), dir_ / "Odkaznik.bak", PacketForm::Default);
  fs::rename(dir_ / "Odkaznik.bak", dir_ / "Odkaznik.xml");

  const RecordTable restored = loadPacket(dir_ / "Odkaznik.xml");
  EXPECT_EQ(rowsOf(restored), rows);
  savePacket(restored, dir_ / "Odkaznik.xml", PacketForm::Default);
  EXPECT_EQ(readFile(dir_ / "Odkaznik.xml"), packetBytes(restored, PacketForm::Xml));
}

// --- lenient reading -------------------------------------------------------------

// A packet with the fields Nazev (80) and Kod (5) around `rows`.
std::string packet(std::string_view prolog, std::string_view rows) {
  // The prolog comes first, then fixed metadata, then `rows` inserted as raw text, so each case
  // controls the declaration and the row markup exactly.
  return std::string(prolog) +
         R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
         R"(<FIELD attrname="Nazev" fieldtype="string" WIDTH="80"/>)"
         R"(<FIELD attrname="Kod" fieldtype="string" WIDTH="5"/>)"
         R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)" +
         std::string(rows) + "</ROWDATA></DATAPACKET>";
}

// The two trailing spaces check that white space after the declaration is accepted. With no
// encoding declared, bytes are read as Windows-1250.
constexpr const char* kDecl = R"(<?xml version="1.0" standalone="yes"?>  )";
constexpr const char* kDeclUtf8 = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// A short name for an absent value in the expected rows.
constexpr std::nullopt_t none = std::nullopt;

TEST(DataPacketRead, LenientXml) {
  // The cases show worked results. &#352; and &#8364; become the code-page bytes 0x8A and 0x80,
  // while characters outside the code page become "?". Malformed UTF-8 and four-byte characters
  // become a space, and "áéíóúý" is cut to five characters because Kod's width counts code-page
  // bytes, not UTF-8 bytes.
  const struct {
    const char* name;
    std::string bytes;
    Rows expected;
  } cases[] = {
      {"plain", packet(kDecl, R"(<ROW Nazev="a" Kod="b"/><ROW Nazev="c" Kod="d"/>)"), {{"a", "b"}, {"c", "d"}}},
      {"no declaration", packet("", R"(<ROW Nazev="a"/>)"), {{"a", none}}},
      {"leading white space and control bytes", "\r\n \t\x01\x1F" + packet(kDecl, R"(<ROW Nazev="a"/>)"),
       {{"a", none}}},
      {"byte-order mark selects UTF-8", "\xEF\xBB\xBF" + packet(kDecl, R"(<ROW Nazev="Návod"/>)"),
       {{ansi("Návod"), none}}},
      {"mark, then white space", "\xEF\xBB\xBF\r\n" + packet("", R"(<ROW Nazev="Návod"/>)"),
       {{ansi("Návod"), none}}},
      {"declared UTF-8, valid", packet(kDeclUtf8, R"(<ROW Nazev="Žluťoučký kůň" Kod="ě"/>)"),
       {{ansi("Žluťoučký kůň"), ansi("ě")}}},
      {"declared utf-8 in lower case, single quotes",
       packet("<?xml version='1.0' encoding='utf-8'?>", R"(<ROW Nazev="Návod"/>)"), {{ansi("Návod"), none}}},
      {"declared UTF-8 with an invalid sequence: read as Windows-1250",
       packet(kDeclUtf8, "<ROW Nazev=\"N\xC3\xA1vod\" Kod=\"\xE1\"/>"), {{"N\xC3\xA1vod", "\xE1"}}},
      {"UTF-8 bytes without a declaration stay bytes", packet(kDecl, R"(<ROW Nazev="Návod"/>)"),
       {{"N\xC3\xA1vod", none}}},
      {"UTF-8: malformed, four-byte and missing characters",
       "\xEF\xBB\xBF" + packet("", "<ROW Nazev=\"\xC5\xBE" "a\xC3z|\xF0\x9F\x98\x80|\xC3\xB1|\xE2\x82\xAC\"/>"),
       {{ansi("ž") + "a z| |?|\x80", none}}},
      {"named and numeric references",
       packet(kDecl, R"(<ROW Nazev="&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;&#65;&#x42;&#X43;&#xed;&#0138;"/>)"),
       {{"<>&'\"\r\n\t\\ABC\xED\x8A", none}}},
      {"numeric references above a byte", packet(kDecl, R"(<ROW Nazev="&#352;&#8364;&#12354;&#99999999999;"/>)"),
       {{"\x8A\x80??", none}}},
      {"references in the UTF-8 form", packet(kDeclUtf8, R"(<ROW Nazev="č&amp;&#237;&#x20AC;&lt;ř"/>)"),
       {{ansi("č&í€<ř"), none}}},
      {"any other ampersand stays",
       packet(kDecl, R"(<ROW Nazev="a & b &nbsp; &#; &#12 &#x; &#1a; &LT; &amp &"/>)"),
       {{"a & b &nbsp; &#; &#12 &#x; &#1a; &LT; &amp &", none}}},
      {"a missing attribute is no value",
       packet(kDecl, R"(<ROW Nazev="x"/><ROW Kod=""/><ROW/>)"), {{"x", none}, {none, ""}, {none, none}}},
      {"unknown attributes, RowState and other letter case are ignored",
       packet(kDecl, R"(<ROW RowState="4" nazev="no" Extra="y" Kod="K"/>)"), {{none, "K"}}},
      {"other attribute order, quotes and spacing, a line per element",
       packet("<?xml version=\"1.0\"?>\r\n", "\r\n  <ROW Kod = 'k\"' \n Nazev=\"n'\" />\r\n  <ROW\tNazev='a'></ROW>\r\n"),
       {{"n'", "k\""}, {"a", none}}},
      {"values cut to the field width", packet(kDeclUtf8, R"(<ROW Kod="ABCDEFGH"/><ROW Kod="áéíóúý"/>)"),
       {{none, "ABCDE"}, {none, ansi("áéíóú")}}},
      {"comments, a document type and processing instructions",
       "<!DOCTYPE x [<!ELEMENT x ANY>]>" +
           packet("<!-- a -->", R"(<!-- <ROW Nazev="no"/> --><?pi x?><ROW Nazev="a"/>)"),
       {{"a", none}}},
      {"nested elements of a row are skipped", packet(kDecl, R"(<ROW Nazev="a"><ROW Nazev="b"/></ROW>)"),
       {{"a", none}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A StoreError is turned into a failure that shows its message, so the remaining cases still
    // run.
    try {
      EXPECT_EQ(rowsOf(parsePacket(c.bytes)), c.expected);
    } catch (const StoreError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Names and values given in UTF-8 are converted, "A&amp;B" is unescaped, and a WIDTH of 0 is
// accepted. The value "x" cut to width 0 becomes an empty string, not an absent value.
TEST(DataPacketRead, FieldDefinitionsComeFromTheFile) {
  const std::string bytes = std::string(kDeclUtf8) +
                            R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                            R"(<FIELD attrname="Název" fieldtype="string" required="true" WIDTH="12"/>)"
                            R"(<FIELD attrname="A&amp;B" fieldtype="string" WIDTH="0"/>)"
                            R"(</FIELDS><PARAMS CHANGE_LOG="1 0 4"/></METADATA><ROWDATA>)"
                            R"(<ROW Název="Ř" A&B="x"/></ROWDATA></DATAPACKET>)";
  const RecordTable t = parsePacket(bytes);
  EXPECT_TRUE(sameDefs(t.defs(), {{ansi("Název"), "string", 12, true}, {"A&B", "string", 0, false}}));
  EXPECT_EQ(rowsOf(t), (Rows{{ansi("Ř"), ""}}));
}

TEST(DataPacketRead, ARowWithoutKodKeepsItAbsentWhenSavedAgain) {
  std::string withoutKod = fixture("example.xml");
  // Removes the seven bytes ` Kod=""` of the second row.
  withoutKod.erase(withoutKod.find(R"( Kod="")"), 7);
  const RecordTable t = parsePacket(withoutKod);
  // Record 1, field 2 is the second row's Kod: it is absent rather than empty, and writing it out
  // again reproduces the changed bytes exactly.
  EXPECT_EQ(t.value(1, 2), std::nullopt);
  EXPECT_EQ(packetBytes(t, PacketForm::Xml), withoutKod);
}

// --- damaged files -----------------------------------------------------------------

// The binary form of the example, and the same with the trailer's checksum
// made to match again after a change.
std::string exampleBinary() { return packetBytes(tableOf(addressFieldDefs(), exampleRows()), PacketForm::Binary); }

// The checksum covers every byte except the last twelve and is stored in the last four, least
// significant byte first.
std::string resealed(std::string bin) {
  const std::uint32_t crc = crc32c(std::string_view(bin).substr(0, bin.size() - 4 - 8));
  for (int i = 0; i < 4; ++i) bin[bin.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
  return bin;
}

// Writes v at `at`, least significant byte first, and reseals, so only the field checks, not the
// checksum, can reject the change.
std::string with32(std::string bin, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bin[at + i] = char((v >> (8 * i)) & 0xFF);
  return resealed(std::move(bin));
}

TEST(DataPacketRead, DamagedFilesFailWithStoreError) {
  const std::string xml = fixture("example.xml");
  const std::string bin = exampleBinary();
  // firstValue is the offset of the four-byte length in front of the first value. Going by the
  // cases, the row count sits four bytes before it, the version at 4, the field count at 8 and the
  // first name's length at 12.
  const std::size_t firstValue = bin.find(ansi("Ceník")) - 4;  // its length
  const std::string meta = R"(<DATAPACKET><METADATA><FIELDS>)";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only white space", " \r\n\t"},
      {"a text file", "Nazev;Http;Kod;Popis\r\n"},
      {"another XML document", "<?xml version=\"1.0\"?><html><body/></html>"},
      {"a NUL byte before the markup", std::string("\0<DATAPACKET/>", 14)},
      {"XML cut in the rows", xml.substr(0, xml.find("<ROW ") + 40)},
      {"XML without the end of the root", xml.substr(0, xml.size() - 13)},
      {"an end tag that closes nothing", packet(kDecl, "</ROW>")},
      {"an unquoted attribute value", packet(kDecl, "<ROW Nazev=a/>")},
      {"rows before the field definitions", "<DATAPACKET><ROWDATA/><METADATA/></DATAPACKET>"},
      {"no field definitions", "<DATAPACKET/>"},
      {"a field that is not text", meta + R"(<FIELD attrname="N" fieldtype="i4"/></FIELDS></METADATA></DATAPACKET>)"},
      {"a field without a width", meta + R"(<FIELD attrname="N" fieldtype="string"/></FIELDS></METADATA></DATAPACKET>)"},
      {"a field with a bad width",
       meta + R"(<FIELD attrname="N" fieldtype="string" WIDTH="8x"/></FIELDS></METADATA></DATAPACKET>)"},
      {"a field without a name", meta + R"(<FIELD fieldtype="string" WIDTH="8"/></FIELDS></METADATA></DATAPACKET>)"},
      {"binary with a flipped byte", [&] { std::string b = bin; b[b.size() / 2] ^= 0x20; return b; }()},
      {"binary truncated", bin.substr(0, bin.size() - 1)},
      {"binary signature alone", bin.substr(0, 4)},
      {"binary with bytes appended", bin + "x"},
      {"binary of an unknown version", with32(bin, 4, 2)},
      {"binary value length past the end", with32(bin, firstValue, 0x7FFFFFF0)},
      {"binary name length past the end", with32(bin, 12, 0xFFFFFF00)},
      {"binary field count past the end", with32(bin, 8, 0x10000000)},
      {"binary row count past the end", with32(bin, firstValue - 4, 0x40000000)},
      {"binary with one row too few", with32(bin, firstValue - 4, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parsePacket(c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const StoreError& e) {
      // The message must be a real description of more than 20 characters, not empty or a bare
      // code.
      EXPECT_GT(std::string_view(e.what()).size(), 20u) << e.what();
    }
  }
}

TEST(DataPacketRead, EveryCutAndEveryFlippedByteIsDetected) {
  const std::string bin = exampleBinary();
  // Every proper prefix of both forms, including zero bytes, must be rejected.
  for (const std::string& whole : {fixture("example.xml"), bin}) {
    for (std::size_t n = 0; n < whole.size(); ++n)
      EXPECT_THROW(parsePacket(whole.substr(0, n)), StoreError) << "cut to " << n;
  }
  for (std::size_t i = 0; i < bin.size(); ++i) {
    std::string b = bin;
    // Each byte of the binary form is inverted in turn, and every one of these changes must be
    // caught.
    b[i] = char(~b[i]);
    EXPECT_THROW(parsePacket(b), StoreError) << "byte " << i;
  }
}

TEST(DataPacketRead, ChecksumIsCrc32cWithAndWithoutTheProcessorInstruction) {
  // 0xE3069283 is the standard CRC-32C check value for "123456789", and the empty input gives 0.
  EXPECT_EQ(crc32c("123456789"), 0xE3069283u);
  EXPECT_EQ(crc32cPortable("123456789"), 0xE3069283u);
  EXPECT_EQ(crc32c(""), 0u);
  std::string bytes;
  // Start offsets 0 to 8 and lengths in steps of 7 give the instruction path unaligned starts and
  // odd tails.
  for (int i = 0; i < 300; ++i) bytes += char(i * 37 + 11);
  for (std::size_t from = 0; from < 9; ++from)
    for (std::size_t n = 0; from + n <= bytes.size(); n += 7) {
      const std::string_view part = std::string_view(bytes).substr(from, n);
      const std::uint32_t whole = crc32cPortable(part);
      EXPECT_EQ(crc32c(part), whole);
      // The second argument continues a checksum, so checking the tail seeded with the head's
      // checksum must equal checking the whole.
      EXPECT_EQ(crc32c(part.substr(n / 3), crc32c(part.substr(0, n / 3))), whole);
      // Combine joins two separate checksums given the second part's length.
      EXPECT_EQ(crc32cCombine(crc32c(part.substr(0, n / 3)), crc32c(part.substr(n / 3)), n - n / 3), whole);
    }
  // Combining with an empty second part leaves the first checksum unchanged.
  EXPECT_EQ(crc32cCombine(0x12345678u, 0, 0), 0x12345678u);
  const std::string large(3'000'000, 'x');
  EXPECT_EQ(crc32cCombine(crc32c(bytes), crc32c(large), large.size()), crc32c(bytes + large));
}

TEST_F(DataPacketFiles, LoadErrorsNameTheFile) {
  // The í in the name checks that the error message carries the path in UTF-8.
  const fs::path bad = dir_ / fs::path(u8"Odkazník.xml");
  writeFile(bad, "<html/>");
  const std::u8string u8 = bad.u8string();
  // The UTF-8 path copied byte for byte into std::string so it can be searched for in the message.
  const std::string name(u8.begin(), u8.end());
  try {
    loadPacket(bad);
    ADD_FAILURE() << "no error";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
  // A missing file fails with files::FileError rather than StoreError.
  EXPECT_THROW(loadPacket(dir_ / "missing.xml"), files::FileError);
}

// --- reading ahead ---------------------------------------------------------------

using PacketPreloadTest = TempDir;

// The table read ahead is handed over only while the file is the one read;
// otherwise nothing, and the caller reads the file itself.
TEST_F(PacketPreloadTest, HandsOverOnlyTheFileAsItIsNow) {
  // Each case runs the same sequence: set up the file, read it ahead, wait, change it, then take.
  // take must hand over the table at most once.
  const fs::path file = dir_ / "Odkaznik.xml";
  const RecordTable example = tableOf(addressFieldDefs(), exampleRows());
  const RecordTable other = tableOf(addressFieldDefs(), {{"Jiný", "", "", ""}});
  struct Case {
    const char* name;
    std::function<void()> before;  // the file before it is read ahead
    std::function<void()> after;   // and between that and the hand-over
    bool handed;
  };
  const auto same = [] {};
  const Case cases[] = {
      {"unchanged", [&] { savePacket(example, file, PacketForm::Xml); }, same, true},
      {"saved again since", [&] { savePacket(example, file, PacketForm::Xml); },
       [&] { savePacket(other, file, PacketForm::Xml); }, false},
      {"renamed over by a file of the same size and time",
       [&] {
         savePacket(example, file, PacketForm::Xml);
         fs::copy_file(file, dir_ / "copy.xml", fs::copy_options::overwrite_existing);
         // The copy has the same bytes, size and write time, so renaming it over the file later
         // can only be noticed by its identity.
         fs::last_write_time(dir_ / "copy.xml", fs::last_write_time(file));
       },
       [&] { fs::rename(dir_ / "copy.xml", file); }, false},
      {"written over in place, same size",
       [&] { savePacket(example, file, PacketForm::Xml); },
       [&] {
         const auto when = fs::last_write_time(file);
         std::string bytes = readFile(file);
         bytes[bytes.find("PDF")] = 'X';
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
         out.close();
         // Same size and a write time one second later, with one byte changed in place.
         fs::last_write_time(file, when + std::chrono::seconds(1));
       },
       false},
      {"removed since", [&] { savePacket(example, file, PacketForm::Xml); }, [&] { fs::remove(file); }, false},
      {"damaged", [&] { writeFile(file, "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIE"); }, same, false},
      {"missing", [&] { fs::remove(file); }, same, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    PacketPreload preload(file);
    preload.wait();
    c.after();
    // An empty result means the caller reads the file itself; for "damaged" that later read is
    // where the error appears.
    const std::optional<RecordTable> table = preload.take(file);
    EXPECT_EQ(table.has_value(), c.handed);
    if (table) {
      EXPECT_EQ(rowsOf(*table), exampleRows());
    }
    EXPECT_FALSE(preload.take(file)) << "handed over twice";
    // Removing a copy that is not there is not an error, so each case starts without one.
    fs::remove(dir_ / "copy.xml");
  }
}

// Another name of the same file hands the table over; another file does not.
TEST_F(PacketPreloadTest, TheFileCountsNotItsName) {
  const fs::path file = dir_ / "Odkaznik.xml";
  savePacket(tableOf(addressFieldDefs(), exampleRows()), file, PacketForm::Xml);
  fs::create_hard_link(file, dir_ / "odkaz.xml");
  std::vector<fs::path> names = {dir_ / "odkaz.xml"};
  std::error_code noLinks;  // Windows gives symbolic links to administrators only
  // The overload with an error code does not throw; without symbolic links, only the hard link is
  // checked.
  fs::create_symlink(file, dir_ / "symbolicky.xml", noLinks);
  if (!noLinks) names.push_back(dir_ / "symbolicky.xml");
  fs::copy_file(file, dir_ / "kopie.xml");
  for (const fs::path& name : names) {
    // A new preload for each name, because a table is handed over only once.
    PacketPreload preload(file);
    EXPECT_TRUE(preload.take(name)) << name;
  }
  {
    PacketPreload preload(file);
    // The copy has the same content but is a different file, so nothing is handed over.
    EXPECT_FALSE(preload.take(dir_ / "kopie.xml"));
  }
  {
    PacketPreload preload(file);  // never taken: ends with its reading
  }
}

}  // namespace
}  // namespace store
