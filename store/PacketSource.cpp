/*
 * Implements the two packet windows. MemorySource views the whole packet. FileSource keeps a
 * buffer of kWindow bytes at first, either reading its own FileReader in sequence or reading a
 * shared one by offset from a start point; tailFrom makes the second kind. advance moves the kept
 * bytes to the front and refills, doubling the buffer when it is full and nothing is consumed. The
 * UTF-8 check and bytesAt read the file by offset, apart from the window.
 */
#include "PacketSource.h"

#include <algorithm>
#include <cstring>

#include "CodePage.h"

namespace store::packet {

namespace {

// The length of the longest prefix of `p` that does not end inside a
// multi-byte UTF-8 sequence.
std::size_t completeSequences(const char* p, std::size_t n) {
  // Looks back at most three bytes for a lead byte: for an input ending E2 82 it returns n - 2,
  // and for one ending E2 82 AC it returns n.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(p[n - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return len > back ? n - back : n;
  }
  // An empty input, or three continuation bytes with no lead byte in reach, leaves n as it is for
  // the validator to judge.
  return n;
}

}  // namespace

bool MemorySource::wholeIsValidUtf8() { return cp1250::isValidUtf8(all_); }

std::string MemorySource::bytesAt(std::uint64_t at, std::size_t n) {
  // An offset past the end gives an empty string; substr shortens a read that runs past the end.
  return at > all_.size() ? std::string() : std::string(all_.substr(static_cast<std::size_t>(at), n));
}

FileSource::FileSource(const std::filesystem::path& path) : own_(std::make_unique<files::FileReader>(path)) {
  cap_ = kWindow;
  buf_ = std::make_unique_for_overwrite<char[]>(cap_);
  atEnd_ = false;
  fill();
}

FileSource::FileSource(files::FileReader& shared, std::uint64_t at) : shared_(&shared), next_(at) {
  offset_ = at;
  cap_ = kWindow;
  buf_ = std::make_unique_for_overwrite<char[]>(cap_);
  atEnd_ = false;
  fill();
}

std::unique_ptr<Source> FileSource::tailFrom(std::uint64_t at) {
  // No tail is made at or past the end of the file.
  if (at >= file().size()) return nullptr;
  return std::make_unique<FileSource>(file(), at);
}

void FileSource::advance(std::size_t consumed) {
  consumed = std::min(consumed, size_);
  // Nothing consumed from a full window means one piece fills it, so the buffer doubles and keeps
  // every byte.
  if (consumed == 0 && size_ == cap_) {
    auto bigger = std::make_unique_for_overwrite<char[]>(cap_ * 2);
    std::memcpy(bigger.get(), buf_.get(), size_);
    buf_ = std::move(bigger);
    cap_ *= 2;
  } else if (consumed > 0) {
    std::memmove(buf_.get(), buf_.get() + consumed, size_ - consumed);
    size_ -= consumed;
    offset_ += consumed;
  }
  fill();
}

bool FileSource::wholeIsValidUtf8() {
  // A pass of its own over the file; a sequence cut by the end of a piece
  // is carried over to the next.
  auto piece = std::make_unique_for_overwrite<char[]>(kWindow + 4);
  std::size_t carry = 0;
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t got = file().readAt(piece.get() + carry, kWindow, at);
    at += got;
    const std::size_t n = carry + got;
    // A read of 0 bytes ends the pass, and the carried bytes are then checked as they are, so a
    // sequence cut by the end of the file fails.
    const bool last = got == 0;
    const std::size_t cut = last ? n : completeSequences(piece.get(), n);
    if (!cp1250::isValidUtf8(std::string_view(piece.get(), cut))) return false;
    if (last) return true;
    carry = n - cut;
    std::memmove(piece.get(), piece.get() + cut, carry);
  }
}

std::string FileSource::bytesAt(std::uint64_t at, std::size_t n) {
  std::string s(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const std::size_t r = file().readAt(s.data() + got, n - got, at + got);
    // Stops at the end of the file, so the string can be shorter than n.
    if (r == 0) break;
    got += r;
  }
  s.resize(got);
  return s;
}

void FileSource::fill() {
  // Reads until the buffer is full or a read gives 0 bytes; data_ is reset afterwards because the
  // buffer may have been replaced.
  while (size_ < cap_ && !atEnd_) {
    std::size_t r;
    if (shared_) {
      r = shared_->readAt(buf_.get() + size_, cap_ - size_, next_);
      next_ += r;
    } else {
      r = own_->read(buf_.get() + size_, cap_ - size_);
    }
    if (r == 0)
      atEnd_ = true;
    else
      size_ += r;
  }
  data_ = buf_.get();
}

}  // namespace store::packet
