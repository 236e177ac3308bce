#pragma once
// Dated backups of the register: the first save of each day first keeps
// the register as it was in "<folder>/Odkaznik-YYYY-MM-DD.bak", the
// binary form of the data packet, written through the file layer; the
// newest fourteen are kept. A restore keeps the register it replaces as
// "Odkaznik-YYYY-MM-DD-HHMMSS.bak" beside them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace zalohy {

inline constexpr int kPonechat = 14;

struct Datum {
  int rok = 0, mesic = 0, den = 0;
  auto operator<=>(const Datum&) const = default;
};
struct Cas {
  int hodina = 0, minuta = 0, sekunda = 0;
  auto operator<=>(const Cas&) const = default;
};

// "Odkaznik-2026-12-13.bak", and with the time "Odkaznik-2026-12-13-101530.bak".
std::string JmenoZalohy(Datum datum, std::optional<Cas> cas = std::nullopt);
// The date and time a backup's file name gives; false for any other name.
bool CtiJmeno(std::string_view jmeno, Datum& datum, std::optional<Cas>& cas);

// Before the register `registr` is saved: when the folder `slozka` holds
// no backup of `dnes` yet, keeps the register's file as it is now as that
// day's backup (the folder is made when missing), then leaves the newest
// kPonechat backups (and `chranena`, the backup just restored, when given).
// A file that does not read as a packet is kept as it is, byte for byte.
// Nothing when the day's backup exists or there is no register file.
// Returns the backup written. Throws the file layer's or the store's
// error; the register is then untouched.
std::optional<std::filesystem::path> ZalohujPredUlozenim(const std::filesystem::path& registr,
                                                         const std::filesystem::path& slozka, Datum dnes,
                                                         const std::filesystem::path& chranena = {});

// The file for a backup of the moment `datum` `cas` in `slozka` (the
// folder is made when missing): the register a restore replaces is kept
// there, after which Prorezej leaves the newest kPonechat.
std::filesystem::path NovaZaloha(const std::filesystem::path& slozka, Datum datum, Cas cas);
// Keeps the file `soubor` byte for byte as the backup of the moment (a
// register that could not be read), then leaves the newest kPonechat (and
// `chranena`).
std::filesystem::path ZalohujSoubor(const std::filesystem::path& soubor, const std::filesystem::path& slozka,
                                    Datum datum, Cas cas, const std::filesystem::path& chranena = {});

struct Zaloha {
  std::filesystem::path soubor;
  Datum datum;
  std::optional<Cas> cas;
  std::uint64_t zaznamu = 0;
  std::string chyba;  // why it cannot be read (UTF-8); empty when it is whole
};

// The backups of `slozka`, newest first, each read whole to count its
// records and find damage. A missing folder has none.
std::vector<Zaloha> SeznamZaloh(const std::filesystem::path& slozka);

// Removes all but the newest `ponechat` backups of `slozka`, and never
// `chranena` (the backup a restore took the register from: it stays in the
// list it was chosen from); files of other names are left alone.
void Prorezej(const std::filesystem::path& slozka, int ponechat = kPonechat,
              const std::filesystem::path& chranena = {});

}  // namespace zalohy
