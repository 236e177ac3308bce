#include "TextScan.h"

#include <bit>

#include "CodePage.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ODK_SCAN_SSE2 1
#else
#define ODK_SCAN_SSE2 0
#endif

namespace store {

namespace {

const auto& kLower = cp1250::detail::kLower;

// The bytes that lower-case to `c`, at most `room` of them; the count of
// all of them.
int bytesLoweringTo(unsigned char c, unsigned char* out, int room) {
  int n = 0;
  for (int b = 0; b < 256; ++b) {
    if (kLower[b] != c) continue;
    if (n < room) out[n] = static_cast<unsigned char>(b);
    ++n;
  }
  return n;
}

}  // namespace

LoweredNeedle::LoweredNeedle(std::string needle) : needle_(std::move(needle)) {
  if (!needle_.empty()) firstCount_ = bytesLoweringTo(static_cast<unsigned char>(needle_[0]), first_, 2);
  if (needle_.size() > 1) secondCount_ = bytesLoweringTo(static_cast<unsigned char>(needle_[1]), second_, 2);
}

bool LoweredNeedle::matchesAt(const unsigned char* p) const {
  const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
  for (std::size_t i = 0; i < needle_.size(); ++i)
    if (kLower[p[i]] != n[i]) return false;
  return true;
}

bool LoweredNeedle::equals(std::string_view text) const {
  return text.size() == needle_.size() && matchesAt(reinterpret_cast<const unsigned char*>(text.data()));
}

bool LoweredNeedle::foundIn(std::string_view text) const {
  const std::size_t m = needle_.size();
  if (m == 0) return true;
  if (text.size() < m) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last = text.size() - m;  // the last place the needle can start
  std::size_t i = 0;
#if ODK_SCAN_SSE2
  // Sixteen places at a time: a place is a candidate when its byte lowers to
  // the needle's first and the next byte to its second; only candidates are
  // compared in full. Loads stay within the text.
  if (firstCount_ >= 1 && firstCount_ <= 2 && (m == 1 || (secondCount_ >= 1 && secondCount_ <= 2))) {
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0]));
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(first_[firstCount_ - 1]));
    const __m128i s0 = _mm_set1_epi8(static_cast<char>(m > 1 ? second_[0] : 0));
    const __m128i s1 = _mm_set1_epi8(static_cast<char>(m > 1 ? second_[secondCount_ - 1] : 0));
    const std::size_t span = m > 1 ? 17 : 16;  // bytes one step reads
    for (; i + span <= text.size() && i <= last; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
      if (m > 1) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
        hit = _mm_and_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(b, s0), _mm_cmpeq_epi8(b, s1)));
      }
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      while (mask) {
        const unsigned k = static_cast<unsigned>(std::countr_zero(mask));
        if (i + k <= last && matchesAt(t + i + k)) return true;
        mask &= mask - 1;
      }
    }
  }
#endif
  const unsigned char n0 = static_cast<unsigned char>(needle_[0]);
  for (; i <= last; ++i)
    if (kLower[t[i]] == n0 && matchesAt(t + i)) return true;
  return false;
}

}  // namespace store
