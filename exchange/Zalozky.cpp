#include "Zalozky.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CodePage.h"
#include "FileLayer.h"
#include "LongWork.h"
#include "RecordStore.h"
#include "Spolecne.h"
#include "TextZvenku.h"

namespace vymena {

namespace {

// --- entities -------------------------------------------------------------------

// The named entities of U+00A0 to U+00FF, in order.
constexpr std::array<std::string_view, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

struct Entita {
  std::string_view jmeno;
  char32_t znak;
};

// Other named entities a bookmark title is likely to hold: the markup's
// own, typographic punctuation and the letters of Czech and its
// neighbours.
constexpr Entita kEntity[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},  {"scaron", 0x161},  {"Yuml", 0x178},
    {"fnof", 0x192},    {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"bull", 0x2022},   {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},
    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},   {"trade", 0x2122},  {"Ccaron", 0x10C},
    {"ccaron", 0x10D},  {"Dcaron", 0x10E},  {"dcaron", 0x10F},  {"Ecaron", 0x11A},  {"ecaron", 0x11B},
    {"Lacute", 0x139},  {"lacute", 0x13A},  {"Lcaron", 0x13D},  {"lcaron", 0x13E},  {"Ncaron", 0x147},
    {"ncaron", 0x148},  {"Odblac", 0x150},  {"odblac", 0x151},  {"Racute", 0x154},  {"racute", 0x155},
    {"Rcaron", 0x158},  {"rcaron", 0x159},  {"Tcaron", 0x164},  {"tcaron", 0x165},  {"Uring", 0x16E},
    {"uring", 0x16F},   {"Udblac", 0x170},  {"udblac", 0x171},  {"Zcaron", 0x17D},  {"zcaron", 0x17E},
    {"Aogon", 0x104},   {"aogon", 0x105},   {"Eogon", 0x118},   {"eogon", 0x119},   {"Lstrok", 0x141},
    {"lstrok", 0x142},  {"Sacute", 0x15A},  {"sacute", 0x15B},  {"Zacute", 0x179},  {"zacute", 0x17A},
    {"Zdot", 0x17B},    {"zdot", 0x17C},    {"Nacute", 0x143},  {"nacute", 0x144},  {"Cacute", 0x106},
    {"cacute", 0x107},
};

// What a numeric reference to 80-9F stands for, as browsers read it:
// the characters of Windows-1252 (0 where it keeps the code point).
constexpr char32_t kC1[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                              0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The entity at the start of `text` (which begins with "&"): its character
// and length; nothing when it is none that is known, and the "&" stays.
std::optional<char32_t> Entity(std::string_view text, std::size_t& delka) {
  if (text.size() > 2 && text[1] == '#') {
    std::size_t i = 2;
    const bool hex = text[i] == 'x' || text[i] == 'X';
    if (hex) ++i;
    const std::size_t od = i;
    std::uint32_t hodnota = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int cislice;
      if (c >= '0' && c <= '9')
        cislice = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        cislice = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        cislice = c - 'A' + 10;
      else
        break;
      hodnota = std::min<std::uint32_t>(hodnota * (hex ? 16 : 10) + static_cast<std::uint32_t>(cislice), 0x110000);
    }
    if (i == od) return std::nullopt;
    if (i < text.size() && text[i] == ';') ++i;
    delka = i;
    if (hodnota == 0 || hodnota > 0x10FFFF || (hodnota >= 0xD800 && hodnota <= 0xDFFF)) return 0xFFFD;
    if (hodnota >= 0x80 && hodnota <= 0x9F && kC1[hodnota - 0x80]) return kC1[hodnota - 0x80];
    return hodnota;
  }
  const std::size_t strednik = text.find(';', 1);
  if (strednik == std::string_view::npos || strednik > 10) return std::nullopt;
  const std::string_view jmeno = text.substr(1, strednik - 1);
  delka = strednik + 1;
  for (std::size_t i = 0; i < kLatin1.size(); ++i)
    if (kLatin1[i] == jmeno) return static_cast<char32_t>(0xA0 + i);
  for (const Entita& e : kEntity)
    if (e.jmeno == jmeno) return e.znak;
  return std::nullopt;
}

bool mezera(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view Orizni(std::string_view s) {
  while (!s.empty() && mezera(s.front())) s.remove_prefix(1);
  while (!s.empty() && mezera(s.back())) s.remove_suffix(1);
  return s;
}

bool StejneAscii(std::string_view a, std::string_view b) { return cp1250::equalsAsciiNoCase(a, b); }

// Whether an address is a browser's own query or a script: not a page to
// keep in the register.
bool Preskocit(std::string_view adresa) {
  const std::string schema = detail::SchemaOdkazu(adresa);
  return schema == "place" || schema == "javascript";
}

// --- the reader ----------------------------------------------------------------------

struct Znacka {
  std::string_view jmeno;  // without the "/" of an end tag
  bool konec = false;
  std::string_view atributy;
};

class CteniZalozek {
 public:
  explicit CteniZalozek(std::string_view bajty) : b_(bajty) {
    if (b_.substr(0, 3) == "\xEF\xBB\xBF") {
      b_.remove_prefix(3);
      utf8_ = true;
    } else {
      utf8_ = cp1250::isValidUtf8(b_);
    }
  }

  PrecteneZalozky Cti() {
    std::size_t p = 0;
    while (p < b_.size()) {
      if (b_[p] != '<') {
        const std::size_t q = std::min(b_.find('<', p), b_.size());
        if (zachyt_ != Zachyt::Nic) zachyceno_.append(b_.data() + p, q - p);
        p = q;
        continue;
      }
      if (b_.compare(p, 4, "<!--") == 0) {
        const std::size_t q = b_.find("-->", p + 4);
        p = q == std::string_view::npos ? b_.size() : q + 3;
        continue;
      }
      const Znacka z = CtiZnacku(p);
      if (!z.jmeno.empty()) Znacku(z);
    }
    Dokonci();
    vysledek_.nahrazeno = prevod_.Nahrazeno();
    return std::move(vysledek_);
  }

 private:
  enum class Zachyt { Nic, Nazev, Slozka, Popis };

  // Reads the tag at `p` (a "<") and moves `p` past it. A "<" that starts
  // no tag is text.
  Znacka CtiZnacku(std::size_t& p) {
    Znacka z;
    std::size_t i = p + 1;
    if (i < b_.size() && b_[i] == '/') {
      z.konec = true;
      ++i;
    }
    const std::size_t od = i;
    // A name begins with a letter (or "!" of a declaration): "<3" is text.
    const auto pismeno = [&](std::size_t k) { return std::isalpha(static_cast<unsigned char>(b_[k])) != 0; };
    if (i < b_.size() && (pismeno(i) || b_[i] == '!' || b_[i] == '?'))
      for (++i; i < b_.size() && (pismeno(i) || std::isdigit(static_cast<unsigned char>(b_[i]))); ++i) {
      }
    z.jmeno = b_.substr(od, i - od);
    if (z.jmeno.empty()) {
      if (zachyt_ != Zachyt::Nic) zachyceno_.push_back('<');
      p = p + 1;
      return {};
    }
    // To the ">" outside quotes.
    const std::size_t atributyOd = i;
    char uvozovka = 0;
    for (; i < b_.size(); ++i) {
      const char c = b_[i];
      if (uvozovka) {
        if (c == uvozovka) uvozovka = 0;
      } else if (c == '"' || c == '\'') {
        uvozovka = c;
      } else if (c == '>') {
        break;
      }
    }
    // A tag the file ends inside is no tag, as browsers read it.
    if (i >= b_.size()) {
      p = b_.size();
      return {};
    }
    z.atributy = b_.substr(atributyOd, i - atributyOd);
    p = i + 1;
    return z;
  }

  // The value of the attribute `jmeno` (letters in any case), undecoded.
  static std::optional<std::string_view> Atribut(std::string_view a, std::string_view jmeno) {
    std::size_t i = 0;
    while (i < a.size()) {
      while (i < a.size() && (mezera(a[i]) || a[i] == '/')) ++i;
      const std::size_t od = i;
      while (i < a.size() && !mezera(a[i]) && a[i] != '=' && a[i] != '/') ++i;
      const std::string_view nazev = a.substr(od, i - od);
      while (i < a.size() && mezera(a[i])) ++i;
      std::string_view hodnota;
      if (i < a.size() && a[i] == '=') {
        ++i;
        while (i < a.size() && mezera(a[i])) ++i;
        if (i < a.size() && (a[i] == '"' || a[i] == '\'')) {
          const char q = a[i++];
          const std::size_t konec = std::min(a.find(q, i), a.size());
          hodnota = a.substr(i, konec - i);
          i = konec + 1;
        } else {
          const std::size_t hOd = i;
          while (i < a.size() && !mezera(a[i])) ++i;
          hodnota = a.substr(hOd, i - hOd);
        }
      }
      if (!nazev.empty() && StejneAscii(nazev, jmeno)) return hodnota;
      if (nazev.empty()) ++i;
    }
    return std::nullopt;
  }

  // Raw text of the file as Windows-1250: entities decoded, characters the
  // code page lacks replaced.
  std::string Text(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    prevod_.KonecTextu();
    std::size_t od = 0;
    for (std::size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i)) {
      std::size_t delka = 0;
      const std::optional<char32_t> znak = Entity(raw.substr(i), delka);
      if (!znak) {
        ++i;
        continue;
      }
      Surove(raw.substr(od, i - od), out);
      prevod_.Pridej(*znak, out);
      i += delka;
      od = i;
    }
    Surove(raw.substr(od), out);
    return out;
  }

  void Surove(std::string_view kus, std::string& out) {
    if (utf8_) {
      prevod_.PridejUtf8(kus, out);
    } else {
      out += kus;
      prevod_.KonecTextu();
    }
  }

  void Znacku(const Znacka& z) {
    const std::string_view j = z.jmeno;
    if (zachyt_ == Zachyt::Nazev || zachyt_ == Zachyt::Slozka) {
      // Markup inside a title or a folder's name is not text; its end
      // tag, or a tag that begins something else, ends it.
      const bool konecNazvu = zachyt_ == Zachyt::Nazev && z.konec && StejneAscii(j, "A");
      const bool konecSlozky = zachyt_ == Zachyt::Slozka && z.konec && StejneAscii(j, "H3");
      if (!konecNazvu && !konecSlozky && !Blokova(j)) return;
    }
    Dokonci();
    if (z.konec) {
      if (StejneAscii(j, "DL") && !slozky_.empty()) slozky_.pop_back();
      return;
    }
    if (StejneAscii(j, "A")) {
      posledni_.reset();
      const std::optional<std::string_view> href = Atribut(z.atributy, "HREF");
      if (!href) return;
      adresa_ = Text(Orizni(*href));
      zachyt_ = Zachyt::Nazev;
    } else if (StejneAscii(j, "H3")) {
      posledni_.reset();
      zachyt_ = Zachyt::Slozka;
    } else if (StejneAscii(j, "DL")) {
      // A list under a heading is that folder; any other (the top one) is
      // the folder it is in.
      slozky_.push_back(cekajici_ ? *std::move(cekajici_) : Slozka());
      cekajici_.reset();
    } else if (StejneAscii(j, "DD")) {
      if (posledni_) zachyt_ = Zachyt::Popis;
    } else if (StejneAscii(j, "DT") || StejneAscii(j, "HR")) {
      posledni_.reset();
      cekajici_.reset();
    }
  }

  static bool Blokova(std::string_view j) {
    for (std::string_view b : {"DT", "DD", "DL", "HR", "H3", "A", "H1"})
      if (StejneAscii(j, b)) return true;
    return false;
  }

  std::string Slozka() const { return slozky_.empty() ? std::string() : slozky_.back(); }

  // Ends what was being read: the bookmark, the folder's name or the
  // description.
  void Dokonci() {
    const Zachyt byl = zachyt_;
    zachyt_ = Zachyt::Nic;
    std::string text = Text(Orizni(zachyceno_));
    zachyceno_.clear();
    switch (byl) {
      case Zachyt::Nic:
        break;
      case Zachyt::Nazev:
        if (Preskocit(adresa_)) break;
        vysledek_.zalozky.push_back({std::move(text), std::move(adresa_), Slozka(), {}});
        posledni_ = vysledek_.zalozky.size() - 1;
        break;
      case Zachyt::Slozka:
        cekajici_ = std::move(text);
        break;
      case Zachyt::Popis:
        vysledek_.zalozky[*posledni_].popis = std::move(text);
        posledni_.reset();
        break;
    }
  }

  std::string_view b_;
  bool utf8_ = false;
  TextZvenku prevod_;
  PrecteneZalozky vysledek_;
  Zachyt zachyt_ = Zachyt::Nic;
  std::string zachyceno_;  // raw text of what is being read
  std::string adresa_;     // of the bookmark whose title is being read
  std::vector<std::string> slozky_;
  std::optional<std::string> cekajici_;  // a folder's name waiting for its list
  std::optional<std::size_t> posledni_;  // the bookmark a <DD> describes
};

// --- the writer -------------------------------------------------------------------------

// Appends a text for the bookmark file: markup characters and line breaks
// as references (so that the file reads back to the same bytes), a space
// at either end as a reference (a reader trims the spaces of the markup),
// the rest in UTF-8.
void PridejText(std::string& radek, std::string_view text) {
  std::size_t od = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char* nahrada = nullptr;
    char cislo[8];
    switch (c) {
      case '&': nahrada = "&amp;"; break;
      case '<': nahrada = "&lt;"; break;
      case '>': nahrada = "&gt;"; break;
      case '"': nahrada = "&quot;"; break;
      case '\'': nahrada = "&#39;"; break;
      default:
        if (c < 0x20 || (c == ' ' && (i == 0 || i + 1 == text.size()))) {
          std::snprintf(cislo, sizeof cislo, "&#%u;", static_cast<unsigned>(c));
          nahrada = cislo;
        }
    }
    if (!nahrada) continue;
    cp1250::appendUtf8(radek, text.substr(od, i - od));
    radek += nahrada;
    od = i + 1;
  }
  cp1250::appendUtf8(radek, text.substr(od));
}

}  // namespace

PrecteneZalozky CtiZalozky(std::string_view bajty) { return CteniZalozek(bajty).Cti(); }

VysledekImportu ImportZalozek(store::RecordStore& tabulka, const std::filesystem::path& soubor) {
  detail::JenObycejnySoubor(soubor);
  const int pole[4] = {tabulka.fieldByName("nazev"), tabulka.fieldByName("http"), tabulka.fieldByName("kod"),
                       tabulka.fieldByName("popis")};
  store::FrozenNotifications zmrazeni(tabulka);
  store::RecordTable davka(tabulka.fieldDefs());
  VysledekImportu vysledek;
  store::runLong(tabulka.waiter(), [&](store::Progress&) {
    const PrecteneZalozky zalozky = CtiZalozky(files::readWholeFile(soubor));
    std::vector<store::Value> hodnoty(static_cast<std::size_t>(tabulka.fieldCount()));
    int def[4];
    for (int i = 0; i < 4; ++i) def[i] = tabulka.defIndex(pole[i]);
    for (const Zalozka& z : zalozky.zalozky) {
      const std::string* texty[4] = {&z.nazev, &z.adresa, &z.slozka, &z.popis};
      for (int i = 0; i < 4; ++i) hodnoty[def[i]] = tabulka.storedValue(def[i], *texty[i]);
      davka.append(hodnoty);
    }
    vysledek = {zalozky.zalozky.size(), zalozky.nahrazeno};
  });
  tabulka.appendRecords(std::move(davka));
  return vysledek;
}

void ExportZalozek(store::RecordStore& tabulka, const std::filesystem::path& soubor, const Prubeh& prubeh) {
  const int nazev = tabulka.fieldByName("nazev");
  const int http = tabulka.fieldByName("http");
  const int kod = tabulka.fieldByName("kod");
  const int popis = tabulka.fieldByName("popis");

  files::DirectWriter out(soubor);
  store::WalkAndReturn navrat(tabulka);
  // The places in the view of each code's records, the codes in the order
  // they first appear; records without a code go to the top level, after
  // the folders.
  std::vector<std::string> kody;
  std::vector<std::vector<int>> mista(1);  // [0]: no code
  {
    std::unordered_map<std::string, std::size_t> skupina;
    int misto = 1;
    for (tabulka.first(); !tabulka.eof(); tabulka.next(), ++misto) {
      const std::string_view k = tabulka.text(kod);
      std::size_t s = 0;
      if (!k.empty()) {
        const auto [it, nova] = skupina.try_emplace(std::string(k), kody.size() + 1);
        if (nova) {
          kody.emplace_back(k);
          mista.emplace_back();
        }
        s = it->second;
      }
      mista[s].push_back(misto);
    }
  }

  out.write(
      std::string_view("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                       "<TITLE>Z\xC3\xA1lo\xC5\xBEky</TITLE>\r\n"
                       "<H1>Z\xC3\xA1lo\xC5\xBEky</H1>\r\n"
                       "<DL><p>\r\n"));
  detail::Takt takt(prubeh, tabulka.recordCount());
  std::string radek;
  auto zaznamy = [&](const std::vector<int>& kde, std::string_view odsazeni) {
    for (const int misto : kde) {
      tabulka.setRecNo(misto);
      radek.assign(odsazeni);
      radek += "<DT><A HREF=\"";
      PridejText(radek, tabulka.text(http));
      radek += "\">";
      PridejText(radek, tabulka.text(nazev));
      radek += "</A>\r\n";
      const std::string_view p = tabulka.text(popis);
      if (!p.empty()) {
        radek += odsazeni;
        radek += "<DD>";
        PridejText(radek, p);
        radek += "\r\n";
      }
      out.write(radek);
      takt.zapsan();
    }
  };
  for (std::size_t i = 0; i < kody.size(); ++i) {
    radek = "    <DT><H3>";
    PridejText(radek, kody[i]);
    radek += "</H3>\r\n    <DL><p>\r\n";
    out.write(radek);
    zaznamy(mista[i + 1], "        ");
    out.write(std::string_view("    </DL><p>\r\n"));
  }
  zaznamy(mista[0], "    ");
  out.write(std::string_view("</DL><p>\r\n"));
  out.close();
}

}  // namespace vymena
