/*
 * Keeps copies of the register file in a backup folder, under names made of a fixed prefix, a
 * date, an optional time and a fixed suffix. A dated copy is taken at most once a day before
 * saving, and a timed copy of any file is taken on request. After either kind of copy, the folder
 * is pruned to the newest kPonechat backups. The listing reads each backup's record count or its
 * error text.
 */
#include "Zalohy.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "DataPacket.h"
#include "FileLayer.h"
#include "StoreError.h"

namespace zalohy {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPredpona = "Odkaznik-";
constexpr std::string_view kPripona = ".bak";

// Accepts only a non-empty run of ASCII digits, building the number in out.
bool Cislo(std::string_view s, int& out) {
  out = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return !s.empty();
}

// Newest first: by date, then a backup of the day before its timed ones
// (it was taken before the day's first save), then by time.
bool Novejsi(const Zaloha& a, const Zaloha& b) {
  if (a.datum != b.datum) return a.datum > b.datum;
  return a.cas.value_or(Cas{-1, 0, 0}) > b.cas.value_or(Cas{-1, 0, 0});
}

std::vector<Zaloha> Zalohy(const fs::path& slozka) {
  std::vector<Zaloha> zalohy;
  std::error_code chyba;
  // An error opening or stepping through the folder ends the walk quietly with what was found so
  // far. Entries that are not regular files, or whose names do not parse, are skipped.
  for (fs::directory_iterator it(slozka, chyba), konec; !chyba && it != konec; it.increment(chyba)) {
    if (!it->is_regular_file(chyba)) continue;
    Zaloha z;
    if (!CtiJmeno(files::utf8(it->path().filename()), z.datum, z.cas)) continue;
    z.soubor = it->path();
    zalohy.push_back(std::move(z));
  }
  std::sort(zalohy.begin(), zalohy.end(), Novejsi);
  return zalohy;
}

void Slozka(const fs::path& slozka) {
  std::error_code chyba;
  fs::create_directories(slozka, chyba);
  if (chyba) throw files::FileError(files::cannotCreate(slozka, chyba.value()));
}

}  // namespace

std::string JmenoZalohy(Datum datum, std::optional<Cas> cas) {
  char text[40];
  // A date alone gives YYYY-MM-DD; with a time it gives YYYY-MM-DD-HHMMSS, every part zero-padded.
  if (cas)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", datum.rok, datum.mesic, datum.den, cas->hodina,
                  cas->minuta, cas->sekunda);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", datum.rok, datum.mesic, datum.den);
  return std::string(kPredpona) + text + std::string(kPripona);
}

bool CtiJmeno(std::string_view jmeno, Datum& datum, std::optional<Cas>& cas) {
  if (jmeno.size() < kPredpona.size() + kPripona.size() || jmeno.substr(0, kPredpona.size()) != kPredpona ||
      jmeno.substr(jmeno.size() - kPripona.size()) != kPripona)
    return false;
  const std::string_view s = jmeno.substr(kPredpona.size(), jmeno.size() - kPredpona.size() - kPripona.size());
  // YYYY-MM-DD, optionally -HHMMSS
  if ((s.size() != 10 && s.size() != 17) || s[4] != '-' || s[7] != '-') return false;
  if (!Cislo(s.substr(0, 4), datum.rok) || !Cislo(s.substr(5, 2), datum.mesic) || !Cislo(s.substr(8, 2), datum.den))
    return false;
  // Days are checked only against 1..31, not against the month's length.
  if (datum.mesic < 1 || datum.mesic > 12 || datum.den < 1 || datum.den > 31) return false;
  // The time is cleared first, so a date-only name keeps no time from an earlier call. A rejected
  // name may still have written parts of datum.
  cas.reset();
  if (s.size() == 17) {
    Cas c;
    if (s[10] != '-' || !Cislo(s.substr(11, 2), c.hodina) || !Cislo(s.substr(13, 2), c.minuta) ||
        !Cislo(s.substr(15, 2), c.sekunda) || c.hodina > 23 || c.minuta > 59 || c.sekunda > 60)
      return false;
    cas = c;
  }
  return true;
}

std::optional<fs::path> ZalohujPredUlozenim(const fs::path& registr, const fs::path& slozka, Datum dnes,
                                            const fs::path& chranena) {
  std::error_code chyba;
  // A missing register, or one whose status cannot be read, needs no backup.
  if (!fs::is_regular_file(registr, chyba)) return std::nullopt;
  const fs::path zaloha = slozka / JmenoZalohy(dnes);
  // Today's dated backup already exists, so only the first save of a day takes one.
  if (fs::exists(zaloha, chyba)) return std::nullopt;
  Slozka(slozka);
  std::optional<store::RecordTable> tabulka;
  try {
    tabulka.emplace(store::loadPacket(registr));
  } catch (const store::StoreError&) {
    // Not a packet that reads: kept as it is, so that nothing of it is lost.
  }
  // A packet that reads is written again in binary form; anything else is copied byte for byte.
  if (tabulka)
    store::savePacket(*tabulka, zaloha, store::PacketForm::Binary);
  else
    files::writeFileAtomically(zaloha, files::readWholeFile(registr));
  Prorezej(slozka, kPonechat, chranena);
  return zaloha;
}

fs::path NovaZaloha(const fs::path& slozka, Datum datum, Cas cas) {
  Slozka(slozka);
  return slozka / JmenoZalohy(datum, cas);
}

fs::path ZalohujSoubor(const fs::path& soubor, const fs::path& slozka, Datum datum, Cas cas,
                       const fs::path& chranena) {
  const fs::path zaloha = NovaZaloha(slozka, datum, cas);
  files::writeFileAtomically(zaloha, files::readWholeFile(soubor));
  Prorezej(slozka, kPonechat, chranena);
  return zaloha;
}

std::vector<Zaloha> SeznamZaloh(const fs::path& slozka) {
  std::vector<Zaloha> zalohy = Zalohy(slozka);
  for (Zaloha& z : zalohy) {
    try {
      // Any std::exception is kept as the entry's error text, so one unreadable backup does not
      // stop the listing.
      z.zaznamu = store::checkPacket(z.soubor);
    } catch (const std::exception& e) {
      z.chyba = e.what();
    }
  }
  return zalohy;
}

void Prorezej(const fs::path& slozka, int ponechat, const fs::path& chranena) {
  const std::vector<Zaloha> zalohy = Zalohy(slozka);
  // The first ponechat entries, the newest, stay, and a negative count keeps none. The protected
  // file is matched by file name alone and is spared even beyond that count.
  for (std::size_t i = static_cast<std::size_t>(std::max(ponechat, 0)); i < zalohy.size(); ++i)
    if (chranena.empty() || zalohy[i].soubor.filename() != chranena.filename()) files::removeFile(zalohy[i].soubor);
}

}  // namespace zalohy
