/*
 * Writes a RecordTable as an XML data packet, in Windows-1250 or in UTF-8. writeXml puts out the
 * declaration, then DATAPACKET and METADATA with one FIELD per field definition, then one ROW
 * element per live record, handed to out.putRecords in batches of RecIds. Each ROW carries an
 * attribute only for the fields that have a value. Definition texts and values go through
 * putEscaped, which maps every byte through one of two 256-entry tables, each built once on first
 * use.
 */
#include "PacketXmlWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "CodePage.h"
#include "PacketOutput.h"

namespace store::packet {

namespace {

// What each byte of a value becomes in the file: itself, its reference, or
// (in the UTF-8 form) its UTF-8 sequence. Eight bytes per entry so that the
// writer copies a fixed eight and advances by `len`.
struct Esc {
  // Only the first `len` bytes count; the rest of the eight are written too but then overwritten
  // by the next entry.
  char text[7];
  unsigned char len;
};
static_assert(sizeof(Esc) == 8);

using EscTable = std::array<Esc, 256>;

EscTable makeEscTable(bool utf8) {
  EscTable t{};
  for (int c = 0; c < 256; ++c) {
    std::string s;
    switch (c) {
      case '<': s = "&lt;"; break;
      case '>': s = "&gt;"; break;
      case '&': s = "&amp;"; break;
      case '\'': s = "&apos;"; break;
      case '"': s = "&quot;"; break;
      // Written as three-digit numeric references; the reader's decodeReferences turns a code
      // below 256, such as "&#010;", back into that byte.
      case '\r': s = "&#013;"; break;
      case '\n': s = "&#010;"; break;
      case '\t': s = "&#009;"; break;
      case '\\': s = "&#092;"; break;
      default:
        if (utf8 && c >= 0x80)
          s = cp1250::toUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
        else
          s.assign(1, char(c));
    }
    if (s.size() > sizeof t[c].text) s = "?";  // cannot happen: at most 3 UTF-8 bytes
    std::memcpy(t[c].text, s.data(), s.size());
    t[c].len = static_cast<unsigned char>(s.size());
  }
  return t;
}

const EscTable& escTable(bool utf8) {
  static const EscTable ansi = makeEscTable(false);
  static const EscTable utf = makeEscTable(true);
  return utf8 ? utf : ansi;
}

template <class O>
void putEscaped(O& out, const EscTable& esc, std::string_view v) {
  // Slices keep each room() request at 4096 * 8 = 32768 bytes, however long the value.
  constexpr std::size_t kSlice = 4096;
  while (!v.empty()) {
    const std::size_t n = std::min(v.size(), kSlice);
    // Room for eight bytes per input byte: each entry is copied whole. For "<a", the entry for '<'
    // writes 8 bytes and advances 4, and the one for 'a' then overwrites from there.
    char* w = out.room(n * sizeof(Esc));
    for (std::size_t i = 0; i < n; ++i) {
      const Esc& e = esc[static_cast<unsigned char>(v[i])];
      std::memcpy(w, &e, sizeof e);
      w += e.len;
    }
    out.advance(w);
    v.remove_prefix(n);
  }
}

void putNumber(Out& out, std::uint64_t n) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, n);
  out.put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

}  // namespace

void writeXml(const RecordTable& table, Out& out, bool utf8) {
  const EscTable& esc = escTable(utf8);
  out.put(utf8 ? R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
               : R"(<?xml version="1.0" standalone="yes"?>)");
  out.put(R"(  <DATAPACKET Version="2.0"><METADATA><FIELDS>)");
  const auto& defs = table.defs();
  // " Nazev=\"" per field, in the file's encoding.
  std::vector<std::string> attrStart;
  for (const FieldDef& d : defs) {
    out.put(R"(<FIELD attrname=")");
    putEscaped(out, esc, d.name);
    out.put(R"(" fieldtype=")");
    putEscaped(out, esc, d.type);
    out.put('"');
    if (d.required) out.put(R"( required="true")");
    out.put(R"( WIDTH=")");
    // A negative width is written as 0.
    putNumber(out, static_cast<std::uint64_t>(std::max(d.width, 0)));
    out.put(R"("/>)");
    // Built once per field, so each row only copies its prefix.
    attrStart.push_back(" " + (utf8 ? cp1250::toUtf8(d.name) : d.name) + "=\"");
  }
  out.put("</FIELDS><PARAMS/></METADATA><ROWDATA>");
  const int fields = table.fieldCount();
  out.putRecords(table, [&](Batch& batch, RecId from, RecId to) {
    for (RecId id = from; id < to; ++id) {
      // Removed records leave gaps among the RecIds below idLimit; they are skipped.
      if (!table.alive(id)) continue;
      batch.put("<ROW");
      for (int f = 0; f < fields; ++f) {
        const Value v = table.value(id, f);
        if (!v) continue;  // no value: no attribute
        batch.put(attrStart[f]);
        putEscaped(batch, esc, *v);
        batch.put('"');
      }
      batch.put("/>");
    }
  });
  out.put("</ROWDATA></DATAPACKET>");
}

}  // namespace store::packet
