/*
 * Turns code points and UTF-8 into Windows-1250 bytes appended to a caller's string. Pridej maps a
 * code point directly when the code page has it, merges a combining mark into the letter just
 * appended, or else writes the nearest replacement text or "?" and counts it. PridejUtf8 passes
 * ASCII straight through and decodes everything else into Pridej. posledni_ is the state shared
 * between calls that lets a mark join its letter.
 */
#include "TextZvenku.h"

#include <algorithm>

#include "CodePage.h"
#include "NejblizsiZnaky.h"

namespace vymena {

namespace {

constexpr char32_t kNahradniZnak = 0xFFFD;

bool kombinujici(char32_t z) {
  return (z >= 0x0300 && z <= 0x036F) || (z >= 0x1AB0 && z <= 0x1AFF) || (z >= 0x1DC0 && z <= 0x1DFF) ||
         (z >= 0x20D0 && z <= 0x20FF) || (z >= 0xFE20 && z <= 0xFE2F);
}

}  // namespace

void TextZvenku::Pridej(char32_t znak, std::string& out) {
  unsigned char bajt;
  // U+FFFD is kept off the direct path, so every malformed piece is counted as a replacement.
  if (znak != kNahradniZnak && cp1250::fromUnicode(znak, bajt)) {
    out.push_back(static_cast<char>(bajt));
    posledni_ = znak;
    return;
  }
  if (kombinujici(znak)) {
    // A mark on the letter just appended: the code page's one letter when
    // it has it, else the letter stays as it is and the mark goes.
    const auto* konec = detail::kSlozeni + detail::kPocetSlozeni;
    // The comparison orders by base, then mark, as kSlozeni is sorted, so lower_bound finds the
    // exact pair.
    const auto* s = std::lower_bound(detail::kSlozeni, konec, std::pair{posledni_, znak},
                                     [](const detail::Slozeni& a, const std::pair<char32_t, char32_t>& b) {
                                       return a.zaklad != b.first ? a.zaklad < b.first : a.znamenko < b.second;
                                     });
    if (posledni_ && !out.empty() && s != konec && s->zaklad == posledni_ && s->znamenko == znak) {
      out.back() = static_cast<char>(s->vysledek);
      // Further marks are then looked up against the composed letter.
      posledni_ = cp1250::toUnicode(s->vysledek);
      return;
    }
    ++nahrazeno_;
    return;
  }
  ++nahrazeno_;
  // A multi-byte or empty replacement is no base letter; only a one-byte one sets posledni_ again
  // below.
  posledni_ = 0;
  const auto* konec = detail::kNahrady + detail::kPocetNahrad;
  const auto* n =
      std::lower_bound(detail::kNahrady, konec, znak, [](const detail::Nahrada& a, char32_t b) { return a.znak < b; });
  if (n != konec && n->znak == znak) {
    out.append(n->text, n->delka);
    if (n->delka == 1) posledni_ = cp1250::toUnicode(static_cast<unsigned char>(n->text[0]));
    return;
  }
  out.push_back('?');
}

void TextZvenku::PridejUtf8(std::string_view utf8, std::string& out) {
  while (!utf8.empty()) {
    const unsigned char c = static_cast<unsigned char>(utf8.front());
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      posledni_ = c;
      utf8.remove_prefix(1);
      continue;
    }
    char32_t znak = 0;
    bool platny = false;
    const std::size_t delka = cp1250::decodeUtf8(utf8, znak, platny);
    Pridej(platny ? znak : kNahradniZnak, out);
    utf8.remove_prefix(delka);
  }
}

}  // namespace vymena
