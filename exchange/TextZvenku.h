#pragma once
// Text from outside the program (browser bookmarks, spreadsheet CSV) into
// the register's Windows-1250 bytes. A character the code page lacks
// becomes the nearest text it has (a letter without its accent, a
// ligature spelled out, a plain space or dash) or "?", and is counted, so
// that the person can be told what changed. A letter that arrives as a
// base letter and a combining mark (as some systems write "č") becomes
// the code page's one letter and is not counted.
#include <cstddef>
#include <string>
#include <string_view>

namespace vymena {

class TextZvenku {
 public:
  // Appends the code point `znak` to `out`.
  void Pridej(char32_t znak, std::string& out);
  // Appends UTF-8 text; each malformed piece becomes "?" and is counted.
  void PridejUtf8(std::string_view utf8, std::string& out);
  // UTF-8 text as Windows-1250 bytes.
  std::string ZUtf8(std::string_view utf8) {
    std::string out;
    PridejUtf8(utf8, out);
    return out;
  }
  // Ends a text: a combining mark at the start of the next one has no
  // letter of this one to join.
  void KonecTextu() { posledni_ = 0; }

  // How many characters were replaced (or dropped) so far.
  std::size_t Nahrazeno() const { return nahrazeno_; }

 private:
  std::size_t nahrazeno_ = 0;
  char32_t posledni_ = 0;  // the code point behind the last byte appended, if a base letter
};

}  // namespace vymena
