#include "RecordTable.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "SystemMemory.h"

namespace store {

namespace {
constexpr std::uint32_t kNoValue = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kHugePage = 2u << 20;
#ifdef ODK_SMALL_CHUNKS
// Builds that make thousands of small tables a second (the fuzzing build)
// take small chunks: a fresh 4 MiB block per table costs more than the work.
constexpr std::size_t kChunkSize = 64u << 10;
constexpr std::size_t kChunkAlign = 4u << 10;
#else
constexpr std::size_t kChunkSize = 4u << 20;
constexpr std::size_t kChunkAlign = kHugePage;
#endif

// A value's length is kept in front of it as a code of 7 bits a byte (the
// high bit set on every byte but the last, the lowest bits first): 0 for
// no value, else the length plus one. The texts of a register are short:
// one byte each.
std::size_t codeSize(std::size_t code) {
  std::size_t n = 1;
  while (code >= 0x80) {
    code >>= 7;
    ++n;
  }
  return n;
}

unsigned char* putCode(unsigned char* p, std::size_t code) {
  while (code >= 0x80) {
    *p++ = static_cast<unsigned char>(code | 0x80);
    code >>= 7;
  }
  *p++ = static_cast<unsigned char>(code);
  return p;
}

// The rest of a code whose first byte `first` (high bit set) came before `p`.
std::size_t restOfCode(const unsigned char*& p, std::size_t first) {
  std::size_t code = first & 0x7F;
  for (int shift = 7;; shift += 7) {
    const unsigned char b = *p++;
    code |= std::size_t(b & 0x7F) << shift;
    if (b < 0x80) return code;
  }
}

char* newChunk(std::size_t bytes) {
  auto* p = static_cast<char*>(::operator new(bytes, std::align_val_t(kChunkAlign)));
  // Loading a large register fills hundreds of megabytes at once.
  if (bytes >= kHugePage) sysmem::adviseHugePages(p, bytes);
  return p;
}
}  // namespace

void RecordTable::ChunkDelete::operator()(char* p) const noexcept {
  ::operator delete(p, std::align_val_t(kChunkAlign));
}

std::vector<FieldDef> addressFieldDefs() {
  return {{"Nazev", "string", 80, false},
          {"Http", "string", 255, false},
          {"Kod", "string", 20, false},
          {"Popis", "string", 255, false}};
}

RecordTable::RecordTable(std::vector<FieldDef> defs) : defs_(std::move(defs)) {}

RecordTable::RecordTable(RecordTable&& other) noexcept
    : defs_(std::move(other.defs_)),
      chunks_(std::move(other.chunks_)),
      chunkFree_(std::exchange(other.chunkFree_, 0)),
      chunkPos_(std::exchange(other.chunkPos_, nullptr)),
      recs_(std::move(other.recs_)),
      live_(std::exchange(other.live_, 0)) {
  other.defs_.clear();
  other.chunks_.clear();
  other.recs_.clear();
}

RecordTable& RecordTable::operator=(RecordTable&& other) noexcept {
  if (this != &other) {
    defs_ = std::move(other.defs_);
    chunks_ = std::move(other.chunks_);
    chunkFree_ = std::exchange(other.chunkFree_, 0);
    chunkPos_ = std::exchange(other.chunkPos_, nullptr);
    recs_ = std::move(other.recs_);
    live_ = std::exchange(other.live_, 0);
    other.defs_.clear();
    other.chunks_.clear();
    other.recs_.clear();
  }
  return *this;
}

char* RecordTable::allocate(std::size_t bytes) {
  if (bytes > kChunkSize / 4) {
    // A large blob gets a chunk of its own; the current chunk goes on being
    // filled (its memory does not move when the chunk list grows).
    std::unique_ptr<char[], ChunkDelete> own(newChunk(bytes));
    chunks_.push_back(std::move(own));
    return chunks_.back().get();
  }
  // A record of a table without fields is an empty blob, but its pointer
  // must still be non-null: null marks a removed record.
  if (bytes > chunkFree_ || chunkPos_ == nullptr) {
    std::unique_ptr<char[], ChunkDelete> chunk(newChunk(kChunkSize));
    chunks_.push_back(std::move(chunk));
    chunkPos_ = chunks_.back().get();
    chunkFree_ = kChunkSize;
  }
  char* p = chunkPos_;
  chunkPos_ += bytes;
  chunkFree_ -= bytes;
  return p;
}

const char* RecordTable::store(std::span<const Value> values) {
  const int fields = fieldCount();
  std::size_t bytes = 0;
  for (int f = 0; f < fields; ++f) {
    if (f < static_cast<int>(values.size()) && values[f]) {
      if (values[f]->size() >= kNoValue) throw std::length_error("value too long");
      bytes += codeSize(values[f]->size() + 1) + values[f]->size();
    } else {
      bytes += 1;
    }
  }
  char* blob = allocate(bytes);
  auto* p = reinterpret_cast<unsigned char*>(blob);
  for (int f = 0; f < fields; ++f) {
    if (f < static_cast<int>(values.size()) && values[f]) {
      const std::size_t len = values[f]->size();
      p = putCode(p, len + 1);
      if (len) std::memcpy(p, values[f]->data(), len);
      p += len;
    } else {
      *p++ = 0;
    }
  }
  return blob;
}

RecId RecordTable::append(std::span<const Value> values) {
  if (recs_.size() >= std::numeric_limits<RecId>::max()) throw std::length_error("too many records");
  recs_.push_back(store(values));
  ++live_;
  return static_cast<RecId>(recs_.size() - 1);
}

void RecordTable::appendAll(RecordTable&& tail) {
  if (recs_.size() + tail.recs_.size() > std::numeric_limits<RecId>::max()) throw std::length_error("too many records");
  // The chunk being filled stays current: its memory does not move.
  chunks_.reserve(chunks_.size() + tail.chunks_.size());
  for (auto& chunk : tail.chunks_) chunks_.push_back(std::move(chunk));
  recs_.insert(recs_.end(), tail.recs_.begin(), tail.recs_.end());
  live_ += tail.live_;
  tail = RecordTable();
}

void RecordTable::replace(RecId id, std::span<const Value> values) {
  if (!alive(id)) throw std::out_of_range("no such record");
  // The old blob stays in its chunk unused; edits are rare against the size
  // of a register, and the next load packs everything again.
  recs_[id] = store(values);
}

void RecordTable::remove(RecId id) {
  if (!alive(id)) throw std::out_of_range("no such record");
  recs_[id] = nullptr;
  --live_;
}

void RecordTable::takeRecords(RecordTable&& other) {
  if (&other == this) return;
  if (other.fieldCount() != fieldCount()) throw std::invalid_argument("records of another table");
  if (recs_.size() + other.live_ >= std::numeric_limits<RecId>::max()) throw std::length_error("too many records");
  recs_.reserve(recs_.size() + other.live_);
  chunks_.reserve(chunks_.size() + other.chunks_.size());
  for (auto& c : other.chunks_) chunks_.push_back(std::move(c));
  for (const char* r : other.recs_)
    if (r) recs_.push_back(r);
  live_ += other.live_;
  other = RecordTable(std::move(other.defs_));
}

Value RecordTable::value(RecId id, int def) const {
  const auto* p = reinterpret_cast<const unsigned char*>(recs_[id]);
  for (int f = 0;; ++f) {
    std::size_t code = *p++;
    if (code >= 0x80) code = restOfCode(p, code);
    if (f == def) {
      if (code == 0) return std::nullopt;
      return std::string_view(reinterpret_cast<const char*>(p), code - 1);
    }
    if (code) p += code - 1;
  }
}

std::vector<Value> RecordTable::values(RecId id) const {
  std::vector<Value> out;
  out.reserve(defs_.size());
  for (int f = 0; f < fieldCount(); ++f) out.push_back(value(id, f));
  return out;
}

}  // namespace store
