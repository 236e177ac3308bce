#pragma once
// Tables for text from outside (UTF-8) that goes into the register's
// Windows-1250 bytes; made from the Unicode character data by
// scripts/nejblizsi_znaky.py.
#include <cstddef>

namespace vymena::detail {

// A character the code page lacks and the nearest text it has (up to three
// Windows-1250 bytes; none for a character with no text of its own, such as
// a zero-width space). Sorted by `znak`.
struct Nahrada {
  char32_t znak;
  char text[4];
  unsigned char delka;
};
extern const Nahrada kNahrady[];
extern const std::size_t kPocetNahrad;

// A base letter followed by a combining mark that together make one letter
// of the code page (c + caron: č). Sorted by base, then mark.
struct Slozeni {
  char32_t zaklad;
  char32_t znamenko;
  unsigned char vysledek;
};
extern const Slozeni kSlozeni[];
extern const std::size_t kPocetSlozeni;

// The letter without its diacritics of each byte 80-FF ("Č" C, "ř" r), 0
// where the byte is no letter.
extern const unsigned char kBezDiakritiky[128];

}  // namespace vymena::detail
