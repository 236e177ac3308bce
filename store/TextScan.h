#pragma once
// Finding a text in the register's values, letters in any case, as
// lower-casing both and comparing would, without making lower-cased
// copies: the scan of a million values is the whole of a search that finds
// nothing.
#include <string>
#include <string_view>

namespace store {

class LoweredNeedle {
 public:
  // `needle` is lower-cased already (cp1250::lowered).
  explicit LoweredNeedle(std::string needle);

  // Whether lowered(text) contains the needle; every text contains an
  // empty needle.
  bool foundIn(std::string_view text) const;
  // Whether lowered(text) equals the needle.
  bool equals(std::string_view text) const;

  const std::string& text() const { return needle_; }

 private:
  bool matchesAt(const unsigned char* p) const;

  std::string needle_;
  // The bytes whose lower-case form is the needle's first (second) byte;
  // more than two for a byte leaves the fast scan aside.
  unsigned char first_[2] = {0, 0}, second_[2] = {0, 0};
  int firstCount_ = 0, secondCount_ = 0;
};

}  // namespace store
