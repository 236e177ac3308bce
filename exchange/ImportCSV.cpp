#include "ImportCSV.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "FileLayer.h"
#include "LongWork.h"
#include "RecordStore.h"
#include "Spolecne.h"

namespace vymena {

std::vector<std::string_view> RadkyTextu(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string_view> radky;
  const char* p = text.data();
  const char* const konec = p + text.size();
  while (p < konec) {
    const char* q = p;
    while (q < konec && *q != '\r' && *q != '\n') ++q;
    radky.emplace_back(p, static_cast<std::size_t>(q - p));
    if (q == konec) break;
    p = q + 1;
    if (*q == '\r' && p < konec && *p == '\n') ++p;
  }
  return radky;
}

std::array<std::string_view, 4> HodnotyRadku(std::string_view radek) {
  std::array<std::string_view, 4> hodnoty;
  for (int i = 0; i < 3; ++i) {
    const std::size_t strednik = radek.find(';');
    if (strednik == std::string_view::npos) continue;
    hodnoty[i] = radek.substr(0, strednik);
    radek.remove_prefix(strednik + 1);
  }
  hodnoty[3] = radek.substr(0, radek.find(';'));
  return hodnoty;
}

namespace {

// The lines of a file read a piece at a time through one buffer, each
// line's values stored in `davka` in the store's form.
class CteniRadku {
 public:
  CteniRadku(const store::RecordStore& tabulka, const int (&pole)[4], store::RecordTable& davka, std::size_t kus)
      : kKus(std::max<std::size_t>(kus, 1)),
        tabulka_(tabulka),
        davka_(davka),
        hodnoty_(static_cast<std::size_t>(tabulka.fieldCount())) {
    for (int i = 0; i < 4; ++i) def_[i] = tabulka.defIndex(pole[i]);
  }

  void Cti(files::FileReader& soubor, store::Progress& postup) {
    postup.setTotal(soubor.size());
    std::string buffer(kKus, '\0');
    std::size_t drzeno = 0;  // the start of a line carried over from the last piece
    for (;;) {
      if (buffer.size() - drzeno < kKus / 2 + 1) buffer.resize(std::max(buffer.size() * 2, drzeno + kKus));
      const std::size_t precteno = soubor.read(buffer.data() + drzeno, buffer.size() - drzeno);
      postup.add(precteno);
      std::size_t konec = drzeno + precteno;
      // A NUL byte ends the text.
      const void* nul = std::memchr(buffer.data() + drzeno, '\0', precteno);
      const bool posledni = precteno == 0 || nul != nullptr;
      if (nul) konec = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data());
      const std::string_view text(buffer.data(), konec);
      // Whole lines only, unless this is the end: a CR at the end of the
      // piece may be the first half of a CR LF.
      std::size_t hotovo = text.size();
      if (!posledni) {
        std::size_t mez = text.size();
        if (mez > 0 && text[mez - 1] == '\r') --mez;
        const std::size_t zlom = text.substr(0, mez).find_last_of("\r\n");
        hotovo = zlom == std::string_view::npos ? 0 : zlom + 1;
      }
      Radky(text.substr(0, hotovo));
      if (posledni) return;
      drzeno = text.size() - hotovo;
      std::memmove(buffer.data(), buffer.data() + hotovo, drzeno);
    }
  }

 private:
  const std::size_t kKus;

  // Every line of `text`; a line break at its end adds no empty line.
  void Radky(std::string_view text) {
    const char* p = text.data();
    const char* const konec = p + text.size();
    while (p < konec) {
      const char* q = p;
      while (q < konec && *q != '\r' && *q != '\n') ++q;
      Radek(std::string_view(p, static_cast<std::size_t>(q - p)));
      if (q == konec) break;
      p = q + 1;
      if (*q == '\r' && p < konec && *p == '\n') ++p;
    }
  }

  void Radek(std::string_view radek) {
    const auto hodnoty = HodnotyRadku(radek);
    for (int i = 0; i < 4; ++i) hodnoty_[def_[i]] = tabulka_.storedValue(def_[i], hodnoty[i]);
    davka_.append(hodnoty_);
  }

  const store::RecordStore& tabulka_;
  store::RecordTable& davka_;
  int def_[4];
  std::vector<store::Value> hodnoty_;
};

}  // namespace

void ImportZCSV(store::RecordStore& tabulka, const std::filesystem::path& soubor, std::size_t kusCteni) {
  detail::JenObycejnySoubor(soubor);
  // Looked up first: a table without these fields gets nothing.
  const int pole[4] = {tabulka.fieldByName("nazev"), tabulka.fieldByName("http"), tabulka.fieldByName("kod"),
                       tabulka.fieldByName("popis")};
  store::FrozenNotifications zmrazeni(tabulka);
  files::FileReader cteni(soubor);
  // The lines are read while the window shows the register as it was; they
  // are stored all at once.
  store::RecordTable davka(tabulka.fieldDefs());
  store::runLong(tabulka.waiter(), [&](store::Progress& postup) {
    CteniRadku(tabulka, pole, davka, kusCteni).Cti(cteni, postup);
  });
  tabulka.appendRecords(std::move(davka));
}

}  // namespace vymena
