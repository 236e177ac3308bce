#pragma once
// Sort comparison of Windows-1250 texts in the linguistic order of the
// user's locale (Czech when the locale is C or POSIX), upper and lower case
// distinguished.
//
// Sort keys come from a table the collator builds once from ICU's
// collation elements of the 256 bytes of the code page and of the
// contractions of the locale ("ch" in Czech): a text's key is then a few
// table look-ups per byte instead of a trip through ICU. A locale whose
// order the table cannot give exactly (backwards accents, upper case
// first, numeric order, longer context rules that do not fit) gets ICU's
// own keys for every text instead; the two kinds are never mixed within
// one collator.
//
// On Windows the system collates instead of ICU: its comparison in the
// user's locale (Czech when the system names none it can collate in) and
// its own sort keys, for every text.
//
// compare() and appendSortKey() may be called from several threads at
// once on one collator.
#include <memory>
#include <string>
#include <string_view>

namespace store {

class Collator {
 public:
  // Where appendSortKey's keys come from (on Windows always the system).
  enum class Keys {
    Table,  // the table where it gives the order exactly, ICU otherwise
    Icu,    // always ICU (for measuring the table against it)
  };

  Collator();  // the user's locale
  explicit Collator(const char* locale, Keys keys = Keys::Table);
  ~Collator();
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;

  // <0, 0, >0
  int compare(std::string_view a, std::string_view b) const;
  // Appends the sort key of `text`. Keys compared byte by byte as unsigned
  // (memcmp over the shorter length, then the shorter key first) give the
  // order of compare(): equal keys exactly when compare() gives 0. A key
  // never contains a zero byte.
  void appendSortKey(std::string_view text, std::string& out) const;

  // Whether appendSortKey builds keys from the table.
  bool tableKeys() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace store
