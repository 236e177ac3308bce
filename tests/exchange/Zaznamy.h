#pragma once
// Address registers built from rows of texts, and their records read back
// in the view's order: for the exchange tests.
#include <array>
#include <string>
#include <vector>

#include "RecordStore.h"

using Zaznam = std::array<std::string, 4>;  // Nazev, Http, Kod, Popis (Windows-1250)

inline void naplnRegistr(store::RecordStore& s, const std::vector<Zaznam>& zaznamy) {
  if (!s.active()) s.createEmpty(store::addressFieldDefs());
  for (const Zaznam& z : zaznamy) {
    s.append();
    for (int f = 0; f < 4; ++f) s.setText(f, z[static_cast<std::size_t>(f)]);
    s.post();
  }
}

inline std::vector<Zaznam> zaznamy(store::RecordStore& s) {
  std::vector<Zaznam> out;
  store::WalkAndReturn navrat(s);
  for (s.first(); !s.eof(); s.next()) {
    Zaznam z;
    for (int f = 0; f < 4; ++f) z[static_cast<std::size_t>(f)] = std::string(s.text(f));
    out.push_back(z);
  }
  return out;
}
