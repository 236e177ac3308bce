#pragma once
// What the table writers and the importers share: the walk over the view
// with its progress, and the check that a file to read is a plain file.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "Export1.h"
#include "FileLayer.h"
#include "RecordStore.h"

namespace vymena::detail {

// Lets messages through and reports progress at most every 20 ms. The
// clock is read only every few records: reading it costs little, but a
// million records make it count.
class Takt {
 public:
  Takt(const Prubeh& prubeh, std::int64_t celkem) : prubeh_(prubeh), celkem_(celkem) {}

  void zapsan() {
    ++zapsano_;
    if ((zapsano_ & 15) != 0 || (!prubeh_.zpravy && !prubeh_.postup)) return;
    const auto ted = std::chrono::steady_clock::now();
    if (ted - posledni_ < std::chrono::milliseconds(20)) return;
    posledni_ = ted;
    if (prubeh_.postup) prubeh_.postup(zapsano_, celkem_);
    if (prubeh_.zpravy) prubeh_.zpravy();
    // The time the interface took is not the writer's time.
    posledni_ = std::chrono::steady_clock::now();
  }

 private:
  const Prubeh& prubeh_;
  std::int64_t celkem_;
  std::int64_t zapsano_ = 0;
  std::chrono::steady_clock::time_point posledni_ = std::chrono::steady_clock::now();
};

// The common frame of the table writers: notifications frozen, the current
// record remembered and returned to on every way out.
class Prochazka {
 public:
  explicit Prochazka(store::RecordStore& tabulka) : tabulka_(tabulka), navrat_(tabulka) {}
  Prochazka(const Prochazka&) = delete;
  Prochazka& operator=(const Prochazka&) = delete;

  // Calls zaznam() for every record of the view, in its order.
  template <class F>
  void kazdy(const Prubeh& prubeh, F&& zaznam) {
    Takt takt(prubeh, tabulka_.recordCount());
    tabulka_.first();
    while (!tabulka_.eof()) {
      zaznam();
      takt.zapsan();
      tabulka_.next();
    }
  }

 private:
  store::RecordStore& tabulka_;
  store::WalkAndReturn navrat_;
};

// Only a regular file is read: opening a pipe waits for a writer and a
// device may never end, and either would hold the window with no way out.
// A name that does not exist, or cannot be looked at, is left to the
// reading, which reports why.
inline void JenObycejnySoubor(const std::filesystem::path& soubor) {
  std::error_code chyba;
  const auto stav = std::filesystem::status(soubor, chyba);
  if (chyba || !std::filesystem::exists(stav) || std::filesystem::is_regular_file(stav)) return;
  const int duvod = std::filesystem::is_directory(stav) ? EISDIR : ENOTSUP;
  throw files::FileError(files::cannotOpen(soubor, duvod));
}

// The scheme of a link's address as a browser reads it, in small letters:
// spaces and control characters before it skipped, tabs and line breaks
// anywhere in it dropped, ASCII letters in any case. Empty when the address
// begins with no scheme of letters (a scheme longer than ten letters is
// none of those looked for).
inline std::string SchemaOdkazu(std::string_view adresa) {
  std::size_t i = 0;
  while (i < adresa.size() && static_cast<unsigned char>(adresa[i]) <= 0x20) ++i;
  std::string schema;
  for (; i < adresa.size(); ++i) {
    char c = adresa[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') return schema;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z' || schema.size() == 10) return {};
    schema.push_back(c);
  }
  return {};
}

}  // namespace vymena::detail
