#include "CsvUtf8.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>

#include "CodePage.h"
#include "FileLayer.h"
#include "LongWork.h"
#include "NejblizsiZnaky.h"
#include "RecordStore.h"
#include "Spolecne.h"
#include "TextZvenku.h"

namespace vymena {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The value at `p` up to its separator or line break; `p` is left on that
// separator or line break (or the end). A quoted value with doubled
// quotation marks is unquoted into `misto`.
std::string_view Hodnota(std::string_view t, std::size_t& p, char oddelovac, std::string& misto) {
  if (p < t.size() && t[p] == '"') {
    std::size_t i = p + 1;
    std::size_t konec = t.find('"', i);
    // The common case: no doubled quotation mark inside.
    if (konec != std::string_view::npos && (konec + 1 >= t.size() || t[konec + 1] != '"')) {
      p = konec + 1;
      // Anything between the closing mark and the separator belongs to the value.
      const std::size_t dal = std::min(t.find_first_of(std::string{oddelovac, '\r', '\n'}, p), t.size());
      if (dal == p) return t.substr(i, konec - i);
      misto.assign(t.substr(i, konec - i));
      misto.append(t.substr(p, dal - p));
      p = dal;
      return misto;
    }
    misto.clear();
    for (;;) {
      if (konec == std::string_view::npos) {
        misto.append(t.substr(i));
        p = t.size();
        return misto;
      }
      misto.append(t.substr(i, konec - i));
      if (konec + 1 < t.size() && t[konec + 1] == '"') {
        misto.push_back('"');
        i = konec + 2;
        konec = t.find('"', i);
        continue;
      }
      p = konec + 1;
      const std::size_t dal = std::min(t.find_first_of(std::string{oddelovac, '\r', '\n'}, p), t.size());
      misto.append(t.substr(p, dal - p));
      p = dal;
      return misto;
    }
  }
  const std::size_t od = p;
  while (p < t.size() && t[p] != oddelovac && t[p] != '\r' && t[p] != '\n') ++p;
  return t.substr(od, p - od);
}

// Appends the CSV value of a Windows-1250 text, in UTF-8: quoted when it
// holds a comma, a quotation mark or a line break.
void PridejHodnotu(std::string& radek, std::string_view text) {
  static constexpr auto zvlastni = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\r'] = t['\n'] = true;
    return t;
  }();
  if (std::none_of(text.begin(), text.end(), [](char c) { return zvlastni[static_cast<unsigned char>(c)]; })) {
    cp1250::appendUtf8(radek, text);
    return;
  }
  radek.push_back('"');
  for (std::size_t od = 0;;) {
    const std::size_t uvozovka = text.find('"', od);
    cp1250::appendUtf8(radek, text.substr(od, uvozovka - od));
    if (uvozovka == std::string_view::npos) break;
    radek += "\"\"";
    od = uvozovka + 1;
  }
  radek.push_back('"');
}

// Every line break (CR LF, a lone LF, a lone CR) as CR LF.
std::string RadkyCRLF(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// A field's name for comparing with a column's: letters in any case and
// without their diacritics ("Název" is Nazev).
std::string ProPorovnani(std::string_view nazev) {
  std::string out = cp1250::lowered(nazev);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && detail::kBezDiakritiky[b - 0x80]) c = static_cast<char>(cp1250::lower(detail::kBezDiakritiky[b - 0x80]));
  }
  return out;
}

// The field a column's name names: the field of that name, or else the one
// whose name it is without diacritics; -1 for none.
int PoleSloupce(const store::RecordStore& tabulka, std::string_view nazev) {
  const int pozice = tabulka.findField(nazev);
  if (pozice >= 0 || nazev.empty()) return pozice;
  const std::string hledany = ProPorovnani(nazev);
  for (int i = 0; i < tabulka.fieldCount(); ++i)
    if (ProPorovnani(tabulka.fieldName(i)) == hledany) return i;
  return -1;
}

std::string_view OrizniMezery(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void ProjdiCSV(std::string_view t, char oddelovac,
               const std::function<void(const std::vector<std::string_view>&)>& radek) {
  std::vector<std::string_view> hodnoty;
  std::deque<std::string> mista;  // its strings stay where they are as it grows
  std::size_t p = 0;
  while (p < t.size()) {
    if (t[p] == '\r' || t[p] == '\n') {  // an empty line
      p += (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') ? 2 : 1;
      continue;
    }
    hodnoty.clear();
    for (std::size_t i = 0;; ++i) {
      if (mista.size() <= i) mista.emplace_back();
      hodnoty.push_back(Hodnota(t, p, oddelovac, mista[i]));
      if (p < t.size() && t[p] == oddelovac) {
        ++p;
        continue;
      }
      break;
    }
    if (p < t.size()) p += (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') ? 2 : 1;
    radek(hodnoty);
  }
}

std::vector<std::vector<std::string>> RadkyCSV(std::string_view text, char oddelovac) {
  std::vector<std::vector<std::string>> radky;
  ProjdiCSV(text, oddelovac,
            [&](const std::vector<std::string_view>& hodnoty) { radky.emplace_back(hodnoty.begin(), hodnoty.end()); });
  return radky;
}

char OddelovacCSV(std::string_view t) {
  if (t.substr(0, kBom.size()) == kBom) t.remove_prefix(kBom.size());
  std::size_t carek = 0, stredniku = 0;
  bool vUvozovkach = false;
  for (const char c : t) {
    if (c == '"') vUvozovkach = !vUvozovkach;
    if (vUvozovkach) continue;
    if (c == '\r' || c == '\n') break;
    if (c == ',') ++carek;
    if (c == ';') ++stredniku;
  }
  return stredniku > carek ? ';' : ',';
}

void ExportDoCSVUtf8(store::RecordStore& tabulka, const std::filesystem::path& soubor, const Prubeh& prubeh) {
  files::DirectWriter out(soubor);
  detail::Prochazka prochazka(tabulka);
  const int pole = tabulka.fieldCount();
  std::string text;
  auto radek = [&](auto hodnota) {
    text.clear();
    for (int i = 0; i < pole; ++i) {
      if (i > 0) text.push_back(',');
      PridejHodnotu(text, hodnota(i));
    }
    // A row of one empty value would be an empty line, which is no row.
    if (text.empty() && pole == 1) text = "\"\"";
    text += "\r\n";
    out.write(text);
  };
  out.write(kBom);
  radek([&](int i) -> std::string_view { return tabulka.fieldName(i); });
  prochazka.kazdy(prubeh, [&] { radek([&](int i) { return tabulka.text(i); }); });
  out.close();
}

VysledekImportu ImportZCSVUtf8(store::RecordStore& tabulka, const std::filesystem::path& soubor) {
  detail::JenObycejnySoubor(soubor);
  store::FrozenNotifications zmrazeni(tabulka);
  store::RecordTable davka(tabulka.fieldDefs());
  VysledekImportu vysledek;
  store::runLong(tabulka.waiter(), [&](store::Progress&) {
    std::string obsah = files::readWholeFile(soubor);
    std::string_view text = obsah;
    bool utf8 = text.substr(0, kBom.size()) == kBom;
    if (utf8)
      text.remove_prefix(kBom.size());
    else
      utf8 = cp1250::isValidUtf8(text);
    const char oddelovac = OddelovacCSV(text);
    const std::size_t poli = static_cast<std::size_t>(tabulka.fieldCount());
    TextZvenku prevod;
    // A converted value per column; sized once the header is read, since a
    // row's values view them all at once.
    std::vector<std::string> prevedene(1);
    // A value in the register's form: Windows-1250, and a line break CR LF
    // (a spreadsheet's cell breaks its lines with LF alone).
    auto naAnsi = [&](std::string_view h, std::size_t i) -> std::string_view {
      const bool zlomy = h.find_first_of("\r\n") != std::string_view::npos;
      if (!utf8 && !zlomy) return h;
      std::string& out = prevedene[i];
      out.clear();
      if (utf8) {
        prevod.KonecTextu();
        prevod.PridejUtf8(h, out);
      } else {
        out.assign(h);
      }
      if (zlomy) out = RadkyCRLF(out);
      return out;
    };
    std::vector<int> sloupce;  // column -> definition index, -1: ignored
    bool hlavicka = true;
    std::vector<store::Value> hodnoty(poli);
    ProjdiCSV(text, oddelovac, [&](const std::vector<std::string_view>& radek) {
      if (hlavicka) {
        hlavicka = false;
        bool nejake = false;
        for (std::size_t i = 0; i < radek.size(); ++i) {
          const int pozice = PoleSloupce(tabulka, OrizniMezery(naAnsi(radek[i], 0)));
          int def = pozice < 0 ? -1 : tabulka.defIndex(pozice);
          if (std::find(sloupce.begin(), sloupce.end(), def) != sloupce.end()) def = -1;  // named twice
          sloupce.push_back(def);
          nejake = nejake || def >= 0;
        }
        if (!nejake) {
          std::string nazvy;
          for (std::size_t f = 0; f < poli; ++f) {
            if (f > 0) nazvy += f + 1 == poli ? " a " : ", ";
            nazvy += cp1250::toUtf8(tabulka.fieldName(static_cast<int>(f)));
          }
          throw ChybaCSV("První řádek souboru nejmenuje žádné pole databáze (" + nazvy +
                         "). Nebyl načten žádný záznam.");
        }
        prevod = TextZvenku();
        prevedene.resize(std::max<std::size_t>(sloupce.size(), 1));
        return;
      }
      std::fill(hodnoty.begin(), hodnoty.end(), store::Value(std::string_view()));
      for (std::size_t i = 0; i < radek.size() && i < sloupce.size(); ++i) {
        const int def = sloupce[i];
        if (def >= 0) hodnoty[static_cast<std::size_t>(def)] = tabulka.storedValue(def, naAnsi(radek[i], i));
      }
      davka.append(hodnoty);
      ++vysledek.zaznamu;
    });
    if (hlavicka) throw ChybaCSV("Soubor je prázdný: nemá řádek s názvy polí. Nebyl načten žádný záznam.");
    vysledek.nahrazeno = prevod.Nahrazeno();
  });
  tabulka.appendRecords(std::move(davka));
  return vysledek;
}

}  // namespace vymena
