#include "Collation.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "CodePage.h"

namespace store {
namespace {

// A Windows-1250 text as UTF-16, in a buffer that lives on the stack for
// the short texts of a register.
template <class Unit>
class Utf16Of {
 public:
  explicit Utf16Of(std::string_view text) {
    if (text.size() > kInline) {
      heap_.resize(text.size());
      data_ = heap_.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i)
      data_[i] = static_cast<Unit>(cp1250::toUnicode(static_cast<unsigned char>(text[i])));
    size_ = static_cast<std::int32_t>(text.size());
  }
  Utf16Of(const Utf16Of&) = delete;
  Utf16Of& operator=(const Utf16Of&) = delete;
  const Unit* data() const { return data_; }
  std::int32_t size() const { return size_; }

 private:
  static constexpr std::size_t kInline = 512;
  Unit inline_[kInline];
  std::vector<Unit> heap_;
  Unit* data_ = inline_;
  std::int32_t size_ = 0;
};

}  // namespace
}  // namespace store

#ifdef _WIN32
// On Windows the system collates, as the desktop's other programs do: its
// comparison in the user's locale, and its sort keys, which the system
// makes to order texts exactly as its comparison does.

#include <stdexcept>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace store {

namespace {

using Utf16 = Utf16Of<wchar_t>;

// The locale's name as the system spells it: "cs_CZ.UTF-8" is "cs-CZ".
std::wstring systemLocaleName(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  std::wstring wide(name.begin(), name.end());
  for (wchar_t& c : wide)
    if (c == L'_') c = L'-';
  return wide;
}

// The user's locale; Czech when the system names none it can collate in.
std::wstring userLocale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 1 && ::IsValidLocaleName(name)) return name;
  return L"cs-CZ";
}

}  // namespace

struct Collator::Impl {
  std::wstring locale;
};

Collator::Collator() : impl_(std::make_unique<Impl>()) { impl_->locale = userLocale(); }

Collator::Collator(const char* locale, Keys) : impl_(std::make_unique<Impl>()) {
  impl_->locale = systemLocaleName(locale);
  if (impl_->locale.empty() || !::IsValidLocaleName(impl_->locale.c_str()))
    throw std::runtime_error(std::string("Cannot open the collation for locale ") + locale);
}

Collator::~Collator() = default;

bool Collator::tableKeys() const { return false; }

int Collator::compare(std::string_view a, std::string_view b) const {
  const Utf16 ua(a), ub(b);
  // Upper and lower case, accents and the rest all count (no flags).
  switch (::CompareStringEx(impl_->locale.c_str(), 0, ua.data(), ua.size(), ub.data(), ub.size(), nullptr, nullptr, 0)) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_GREATER_THAN: return 1;
    case CSTR_EQUAL: return 0;
    default: throw std::runtime_error("Cannot compare texts");
  }
}

void Collator::appendSortKey(std::string_view text, std::string& out) const {
  const Utf16 u(text);
  // An empty text has a key too: that of the empty string.
  const wchar_t* source = u.size() ? u.data() : L"";
  const int length = u.size() ? u.size() : -1;
  const std::size_t start = out.size();
  // Short texts give keys of a few bytes per character; guess generously
  // and ask for the length only when the guess was short.
  int room = 6 * u.size() + 16;
  for (;;) {
    out.resize(start + static_cast<std::size_t>(room));
    const int made = ::LCMapStringEx(impl_->locale.c_str(), LCMAP_SORTKEY, source, length,
                                     reinterpret_cast<LPWSTR>(out.data() + start), room, nullptr, nullptr, 0);
    if (made > 0) {
      out.resize(start + static_cast<std::size_t>(made) - 1);  // without the terminating zero
      return;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    room = ::LCMapStringEx(impl_->locale.c_str(), LCMAP_SORTKEY, source, length, nullptr, 0, nullptr, nullptr, 0);
    if (room <= 0) break;
  }
  out.resize(start);
  throw std::runtime_error("Cannot compute a sort key");
}

}  // namespace store

#else  // ICU

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CodePage.h"

namespace store {

namespace {

// The locale that orders the user's texts: the collation variables of the
// environment first, then ICU's own idea of the default. The C and POSIX
// locales say nothing about Czech letters, so the register falls back to
// Czech for them.
std::string userLocale() {
  std::string name;
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (name.empty()) name = uloc_getDefault();
  // "cs_CZ.UTF-8@euro" -> "cs_CZ"
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX" || name == "en_US_POSIX") name = "cs";
  return name;
}

using Utf16 = Utf16Of<UChar>;

UChar unicodeOf(unsigned char byte) { return static_cast<UChar>(cp1250::toUnicode(byte)); }

// --- ICU's collators, one per thread at a time --------------------------------------

// ICU's collator is not shared by threads comparing at the same time: a
// comparison or an ICU key borrows a copy of the collator that no other
// thread holds, made the first time more threads than copies ask.
class IcuCollators {
 public:
  explicit IcuCollators(UCollator* original) : original_(original) {}
  ~IcuCollators() {
    for (UCollator* c : free_) ucol_close(c);
    ucol_close(original_);
  }
  IcuCollators(const IcuCollators&) = delete;
  IcuCollators& operator=(const IcuCollators&) = delete;

  // The collator itself, for the one thread that builds the table.
  const UCollator* original() const { return original_; }

  class Borrowed {
   public:
    explicit Borrowed(const IcuCollators& owner) : owner_(owner), collator_(owner.take()) {}
    ~Borrowed() { owner_.giveBack(collator_); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    const UCollator* get() const { return collator_; }

   private:
    const IcuCollators& owner_;
    UCollator* collator_;
  };

 private:
  UCollator* take() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      UCollator* c = free_.back();
      free_.pop_back();
      return c;
    }
    free_.reserve(copies_ + 1);  // so that giving it back never allocates
    UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
    UCollator* c = ucol_clone(original_, &status);
#else
    UCollator* c = ucol_safeClone(original_, nullptr, nullptr, &status);
#endif
    if (U_FAILURE(status) || !c) throw std::runtime_error("Cannot copy the collation");
    ++copies_;
    return c;
  }
  void giveBack(UCollator* c) const noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(c);
  }

  UCollator* original_;
  mutable std::mutex mutex_;
  mutable std::vector<UCollator*> free_;
  mutable std::size_t copies_ = 0;
};

// --- ICU's collation elements -------------------------------------------------------

// One collation element with the weights the comparison looks at: the
// primary (32 bits), the secondary (16) and the tertiary (16) without the
// case bits, which a tertiary comparison without upper or lower case first
// leaves out (upper case has a tertiary weight of its own).
struct Element {
  std::uint32_t primary = 0;
  std::uint16_t secondary = 0;
  std::uint16_t tertiary = 0;
  bool operator==(const Element&) const = default;
};
using Elements = std::vector<Element>;

// Reads ICU's collation elements of texts through one iterator.
class ElementReader {
 public:
  explicit ElementReader(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    static const UChar kNothing[1] = {0};
    iterator_ = ucol_openElements(collator, kNothing, 0, &status);
    if (U_FAILURE(status)) throw std::runtime_error("Cannot read the collation");
  }
  ~ElementReader() { ucol_closeElements(iterator_); }
  ElementReader(const ElementReader&) = delete;
  ElementReader& operator=(const ElementReader&) = delete;

  // False when ICU gives something this reading does not know.
  bool read(const UChar* text, int32_t length, Elements& out) {
    out.clear();
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(iterator_, text, length, &status);
    for (;;) {
      const int32_t order = ucol_next(iterator_, &status);
      if (U_FAILURE(status)) return false;
      if (order == UCOL_NULLORDER) return true;
      const auto half = static_cast<std::uint32_t>(order);
      // An element wider than 32 bits comes in two halves; the second has
      // both top bits of its low byte set, which the first half's case
      // bits never are.
      if ((half & 0xC0u) == 0xC0u) {
        if (out.empty()) return false;
        Element& e = out.back();
        e.primary |= half >> 16;
        e.secondary = static_cast<std::uint16_t>(e.secondary | ((half >> 8) & 0xFFu));
        e.tertiary = static_cast<std::uint16_t>(e.tertiary | (half & 0x3Fu));
      } else {
        out.push_back({half & 0xFFFF0000u, static_cast<std::uint16_t>(((half >> 8) & 0xFFu) << 8),
                       static_cast<std::uint16_t>((half & 0x3Fu) << 8)});
      }
    }
  }
  bool read(std::string_view bytes, Elements& out) {
    UChar text[16];
    if (bytes.size() > std::size(text)) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = unicodeOf(static_cast<unsigned char>(bytes[i]));
    return read(text, static_cast<int32_t>(bytes.size()), out);
  }

 private:
  UCollationElements* iterator_ = nullptr;
};

// --- The table of the code page's keys ----------------------------------------------

// The collator's settings under which a text's weights are its
// characters' weights level by level, compared first to last: no
// backwards accents, no ignoring of punctuation, no case level or upper
// case first, no numeric order, no reordered scripts.
bool settingsFitTable(const UCollator* c) {
  UErrorCode status = U_ZERO_ERROR;
  const bool fit = ucol_getAttribute(c, UCOL_FRENCH_COLLATION, &status) == UCOL_OFF &&
                   ucol_getAttribute(c, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
                   ucol_getAttribute(c, UCOL_CASE_FIRST, &status) == UCOL_OFF &&
                   ucol_getAttribute(c, UCOL_CASE_LEVEL, &status) == UCOL_OFF &&
                   ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF &&
                   ucol_getAttribute(c, UCOL_STRENGTH, &status) == UCOL_TERTIARY;
  const int32_t reordered = ucol_getReorderCodes(c, nullptr, 0, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) return false;
  return fit && U_SUCCESS(status) && reordered == 0;
}

// Every character of the code page starts with a base character (no
// combining marks), so texts need no reordering of marks and no
// contraction reaches over a character to a mark.
bool codePageHasNoMarks() {
  for (int b = 0; b < 256; ++b) {
    const UChar c = unicodeOf(static_cast<unsigned char>(b));
    if (u_getCombiningClass(c) != 0 || u_getIntPropertyValue(c, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0)
      return false;
  }
  return true;
}

// The contractions of the collator among texts of the code page's
// characters, as Windows-1250 bytes (with prefix rules, which come as the
// prefix followed by the character). Empty when ICU cannot list them.
std::optional<std::vector<std::string>> codePageContractions(const UCollator* c) {
  std::vector<std::string> found;
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(c, contractions, nullptr, true, &status);
  const int32_t items = U_SUCCESS(status) ? uset_getItemCount(contractions) : 0;
  std::vector<UChar> text(32);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 first, last;
    UErrorCode itemStatus = U_ZERO_ERROR;
    int32_t length = uset_getItem(contractions, i, &first, &last, text.data(), static_cast<int32_t>(text.size()), &itemStatus);
    if (itemStatus == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length));
      itemStatus = U_ZERO_ERROR;
      length = uset_getItem(contractions, i, &first, &last, text.data(), static_cast<int32_t>(text.size()), &itemStatus);
    }
    if (U_FAILURE(itemStatus)) {
      status = itemStatus;
      break;
    }
    if (length < 2) continue;  // a range of single characters
    std::string bytes;
    for (int32_t k = 0; k < length; ++k) {
      unsigned char byte;
      if (!cp1250::fromUnicode(text[k], byte)) break;
      bytes += static_cast<char>(byte);
    }
    if (bytes.size() == static_cast<std::size_t>(length)) found.push_back(std::move(bytes));
  }
  uset_close(contractions);
  if (U_FAILURE(status)) return std::nullopt;
  return found;
}

// Bit i set when byte i of the 64 at `raw` is not zero.
inline std::uint64_t uncommonCodes(const std::uint8_t* raw) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 16 * k));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    mask |= static_cast<std::uint64_t>(zeros ^ 0xFFFFu) << (16 * k);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(raw[k] != 0) << k;
  return mask;
#endif
}

// How one level's weights become bytes. Most secondaries and tertiaries
// of a text are the level's common weight (no accent, lower case); a run
// of it becomes one byte, the way ICU keeps its own keys short. A run
// must sort as the weights it stands for: before a lower weight (or the
// end of the level) a longer run sorts after a shorter one, before a
// higher weight before it. So the bytes are, from low to high: the
// weights below common, the runs before a lower weight by increasing
// length, the runs before a higher weight by decreasing length, the
// weights above common. A run longer than its bytes can count takes
// several bytes; byte 1 parts the levels and sorts before them all.
class RunLevel {
 public:
  RunLevel() = default;
  // False when the weights leave no room for the runs.
  bool assign(const std::vector<std::uint16_t>& weights, std::uint16_t common) {
    const auto commonAt = std::lower_bound(weights.begin(), weights.end(), common);
    const auto below = static_cast<unsigned>(commonAt - weights.begin());
    const auto above = static_cast<unsigned>(weights.end() - commonAt) - 1;
    if (below + above + 2 > 254) return false;
    const unsigned runs = 254 - below - above;
    maxLowRun_ = (runs + 1) / 2;
    maxHighRun_ = runs - maxLowRun_;
    firstHigh_ = static_cast<std::uint8_t>(2 + below + runs);
    for (unsigned k = 1; k <= maxLowRun_; ++k) runCodes_[0][k] = static_cast<std::uint8_t>(2 + below + k - 1);
    for (unsigned k = 1; k <= maxHighRun_; ++k) runCodes_[1][k] = static_cast<std::uint8_t>(firstHigh_ - k);
    for (unsigned i = 0; i < weights.size(); ++i) {
      if (i < below)
        codes_[weights[i]] = static_cast<std::uint8_t>(2 + i);
      else if (i > below)
        codes_[weights[i]] = static_cast<std::uint8_t>(firstHigh_ + (i - below - 1));
    }
    common_ = common;
    return true;
  }
  // The weight's byte; 0 for the common weight.
  std::uint8_t code(std::uint16_t weight) const { return weight == common_ ? 0 : codes_.at(weight); }

  // Writes a run of `run` common weights followed by the weight with the
  // byte `next` (0: the end of the level).
  std::uint8_t* run(std::uint8_t* out, unsigned run, std::uint8_t next) const {
    const bool high = next >= firstHigh_;
    const unsigned longest = high ? maxHighRun_ : maxLowRun_;
    const std::uint8_t* codes = runCodes_[high];
    for (; run > longest; run -= longest) *out++ = codes[longest];
    *out = codes[run];  // written in any case, kept for a run
    return out + (run != 0);
  }

  // Writes the level of the raw codes `raw` (0 for the common weight) with
  // its runs counted. A long level is read 64 codes at a time, for which
  // `raw` has room for 63 more codes after its end.
  std::uint8_t* squeeze(std::uint8_t* raw, std::size_t n, std::uint8_t* out) const {
    std::size_t next = 0;  // where the current run of common weights starts
    const auto uncommon = [&](std::size_t at) {
      const std::uint8_t code = raw[at];
      out = run(out, static_cast<unsigned>(at - next), code);
      *out++ = code;
      next = at + 1;
    };
    if (n < 16) {
      // Codes just written: read one at a time, as they were written.
      for (std::size_t at = 0; at < n; ++at)
        if (raw[at]) uncommon(at);
    } else {
      std::memset(raw + n, 0, 63);
      for (std::size_t block = 0; block < n; block += 64)
        for (std::uint64_t mask = uncommonCodes(raw + block); mask; mask &= mask - 1)
          uncommon(block + static_cast<std::size_t>(std::countr_zero(mask)));
    }
    return run(out, static_cast<unsigned>(n - next), 0);
  }

 private:
  std::map<std::uint16_t, std::uint8_t> codes_;
  std::uint16_t common_ = 0;
  unsigned maxLowRun_ = 1, maxHighRun_ = 1;
  std::uint8_t firstHigh_ = 4;
  std::uint8_t runCodes_[2][256] = {};  // before a lower weight, before a higher one; by the run's length
};

// The most frequent non-zero weight of a level among the code page's
// characters: the level's common weight.
template <class Weight>
std::uint16_t mostFrequent(const std::vector<Elements>& singles, Weight weight) {
  std::map<std::uint16_t, int> count;
  for (const Elements& es : singles)
    for (const Element& e : es)
      if (const std::uint16_t w = weight(e)) ++count[w];
  std::uint16_t best = 0;
  int bestCount = -1;
  for (const auto& [w, n] : count)
    if (n > bestCount) best = w, bestCount = n;
  return best;
}

// The keys of a collator from its table: a key is the primary weights of
// the whole text, byte 1, the secondary weights, byte 1, the tertiary
// weights, each weight a byte code (a primary two when the code page has
// more than 254 of them) and zero weights left out, as the comparison
// leaves them out. A text is read as ICU reads it: at each byte the
// longest contraction that starts there, else the byte alone.
class KeyTable {
 public:
  // Null when the collator's order is more than the table can give.
  static std::unique_ptr<KeyTable> build(const UCollator* collator) {
    if (!settingsFitTable(collator) || !codePageHasNoMarks()) return nullptr;
    auto table = std::unique_ptr<KeyTable>(new KeyTable);
    return table->fill(collator) ? std::move(table) : nullptr;
  }

  void append(std::string_view text, std::string& out) const {
    const std::size_t n = text.size();
    // The key is made in one buffer: the primaries at its start, then the
    // secondaries and tertiaries squeezed from their raw codes, which wait
    // in buffers of their own (the stack's for the texts of a register).
    // Codes are copied a unit's full width at a time and the raw ones read
    // 64 at a time, hence the slack.
    const std::size_t primaryRoom = n * primaryBytesPerByte_ + sizeof(Unit::primary);
    const std::size_t rawRoom = n * elementsPerByte_ + kRawSlack;
    const std::size_t keyRoom = primaryRoom + 2 * (2 * rawRoom + 1);
    std::uint8_t stack[kStackBytes];
    std::vector<std::uint8_t> heap;
    std::uint8_t* key = stack;
    if (keyRoom + 2 * rawRoom > kStackBytes) {
      heap.resize(keyRoom + 2 * rawRoom);
      key = heap.data();
    }
    std::uint8_t* const rawSecondary = key + keyRoom;
    std::uint8_t* const rawTertiary = rawSecondary + rawRoom;
    std::uint8_t *p = key, *s = rawSecondary, *t = rawTertiary;
    const Unit* const units = units_.data();
    const std::uint16_t* const pairs = pairs_.data();
    const auto* at = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = at + n;
    while (at < end) {
      const Unit* u = units + *at;
      if (u->contractions == 0) {
        ++at;
      } else if (u->contractions > 0) {
        // Only contractions of two bytes start here: the second byte's.
        const std::uint16_t pair = at + 1 < end ? pairs[256 * static_cast<unsigned>(u->contractions) + at[1]] : 0;
        if (pair) {
          u = units + pair;
          at += 2;
        } else {
          ++at;
        }
      } else {
        at += longestContraction(u, at, end);
      }
      std::memcpy(p, u->primary, sizeof u->primary);
      std::memcpy(s, u->secondary, sizeof u->secondary);
      std::memcpy(t, u->tertiary, sizeof u->tertiary);
      p += u->primaryLength;
      s += u->secondaryLength;
      t += u->tertiaryLength;
    }
    *p++ = 1;
    p = secondaryLevel_.squeeze(rawSecondary, static_cast<std::size_t>(s - rawSecondary), p);
    *p++ = 1;
    p = tertiaryLevel_.squeeze(rawTertiary, static_cast<std::size_t>(t - rawTertiary), p);
    out.append(reinterpret_cast<const char*>(key), static_cast<std::size_t>(p - key));
  }

 private:
  // A unit a text is read in (a byte or a contraction) with the codes of
  // its weights (a secondary or tertiary 0 for the common weight), and
  // for a byte what contractions start with it: 0 none, a row of pairs_
  // when they are all of two bytes, -1 longer ones too (listed in
  // contractions_).
  static constexpr unsigned kMaxElements = 4;
  struct alignas(32) Unit {
    std::uint8_t primary[2 * kMaxElements] = {};
    std::uint8_t secondary[kMaxElements] = {};
    std::uint8_t tertiary[kMaxElements] = {};
    std::uint8_t primaryLength = 0, secondaryLength = 0, tertiaryLength = 0;
    std::int16_t contractions = 0;
  };
  struct Contraction {
    std::string bytes;
    std::uint16_t unit;
  };
  static constexpr std::size_t kMaxContraction = 8;
  static constexpr std::size_t kStackBytes = 4096;
  static constexpr std::size_t kRawSlack = 64;

  KeyTable() { contractionsFrom_.fill(-1); }

  bool fill(const UCollator* collator) {
    ElementReader reader(collator);
    std::vector<Elements> unitElements(256);
    for (int b = 0; b < 256; ++b) {
      const UChar c = unicodeOf(static_cast<unsigned char>(b));
      if (!reader.read(&c, 1, unitElements[b])) return false;
    }
    const std::vector<Elements> singles = unitElements;

    // The contractions, each a unit of its own, listed by their first byte
    // longest first.
    auto listed = codePageContractions(collator);
    if (!listed) return false;
    std::vector<std::string> contractionTexts = std::move(*listed);
    if (contractionTexts.size() > 10000) return false;  // units are numbered in 16 bits
    std::sort(contractionTexts.begin(), contractionTexts.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size() || (a.size() == b.size() && a < b); });
    std::string alphabet = "a";
    alphabet += static_cast<char>(0x81);  // a character the collation ignores
    for (const std::string& text : contractionTexts) {
      if (text.size() > kMaxContraction) return false;
      Elements es;
      if (!reader.read(text, es)) return false;
      const auto first = static_cast<unsigned char>(text[0]);
      if (contractionsFrom_[first] < 0) {
        contractionsFrom_[first] = static_cast<std::int16_t>(contractions_.size());
        contractions_.emplace_back();
      }
      contractions_[static_cast<std::size_t>(contractionsFrom_[first])].push_back(
          {text, static_cast<std::uint16_t>(unitElements.size())});
      unitElements.push_back(std::move(es));
      for (char c : text)
        if (alphabet.find(c) == std::string::npos) alphabet += c;
    }

    // That reading must give ICU's elements: for each contraction, for it
    // next to each character that takes part in one, and for each pair of
    // such characters.
    std::vector<std::string> checks;
    for (const std::string& text : contractionTexts) {
      checks.push_back(text);
      for (char c : alphabet) {
        checks.push_back(c + text);
        checks.push_back(text + c);
      }
    }
    if (!contractionTexts.empty())
      for (char a : alphabet)
        for (char b : alphabet) checks.push_back(std::string{a, b});
    Elements expected;
    for (const std::string& text : checks)
      if (!reader.read(text, expected) || read(text, unitElements) != expected) return false;

    // The codes of the weights.
    std::vector<std::uint32_t> primaries;
    std::vector<std::uint16_t> secondaries, tertiaries;
    for (const Elements& es : unitElements) {
      if (es.size() > kMaxElements) return false;
      for (const Element& e : es) {
        if (e.primary) primaries.push_back(e.primary);
        if (e.secondary) secondaries.push_back(e.secondary);
        if (e.tertiary) tertiaries.push_back(e.tertiary);
      }
    }
    const auto distinct = [](auto& v) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    distinct(primaries);
    distinct(secondaries);
    distinct(tertiaries);
    if (primaries.size() > 254 * 254 || secondaries.empty() || tertiaries.empty()) return false;
    const bool widePrimaries = primaries.size() > 254;
    if (!secondaryLevel_.assign(secondaries, mostFrequent(singles, [](const Element& e) { return e.secondary; })) ||
        !tertiaryLevel_.assign(tertiaries, mostFrequent(singles, [](const Element& e) { return e.tertiary; })))
      return false;

    units_.resize(unitElements.size());
    for (std::size_t i = 0; i < unitElements.size(); ++i) {
      Unit& u = units_[i];
      for (const Element& e : unitElements[i]) {
        if (e.primary) {
          const auto rank = static_cast<unsigned>(std::lower_bound(primaries.begin(), primaries.end(), e.primary) -
                                                  primaries.begin());
          if (widePrimaries) {
            u.primary[u.primaryLength++] = static_cast<std::uint8_t>(2 + rank / 254);
            u.primary[u.primaryLength++] = static_cast<std::uint8_t>(2 + rank % 254);
          } else {
            u.primary[u.primaryLength++] = static_cast<std::uint8_t>(2 + rank);
          }
        }
        if (e.secondary) u.secondary[u.secondaryLength++] = secondaryLevel_.code(e.secondary);
        if (e.tertiary) u.tertiary[u.tertiaryLength++] = tertiaryLevel_.code(e.tertiary);
      }
    }
    pairs_.assign(256, 0);  // row 0: no byte makes a pair
    for (int b = 0; b < 256; ++b) {
      if (contractionsFrom_[b] < 0) continue;
      const auto& list = contractions_[static_cast<std::size_t>(contractionsFrom_[b])];
      Unit& u = units_[static_cast<std::size_t>(b)];
      if (std::all_of(list.begin(), list.end(), [](const Contraction& c) { return c.bytes.size() == 2; })) {
        u.contractions = static_cast<std::int16_t>(pairs_.size() / 256);
        pairs_.resize(pairs_.size() + 256, 0);
        for (const Contraction& c : list)
          pairs_[pairs_.size() - 256 + static_cast<unsigned char>(c.bytes[1])] = c.unit;
      } else {
        u.contractions = -1;
      }
    }
    // The room a key's levels take per byte of text, at most.
    for (std::size_t i = 0; i < unitElements.size(); ++i) {
      const std::size_t bytes = i < 256 ? 1 : contractionBytes(i);
      primaryBytesPerByte_ = std::max(primaryBytesPerByte_, (units_[i].primaryLength + bytes - 1) / bytes);
      elementsPerByte_ = std::max(elementsPerByte_, (unitElements[i].size() + bytes - 1) / bytes);
    }
    return true;
  }

  // The length of the contraction of unit `unit`.
  std::size_t contractionBytes(std::size_t unit) const {
    for (const auto& list : contractions_)
      for (const Contraction& c : list)
        if (c.unit == unit) return c.bytes.size();
    return 1;
  }

  // The number of bytes of the longest contraction at `at`, whose first
  // byte's unit is `u`, and its unit in `u` (1 and `u` as it is when none
  // matches).
  std::size_t longestContraction(const Unit*& u, const std::uint8_t* at, const std::uint8_t* end) const {
    const auto left = static_cast<std::size_t>(end - at);
    for (const Contraction& c : contractions_[static_cast<std::size_t>(contractionsFrom_[*at])])
      if (c.bytes.size() <= left && std::memcmp(c.bytes.data(), at, c.bytes.size()) == 0) {
        u = &units_[c.unit];  // the longest, as they are listed longest first
        return c.bytes.size();
      }
    return 1;
  }

  // The elements of `text` read unit by unit, as append reads it.
  Elements read(std::string_view text, const std::vector<Elements>& unitElements) const {
    Elements out;
    std::size_t at = 0;
    while (at < text.size()) {
      const auto byte = static_cast<unsigned char>(text[at]);
      std::size_t unit = byte, length = 1;
      if (contractionsFrom_[byte] >= 0)
        for (const Contraction& c : contractions_[static_cast<std::size_t>(contractionsFrom_[byte])])
          if (text.substr(at, c.bytes.size()) == c.bytes) {
            unit = c.unit;
            length = c.bytes.size();
            break;
          }
      out.insert(out.end(), unitElements[unit].begin(), unitElements[unit].end());
      at += length;
    }
    return out;
  }

  std::vector<Unit> units_;  // the 256 bytes, then the contractions
  std::vector<std::uint16_t> pairs_;  // rows of 256: the unit of a byte's pair with the next one, 0 none
  std::array<std::int16_t, 256> contractionsFrom_;
  std::vector<std::vector<Contraction>> contractions_;
  RunLevel secondaryLevel_, tertiaryLevel_;
  std::size_t primaryBytesPerByte_ = 1, elementsPerByte_ = 1;
};

}  // namespace

struct Collator::Impl {
  explicit Impl(UCollator* collator) : icu(collator) {}
  IcuCollators icu;
  std::unique_ptr<KeyTable> table;  // null: ICU's keys
};

Collator::Collator() : Collator(userLocale().c_str()) {}

Collator::Collator(const char* locale, Keys keys) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("Cannot open the collation for locale ") + locale);
  impl_ = std::make_unique<Impl>(collator);
  // Tertiary: letters with diacritics and upper and lower case all count.
  ucol_setStrength(collator, UCOL_TERTIARY);
  if (keys == Keys::Table) impl_->table = KeyTable::build(collator);
}

Collator::~Collator() = default;

bool Collator::tableKeys() const { return impl_->table != nullptr; }

int Collator::compare(std::string_view a, std::string_view b) const {
  const Utf16 ua(a), ub(b);
  const IcuCollators::Borrowed collator(impl_->icu);
  switch (ucol_strcoll(collator.get(), ua.data(), ua.size(), ub.data(), ub.size())) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    default: return 0;
  }
}

void Collator::appendSortKey(std::string_view text, std::string& out) const {
  if (impl_->table) {
    impl_->table->append(text, out);
    return;
  }
  const Utf16 u(text);
  const std::size_t start = out.size();
  const IcuCollators::Borrowed collator(impl_->icu);
  // Short texts give keys of a few bytes per character; guess generously
  // and ask again only when the guess was short.
  std::size_t room = 4 * text.size() + 16;
  for (;;) {
    out.resize(start + room);
    const int32_t needed = ucol_getSortKey(collator.get(), u.data(), u.size(),
                                           reinterpret_cast<uint8_t*>(out.data() + start),
                                           static_cast<int32_t>(room));
    if (needed <= 0) throw std::runtime_error("Cannot compute a sort key");
    if (static_cast<std::size_t>(needed) <= room) {
      out.resize(start + static_cast<std::size_t>(needed) - 1);  // without the terminating zero
      return;
    }
    room = static_cast<std::size_t>(needed);
  }
}

}  // namespace store

#endif  // ICU
