// Packets built to hurt the reader: each opens correctly or fails with a
// clear StoreError, never anything worse.
#include <gtest/gtest.h>

#include <string>

#include "DataPacket.h"

namespace {

// Packet prefix with two string fields, Nazev of width 80 and Kod of width 20. It stops just
// inside ROWDATA, so each test appends its ROW elements and closes with kTail.
const std::string kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"Nazev\" fieldtype=\"string\" WIDTH=\"80\"/>"
    "<FIELD attrname=\"Kod\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>";
const std::string kTail = "</ROWDATA></DATAPACKET>";

std::string text(const store::RecordTable& t, store::RecId id, int f) {
  const store::Value v = t.value(id, f);
  return v ? std::string(*v) : std::string("<none>");
}

// What a table holds, on one line: its fields with their widths, then each
// row's values, "-" where there are no fields, e.g. "Nazev 80, Kod 20 | a, <none>".
std::string contents(const store::RecordTable& t) {
  std::string out;
  for (const store::FieldDef& d : t.defs()) out += (out.empty() ? "" : ", ") + d.name + " " + std::to_string(d.width);
  if (out.empty()) out = "-";
  t.forEachLive([&](store::RecId id) {
    out += " | ";
    for (int f = 0; f < t.fieldCount(); ++f) out += (f ? ", " : "") + text(t, id, f);
    // A row of a table without fields still shows "-", so "- | -" reads as no definitions and one
    // live record.
    if (t.fieldCount() == 0) out += "-";
  });
  return out;
}

TEST(HostileInput, HugeValueIsCutToItsWidth) {
  // 10u << 20 is 10,485,760 bytes of 'x', far past Nazev's width of 80. Only the first 80 may be
  // kept, and Kod after it must still be read.
  const std::string packet = kHead + "<ROW Nazev=\"" + std::string(10u << 20, 'x') + "\" Kod=\"A\"/>" + kTail;
  const store::RecordTable t = store::parsePacket(packet);
  ASSERT_EQ(t.liveCount(), 1u);
  EXPECT_EQ(text(t, 0, 0), std::string(80, 'x'));
  EXPECT_EQ(text(t, 0, 1), "A");
}

TEST(HostileInput, TenThousandAttributesInOneRow) {
  std::string row = "<ROW";
  // Ten thousand attributes that name no field come first, and the known ones follow in the
  // reverse of their definition order, so values have to be matched by name and not by position.
  for (int i = 0; i < 10000; ++i) row += " X" + std::to_string(i) + "=\"v\"";
  row += " Kod=\"K\" Nazev=\"N\"/>";
  const store::RecordTable t = store::parsePacket(kHead + row + kTail);
  ASSERT_EQ(t.liveCount(), 1u);
  EXPECT_EQ(text(t, 0, 0), "N");
  EXPECT_EQ(text(t, 0, 1), "K");
}

TEST(HostileInput, UnknownElementsAndAttributesAreIgnored) {
  // RowState and Jine name no field, and NECO is not a ROW, so all three are skipped. The second
  // ROW lacks Nazev, so its field 0 has no value.
  const std::string packet = kHead + "<ROW Nazev=\"a\" RowState=\"4\" Jine=\"x\"/><NECO a=\"b\"/><ROW Kod=\"k\"/>" + kTail;
  const store::RecordTable t = store::parsePacket(packet);
  ASSERT_EQ(t.liveCount(), 2u);
  EXPECT_EQ(text(t, 0, 0), "a");
  EXPECT_EQ(text(t, 0, 1), "<none>");
  EXPECT_EQ(text(t, 1, 0), "<none>");
  EXPECT_EQ(text(t, 1, 1), "k");
}

TEST(HostileInput, DefinitionsThatDisagreeWithTheRows) {
  struct Case {
    const char* name;
    std::string packet;
    const char* read;  // what the table holds; nullptr: refused
  };
  // A nullptr in read means parsePacket must throw StoreError. In the last case both definitions
  // share one name, and the row's value goes only to the first, cut to width 5: "abcdefghijk"
  // becomes "abcde".
  const Case cases[] = {
      {"rows name fields nobody defined", kHead + "<ROW Http=\"x\" Popis=\"y\"/>" + kTail,
       "Nazev 80, Kod 20 | <none>, <none>"},
      {"no field definitions at all",
       "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS></FIELDS><PARAMS/></METADATA>"
       "<ROWDATA><ROW Nazev=\"a\"/></ROWDATA></DATAPACKET>",
       "- | -"},
      {"width missing",
       "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Nazev\" "
       "fieldtype=\"string\"/></FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>",
       nullptr},
      {"width absurd",
       "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Nazev\" "
       "fieldtype=\"string\" WIDTH=\"99999999999999999999\"/></FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA>"
       "</DATAPACKET>",
       nullptr},
      {"a field defined twice",
       "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
       "<FIELD attrname=\"Nazev\" fieldtype=\"string\" WIDTH=\"5\"/><FIELD attrname=\"Nazev\" fieldtype=\"string\" "
       "WIDTH=\"9\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Nazev=\"abcdefghijk\"/></ROWDATA></DATAPACKET>",
       "Nazev 5, Nazev 9 | abcde, <none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const store::RecordTable t = store::parsePacket(c.packet);
      // A packet that should have been refused but opened ends the whole test here, and the
      // message shows what it read.
      ASSERT_NE(c.read, nullptr) << contents(t);
      EXPECT_EQ(contents(t), c.read);
      // Whatever opened is written and read back the same.
      for (auto form : {store::PacketForm::Xml, store::PacketForm::Binary}) {
        const std::string bytes = store::packetBytes(t, form);
        // Writing the table, parsing those bytes and writing again must give the same bytes in
        // both forms.
        EXPECT_EQ(store::packetBytes(store::parsePacket(bytes), form), bytes);
      }
    } catch (const store::StoreError& e) {
      EXPECT_EQ(c.read, nullptr) << e.what();
      // The message must be longer than ten characters, so a refusal explains itself.
      EXPECT_GT(std::string(e.what()).size(), 10u);
    }
  }
}

TEST(HostileInput, BinaryLengthsPointingPastTheEnd) {
  store::RecordTable t(store::addressFieldDefs());
  // Covers a value, no value, the empty text and a one-letter value in one record.
  const store::Value v[] = {std::string_view("abc"), std::nullopt, std::string_view(""), std::string_view("d")};
  t.append(v);
  const std::string good = store::packetBytes(t, store::PacketForm::Binary);
  // Every 32-bit little-endian word of the packet made huge in turn.
  for (std::size_t at = 4; at + 4 <= good.size(); ++at) {
    std::string bad = good;
    bad[at] = bad[at + 1] = bad[at + 2] = '\xFF';
    bad[at + 3] = '\x7F';
    SCOPED_TRACE(at);
    EXPECT_THROW(store::parsePacket(bad), store::StoreError);
  }
}

}  // namespace
