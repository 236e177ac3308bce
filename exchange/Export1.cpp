/*
 * Writes the records of a view, in its order, to three export formats: delimited text, a worksheet
 * built of binary cell records, and an HTML table. Each export opens a DirectWriter on the target,
 * walks the records through detail::Prochazka with the caller's progress, and closes the writer at
 * the end, so an error partway leaves what was written on disk. HtmlText and the HTML export share
 * one escaping routine that hands out runs of unchanged text between the escaped characters.
 */
#include "Export1.h"

#include <array>
#include <string>

#include "FileLayer.h"
#include "RecordStore.h"
#include "Spolecne.h"

namespace vymena {

namespace {

// Writes the low 16 bits of `value` as two bytes, low byte first; higher bits are dropped, so
// callers keep values within 0xFFFF. For example, 0x0204 gives the bytes 0x04 and 0x02.
void zapisSlovo(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

// --- delimited text -----------------------------------------------------------------

void ExportDoCSV(store::RecordStore& tabulka, bool hlavicka, bool oddelovacNaKonci, char oddelovac,
                 const std::filesystem::path& soubor, const Prubeh& prubeh) {
  files::DirectWriter out(soubor);
  detail::Prochazka prochazka(tabulka);
  const int pole = tabulka.fieldCount();
  // Takes a function from field index to text, so the header row of field names and each record
  // row share one writer of separators and the CR LF ending.
  auto radek = [&](auto hodnota) {
    for (int i = 0; i < pole; ++i) {
      if (i > 0) out.write(oddelovac);
      out.write(hodnota(i));
    }
    // With a trailing separator, fields "a" and "b" and ';' give "a;b;\r\n" instead of "a;b\r\n".
    if (oddelovacNaKonci) out.write(oddelovac);
    out.write(std::string_view("\r\n"));
  };
  if (hlavicka) radek([&](int i) -> std::string_view { return tabulka.fieldName(i); });
  prochazka.kazdy(prubeh, [&] { radek([&](int i) { return tabulka.text(i); }); });
  out.close();
}

// --- worksheet ------------------------------------------------------------------------

void ZapisBunkuXLS(files::DirectWriter& vystup, int sloupec, int radek, std::string_view text) {
  // Each cell is six little-endian words followed by the text's bytes: a type word, the length of
  // the rest (8 plus the text), the row, the column, a zero word and the text length.
  if (sloupec < 0 || sloupec > 0xFFFF || radek < 0 || radek > 0xFFFF)
    throw std::out_of_range("A worksheet cell lies outside 65536 rows and columns");
  // The length word holds 8 plus the size, so the text may take at most 0xFFFF - 8 = 65527 bytes;
  // a longer one throws before any byte of the cell is written.
  if (text.size() > 0xFFFF - 8) throw std::out_of_range("A worksheet cell holds at most 65527 bytes");
  std::string zaznam;
  zaznam.reserve(12);
  const auto delka = static_cast<unsigned>(text.size());
  zapisSlovo(zaznam, 0x0204);
  zapisSlovo(zaznam, 8 + delka);
  zapisSlovo(zaznam, static_cast<unsigned>(radek));
  zapisSlovo(zaznam, static_cast<unsigned>(sloupec));
  zapisSlovo(zaznam, 0);
  zapisSlovo(zaznam, delka);
  vystup.write(zaznam);
  vystup.write(text);
}

void ExportDoXLS(store::RecordStore& tabulka, bool hlavicka, const std::filesystem::path& soubor,
                 const Prubeh& prubeh) {
  // Counted in 64 bits, with the header as one more row, and checked before the file is created,
  // so a view too large for the limit leaves no file.
  const std::int64_t radku = std::int64_t{tabulka.recordCount()} + (hlavicka ? 1 : 0);
  if (radku > kMaxRadkuXLS)
    throw PrilisMnohoRadku("Sešit pojme nejvýše 65 536 řádků včetně záhlaví, export by jich potřeboval " +
                           std::to_string(radku) + ". Soubor nebyl vytvořen.");
  files::DirectWriter out(soubor);
  detail::Prochazka prochazka(tabulka);
  out.write(std::string_view("\x09\x08\x08\x00\x00\x00\x10\x00\x00\x00\x00\x00", 12));
  // The code page of the label texts (1250). Without it a reader takes its
  // own locale's code page and shows "Øeka" for "Řeka".
  out.write(std::string_view("\x42\x00\x02\x00\xE2\x04", 6));
  const int pole = tabulka.fieldCount();
  int radek = 0;
  if (hlavicka) {
    for (int i = 0; i < pole; ++i) ZapisBunkuXLS(out, i, radek, tabulka.fieldName(i));
    radek = 1;
  }
  prochazka.kazdy(prubeh, [&] {
    for (int i = 0; i < pole; ++i) ZapisBunkuXLS(out, i, radek, tabulka.text(i));
    ++radek;
  });
  out.write(std::string_view("\x0A\x00\x00\x00", 4));
  out.close();
}

// --- HTML -------------------------------------------------------------------------------

namespace {

// Hands `text` to `zapis` with "&", "<", ">" and '"' escaped, in runs: most
// values hold none of them.
template <class Zapis>
void EscapujHtml(std::string_view text, Zapis&& zapis) {
  static constexpr auto zvlastni = [] {
    std::array<bool, 256> t{};
    t['&'] = t['<'] = t['>'] = t['"'] = true;
    return t;
  }();
  // `od` marks the start of the run not yet handed out; each special character first hands out
  // that run and then its entity. For "a<b" the calls get "a", "&lt;" and "b"; the last call may
  // get an empty run.
  std::size_t od = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!zvlastni[static_cast<unsigned char>(c)]) continue;
    zapis(text.substr(od, i - od));
    switch (c) {
      case '&': zapis(std::string_view("&amp;")); break;
      case '<': zapis(std::string_view("&lt;")); break;
      case '>': zapis(std::string_view("&gt;")); break;
      default: zapis(std::string_view("&quot;")); break;
    }
    od = i + 1;
  }
  zapis(text.substr(od));
}

void zapisHtml(files::DirectWriter& out, std::string_view text) {
  EscapujHtml(text, [&](std::string_view kus) { out.write(kus); });
}

// Whether a browser would run the address as script when it is clicked.
// Every other address keeps its link.
bool SkriptovaAdresa(std::string_view adresa) {
  const std::string schema = detail::SchemaOdkazu(adresa);
  return schema == "javascript" || schema == "vbscript" || schema == "data";
}

}  // namespace

std::string HtmlText(std::string_view text) {
  std::string out;
  // Sized for the common case of text that needs no escaping; each entity grows the string beyond
  // this.
  out.reserve(text.size());
  EscapujHtml(text, [&](std::string_view kus) { out += kus; });
  return out;
}

void ExportDoHTML(store::RecordStore& tabulka, std::string_view titulek, std::string_view adresaAutora,
                  const std::filesystem::path& soubor, const Prubeh& prubeh) {
  // Looked up before the file is touched: a table without these fields
  // leaves no file behind.
  const int nazev = tabulka.fieldByName("nazev");
  const int http = tabulka.fieldByName("http");
  const int kod = tabulka.fieldByName("kod");
  const int popis = tabulka.fieldByName("popis");

  files::DirectWriter out(soubor);
  detail::Prochazka prochazka(tabulka);
  auto radek = [&](std::string_view text) {
    out.write(text);
    out.write(std::string_view("\r\n"));
  };
  auto bunka = [&](std::string_view text) {
    out.write(std::string_view("    <td>"));
    if (text.empty())
      out.write(std::string_view("&nbsp;"));
    else
      zapisHtml(out, text);
    radek("</td>");
  };

  radek("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  radek("<html>");
  radek("<head>");
  radek("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">");
  out.write(std::string_view("<meta name=\"GENERATOR\" content=\""));
  zapisHtml(out, titulek);
  out.write(std::string_view(", "));
  zapisHtml(out, adresaAutora);
  radek("\">");
  // The page's text is written as Windows-1250 bytes, which matches the charset the meta line
  // above declares.
  radek("<title>Export datab\xE1zov\xE9 tabulky</title>");
  radek("</head>");
  radek("<body>");
  radek("<table>");
  radek("  <tr>");
  radek("    <td>N\xE1zev</td>");
  radek("    <td>Http</td>");
  // The literal is split so the hex escape ends before "d", which is itself a hex digit and would
  // otherwise be read as part of the escape.
  radek("    <td>K\xF3" "d</td>");
  radek("    <td>Popis</td>");
  radek("  </tr>");
  prochazka.kazdy(prubeh, [&] {
    radek("  <tr>");
    bunka(tabulka.text(nazev));
    const std::string_view adresa = tabulka.text(http);
    if (adresa.empty() || SkriptovaAdresa(adresa)) {
      // A script address is shown as text: a click in the page must not run it.
      bunka(adresa);
    } else {
      // The address is escaped in both the href and the link text, so a quotation mark in it
      // cannot close the attribute.
      out.write(std::string_view("    <td><a href=\""));
      zapisHtml(out, adresa);
      out.write(std::string_view("\">"));
      zapisHtml(out, adresa);
      radek("</a></td>");
    }
    bunka(tabulka.text(kod));
    bunka(tabulka.text(popis));
    radek("  </tr>");
  });
  radek("</table>");
  radek("</body>");
  radek("</html>");
  out.close();
}

}  // namespace vymena
