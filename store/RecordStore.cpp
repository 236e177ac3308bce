#include "RecordStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "CodePage.h"
#include "Collation.h"
#include "DataPacket.h"
#include "LongWork.h"
#include "TextScan.h"

namespace store {

namespace {

constexpr RecId kNone = std::numeric_limits<RecId>::max();

// Makes room for `n` elements and a quarter more, so that the records
// stored one by one after a load or a sort do not each time copy arrays
// of a million entries (a stored record must not wait for that).
template <class V>
void reserveAhead(V& v, std::size_t n) {
  if (v.capacity() < n) v.reserve(n + n / 4 + 1024);
}

// Sort keys of one field definition, kept per RecId so that a sort, a
// re-sort and the placing of a stored record never ask the collator twice
// about the same value. A key is a class byte (0 no value, 1 the empty
// text, 2 a text) followed, for a text, by the collator's key; the first
// eight bytes, big-endian and zero-padded, also sit in `prefix` so that
// most comparisons of a sort touch one array and no key.
class SortKeys {
 public:
  static constexpr char kNoValueKey[1] = {'\0'};
  static constexpr char kEmptyKey[1] = {'\1'};

  void grow(RecId limit) {
    if (key_.size() >= limit) return;
    reserveAhead(prefix_, limit);
    reserveAhead(key_, limit);
    reserveAhead(length_, limit);
    prefix_.resize(limit, 0);
    key_.resize(limit, nullptr);
    length_.resize(limit, 0);
  }
  bool has(RecId id) const { return id < key_.size() && key_[id] != nullptr; }
  void invalidate(RecId id) {
    if (id < key_.size()) key_[id] = nullptr;
  }

  void compute(RecId id, Value v, const Collator& collator, std::string& scratch) {
    grow(id + 1);
    computeInto(id, v, collator, scratch, arena_);
  }

  // The keys of every live record that has none, on all cores; a record's
  // entries are its own, so the threads share nothing but the collator and
  // the list of memory chunks.
  void computeMissing(const RecordTable& table, int def, const Collator& collator, Progress& progress) {
    grow(table.idLimit());
    std::mutex chunksLock;
    parallelFor(table.idLimit(), [&](std::size_t from, std::size_t to) {
      Arena local(kPieceChunk);
      std::string scratch;
      for (std::size_t i = from; i < to; ++i) {
        const RecId id = static_cast<RecId>(i);
        if (table.alive(id) && !key_[id]) computeInto(id, table.value(id, def), collator, scratch, local);
      }
      progress.add(to - from);
      std::lock_guard lock(chunksLock);
      for (auto& c : local.chunks) arena_.chunks.push_back(std::move(c));
    }, 8192);
  }

  std::uint64_t prefix(RecId id) const { return prefix_[id]; }
  std::uint32_t length(RecId id) const { return length_[id]; }
  // Bytes `from` to `from` + 7 of the key, big-endian, zero past its end.
  std::uint64_t chunk(RecId id, std::uint32_t from) const {
    const std::uint32_t len = length_[id];
    const char* key = key_[id];
    std::uint64_t c = 0;
    if (from + 8 <= len) {
      unsigned char b[8];
      std::memcpy(b, key + from, 8);
      for (unsigned char x : b) c = (c << 8) | x;
      return c;
    }
    for (std::uint32_t i = from; i < from + 8; ++i) c = (c << 8) | (i < len ? static_cast<unsigned char>(key[i]) : 0u);
    return c;
  }

  // Order of two records whose prefixes are equal: the whole keys, then
  // the natural order, so that equal values keep their natural order and
  // every record has exactly one place.
  bool tieLess(RecId a, RecId b) const {
    const std::uint32_t la = length_[a], lb = length_[b];
    if (la > 8 || lb > 8) {
      const int c = std::memcmp(key_[a], key_[b], std::min(la, lb));
      if (c != 0) return c < 0;
      if (la != lb) return la < lb;
    }
    return a < b;
  }
  bool less(RecId a, RecId b) const {
    if (prefix_[a] != prefix_[b]) return prefix_[a] < prefix_[b];
    return tieLess(a, b);
  }

 private:
  // Memory for keys, taken a chunk at a time.
  struct Arena {
    explicit Arena(std::size_t chunk) : chunkSize(chunk) {}
    const char* keep(const std::string& key) {
      if (key.size() > free) {
        const std::size_t size = std::max(chunkSize, key.size());
        chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        pos = chunks.back().get();
        free = size;
      }
      char* at = pos;
      std::memcpy(at, key.data(), key.size());
      pos += key.size();
      free -= key.size();
      return at;
    }
    std::size_t chunkSize;
    std::vector<std::unique_ptr<char[]>> chunks;
    char* pos = nullptr;
    std::size_t free = 0;
  };

  void computeInto(RecId id, Value v, const Collator& collator, std::string& scratch, Arena& arena) {
    const char* key;
    std::size_t len = 1;
    if (!v) {
      key = kNoValueKey;
    } else if (v->empty()) {
      key = kEmptyKey;
    } else {
      scratch.assign(1, '\2');
      collator.appendSortKey(*v, scratch);
      key = arena.keep(scratch);
      len = scratch.size();
    }
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
      p = (p << 8) | (i < len ? static_cast<unsigned char>(key[i]) : 0u);
    prefix_[id] = p;
    key_[id] = key;
    length_[id] = static_cast<std::uint32_t>(len);
  }

  static constexpr std::size_t kChunk = 1u << 20;
  // A piece of a parallel computation fills chunks of its own; smaller ones
  // waste less in the piece's last chunk.
  static constexpr std::size_t kPieceChunk = 1u << 18;
  std::vector<std::uint64_t> prefix_;
  std::vector<const char*> key_;  // nullptr: not computed, or the value changed
  std::vector<std::uint32_t> length_;
  Arena arena_{kChunk};
};

struct SortItem {
  std::uint64_t chunk;  // eight bytes of the key, from the depth being sorted
  RecId id;
};

// Stable LSD radix sort of items by chunk; a byte that all items share
// costs one counting pass and no move.
void radixSort(SortItem* items, SortItem* temp, std::size_t n) {
  std::array<std::array<std::size_t, 256>, 8> counts{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t c = items[i].chunk;
    for (int b = 0; b < 8; ++b) ++counts[b][(c >> (8 * b)) & 0xFF];
  }
  SortItem* from = items;
  SortItem* to = temp;
  for (int b = 0; b < 8; ++b) {
    auto& count = counts[b];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;
    std::size_t sum = 0;
    for (std::size_t& c : count) sum += std::exchange(c, sum);
    for (std::size_t i = 0; i < n; ++i) to[count[(from[i].chunk >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + n, items);
}

// Sorts items that arrive in natural order by whole keys, equal keys
// staying in natural order, comparing only the eight-byte chunks held in
// the items: a run of equal chunks is sorted again by the next eight
// bytes. Keys are thus read once per level rather than once per
// comparison, which matters for texts with long common beginnings (web
// addresses).
void sortByKeys(SortItem* items, SortItem* temp, std::size_t n, std::uint32_t depth, const SortKeys& keys) {
  if (n >= 2048) {
    radixSort(items, temp, n);
  } else {
    std::sort(items, items + n, [](const SortItem& a, const SortItem& b) {
      return a.chunk != b.chunk ? a.chunk < b.chunk : a.id < b.id;
    });
  }
  const std::uint32_t next = depth + 8;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    bool longer = keys.length(items[i].id) > next;
    while (j < n && items[j].chunk == items[i].chunk) longer |= keys.length(items[j++].id) > next;
    // Keys that all end within these eight bytes are equal, and already in
    // natural order.
    if (j - i > 1 && longer) {
      for (std::size_t k = i; k < j; ++k) items[k].chunk = keys.chunk(items[k].id, next);
      sortByKeys(items + i, temp + i, j - i, next, keys);
    }
    i = j;
  }
}

// Sorts items that arrive in natural order on all cores: each core sorts a
// part, and the sorted parts are merged, pairwise, again on all cores.
// Equal keys keep their natural order, since every part holds RecIds above
// those of the parts before it.
void sortItems(std::vector<SortItem>& items, const SortKeys& keys) {
  const std::size_t n = items.size();
  std::vector<SortItem> temp(n);
  std::size_t parts = 1;
  while (parts * 2 <= workerCount() && parts < 8 && n / (parts * 2) >= 16384) parts *= 2;
  std::vector<std::size_t> bounds;
  for (std::size_t p = 0; p <= parts; ++p) bounds.push_back(n * p / parts);
  parallelFor(parts, [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p)
      sortByKeys(items.data() + bounds[p], temp.data() + bounds[p], bounds[p + 1] - bounds[p], 0, keys);
  }, 1);
  if (parts == 1) return;
  auto less = [&](const SortItem& a, const SortItem& b) {
    return a.chunk != b.chunk ? a.chunk < b.chunk : keys.tieLess(a.id, b.id);
  };
  // The chunks are the keys' first eight bytes again after the sort went
  // deeper: the merge compares prefixes first.
  parallelFor(n, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) items[i].chunk = keys.prefix(items[i].id);
  });
  SortItem* from = items.data();
  SortItem* to = temp.data();
  for (std::size_t width = 1; width < parts; width *= 2) {
    const std::size_t merges = parts / (width * 2);
    parallelFor(merges, [&](std::size_t a, std::size_t b) {
      for (std::size_t m = a; m < b; ++m) {
        const std::size_t lo = bounds[m * 2 * width], mid = bounds[m * 2 * width + width],
                          hi = bounds[m * 2 * width + 2 * width];
        std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
      }
    }, 1);
    std::swap(from, to);
  }
  if (from != items.data()) std::copy(from, from + n, items.data());
}

// Every live record in the order of its keys (all computed).
std::vector<RecId> sortedByKeys(const RecordTable& table, const SortKeys& keys) {
  std::vector<SortItem> items;
  items.reserve(table.liveCount());
  table.forEachLive([&](RecId id) { items.push_back({keys.prefix(id), id}); });
  sortItems(items, keys);
  std::vector<RecId> order;
  reserveAhead(order, items.size());
  for (const SortItem& item : items) order.push_back(item.id);
  return order;
}

std::string_view storedForm(std::string_view text, int width) {
  if (width >= 0 && text.size() > static_cast<std::size_t>(width)) text = text.substr(0, static_cast<std::size_t>(width));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

struct RecordStore::Impl {
  std::string sortLocale;
  std::unique_ptr<Collator> collator;
  std::vector<std::unique_ptr<SortKeys>> keys;  // per field definition
  std::string scratch;
  int sortDef = -1;  // definition the view is sorted by; -1 natural order

  // Grows with every change of the records (stored, deleted, imported).
  std::uint64_t contentGeneration = 0;
  // The order of every field the view was sorted by before, as it was at
  // contentGeneration `generation`: sorting by it again while the records
  // are unchanged takes a copy.
  struct KeptOrder {
    std::vector<RecId> order;
    std::uint64_t generation = 0;
    bool valid = false;
  };
  std::vector<KeptOrder> keptOrders;  // per field definition

  // The filter as a value (setContainsFilter): the definition and the
  // lower-cased text, for a scan on all cores; -1 for a predicate of the
  // caller's.
  int containsDef = -1;
  std::shared_ptr<const LoweredNeedle> containsNeedle;

  // Every live record in the current order; while filtering is off this is
  // the view itself.
  std::vector<RecId> order;
  // While filtering is on: the accepted records in the current order, and
  // the verdict for every record (by RecId).
  std::vector<RecId> filteredView;
  std::vector<std::uint8_t> accepted;

  int cur = -1;           // index of the current record in the view
  RecId testing = kNone;  // record under the filter predicate

  // The values of the editing or appending state, per field definition.
  std::vector<std::string> buffer;
  std::vector<std::uint8_t> bufferHas;

  std::function<bool()> predicate;

  struct Entry {
    int id;
    Listener listener;
  };
  std::vector<Entry> listeners;
  int nextListener = 1;
  int notifying = 0;

  std::vector<RecId>& view(bool filtered) { return filtered ? filteredView : order; }

  void keepOrder(int def, std::vector<RecId>&& o) {
    if (def < 0) return;
    if (keptOrders.size() <= static_cast<std::size_t>(def)) keptOrders.resize(static_cast<std::size_t>(def) + 1);
    KeptOrder& k = keptOrders[def];
    k.order = std::move(o);
    k.generation = contentGeneration;
    k.valid = true;
  }
  const std::vector<RecId>* keptOrder(int def) const {
    if (def < 0 || keptOrders.size() <= static_cast<std::size_t>(def)) return nullptr;
    const KeptOrder& k = keptOrders[def];
    return k.valid && k.generation == contentGeneration ? &k.order : nullptr;
  }
  void forgetOrders() { keptOrders.clear(); }

  const Collator& theCollator() {
    if (!collator)
      collator = sortLocale.empty() ? std::make_unique<Collator>() : std::make_unique<Collator>(sortLocale.c_str());
    return *collator;
  }

  SortKeys& keysOf(int def) {
    if (keys.size() <= static_cast<std::size_t>(def)) keys.resize(static_cast<std::size_t>(def) + 1);
    if (!keys[def]) keys[def] = std::make_unique<SortKeys>();
    return *keys[def];
  }

  void computeKey(const RecordTable& table, int def, RecId id) {
    keysOf(def).compute(id, table.value(id, def), theCollator(), scratch);
  }

  // A value of `id` changed: the keys of every definition are stale; the
  // sort field's key is computed at once because the view needs it.
  void valuesChanged(const RecordTable& table, RecId id) {
    for (auto& k : keys)
      if (k) k->invalidate(id);
    if (sortDef >= 0) computeKey(table, sortDef, id);
  }

  // Whether `a` comes before `b` in the current order.
  bool before(RecId a, RecId b) const { return sortDef < 0 ? a < b : keys[sortDef]->less(a, b); }

  std::size_t lowerBound(const std::vector<RecId>& v, std::size_t lo, std::size_t hi, RecId id) const {
    return static_cast<std::size_t>(
        std::lower_bound(v.begin() + lo, v.begin() + hi, id, [this](RecId e, RecId x) { return before(e, x); }) -
        v.begin());
  }

  // Place of `id` in an ordered list; npos when it is not there.
  std::size_t find(const std::vector<RecId>& v, RecId id) const {
    const std::size_t p = lowerBound(v, 0, v.size(), id);
    return p < v.size() && v[p] == id ? p : std::string::npos;
  }

  // The record at `p` got a new sort value: shift it to its new place,
  // moving only the records between the old and the new place.
  std::size_t relocate(std::vector<RecId>& v, std::size_t p) const {
    const RecId id = v[p];
    if (p > 0 && before(id, v[p - 1])) {
      const std::size_t q = lowerBound(v, 0, p, id);
      std::move_backward(v.begin() + q, v.begin() + p, v.begin() + p + 1);
      v[q] = id;
      return q;
    }
    if (p + 1 < v.size() && before(v[p + 1], id)) {
      const std::size_t q = lowerBound(v, p + 1, v.size(), id);
      std::move(v.begin() + p + 1, v.begin() + q, v.begin() + p);
      v[q - 1] = id;
      return q - 1;
    }
    return p;
  }

  std::size_t insert(std::vector<RecId>& v, RecId id) const {
    const std::size_t p = lowerBound(v, 0, v.size(), id);
    v.insert(v.begin() + p, id);
    return p;
  }
};

namespace {

// Marks the record under the filter predicate for the predicate's reads.
class Testing {
 public:
  Testing(RecId& slot, RecId id) : slot_(slot) { slot_ = id; }
  ~Testing() { slot_ = kNone; }
  Testing(const Testing&) = delete;
  Testing& operator=(const Testing&) = delete;

 private:
  RecId& slot_;
};

}  // namespace

RecordStore::RecordStore() : impl_(std::make_unique<Impl>()) {}
RecordStore::~RecordStore() = default;

// --- state checks -----------------------------------------------------------------

void RecordStore::requireOpen() const {
  if (state_ == StoreState::Closed) throw StoreError("Cannot perform this operation on a closed record store");
}

void RecordStore::requireBrowse() const {
  requireOpen();
  if (state_ != StoreState::Browse)
    throw StoreError("Cannot perform this operation while a record is being edited or appended");
}

int RecordStore::checkedDef(int listPos) const {
  requireOpen();
  if (listPos < 0 || listPos >= static_cast<int>(fieldList_.size()))
    throw StoreError("Field index out of range: " + std::to_string(listPos));
  return fieldList_[listPos];
}

// --- opening and closing -------------------------------------------------------

void RecordStore::open() {
  if (active()) return;
  open(loadPacket(fileName_));
}

void RecordStore::open(RecordTable table) {
  if (active()) return;
  table_ = std::move(table);
  Impl& d = *impl_;
  fieldList_.resize(table_.defs().size());
  for (std::size_t i = 0; i < fieldList_.size(); ++i) fieldList_[i] = static_cast<int>(i);
  d.keys.clear();
  d.forgetOrders();
  d.sortDef = -1;
  indexFieldNames_.clear();
  filtered_ = false;
  d.filteredView = {};
  d.accepted = {};
  d.order.clear();
  reserveAhead(d.order, table_.liveCount());
  table_.reserve(table_.idLimit() + table_.idLimit() / 4 + 1024);
  table_.forEachLive([&](RecId id) { d.order.push_back(id); });
  d.testing = kNone;
  changeCount_ = 0;
  state_ = StoreState::Browse;
  d.cur = d.order.empty() ? -1 : 0;
  bof_ = true;
  eof_ = d.order.empty();
  ++viewGeneration_;
  notify();
}

void RecordStore::createEmpty(std::vector<FieldDef> defs) { open(RecordTable(std::move(defs))); }

void RecordStore::close() {
  if (!active()) return;
  Impl& d = *impl_;
  state_ = StoreState::Closed;
  table_ = RecordTable();
  fieldList_.clear();
  d.keys.clear();
  d.forgetOrders();
  d.sortDef = -1;
  d.order = {};
  d.filteredView = {};
  d.accepted = {};
  d.buffer.clear();
  d.bufferHas.clear();
  d.cur = -1;
  indexFieldNames_.clear();
  filtered_ = false;
  bof_ = eof_ = true;
  ++viewGeneration_;
}

bool RecordStore::needsSaveOnClose() const {
  std::error_code ec;
  return changeCount_ != 0 || !std::filesystem::exists(fileName_, ec);
}

void RecordStore::saveToFile(const std::filesystem::path& path, PacketForm form) const {
  requireOpen();
  runLong(waiter_, [&](Progress&) { savePacket(table_, path, form); });
}

// --- fields ---------------------------------------------------------------------

void RecordStore::moveField(int from, int to) {
  requireOpen();
  const int n = static_cast<int>(fieldList_.size());
  if (from < 0 || from >= n || to < 0 || to >= n)
    throw StoreError("Field index out of range: " + std::to_string(from < 0 || from >= n ? from : to));
  const int def = fieldList_[from];
  fieldList_.erase(fieldList_.begin() + from);
  fieldList_.insert(fieldList_.begin() + to, def);
}

int RecordStore::findField(std::string_view name) const {
  for (std::size_t pos = 0; pos < fieldList_.size(); ++pos)
    if (cp1250::equalsNoCase(table_.defs()[fieldList_[pos]].name, name)) return static_cast<int>(pos);
  return -1;
}

int RecordStore::fieldByName(std::string_view name) const {
  const int pos = findField(name);
  if (pos < 0) throw StoreError("Field '" + cp1250::toUtf8(name) + "' not found");
  return pos;
}

Value RecordStore::currentValue(int def) const {
  const Impl& d = *impl_;
  if (d.testing != kNone) return table_.value(d.testing, def);
  if (state_ == StoreState::Edit || state_ == StoreState::Append) {
    if (!d.bufferHas[def]) return std::nullopt;
    return std::string_view(d.buffer[def]);
  }
  const auto& view = impl_->view(filtered_);
  if (d.cur < 0) return std::nullopt;
  return table_.value(view[d.cur], def);
}

std::string_view RecordStore::text(int listPos) const { return currentValue(checkedDef(listPos)).value_or(""); }

bool RecordStore::hasValue(int listPos) const { return currentValue(checkedDef(listPos)).has_value(); }

void RecordStore::setText(int listPos, std::string_view text) {
  const int def = checkedDef(listPos);
  if (state_ != StoreState::Edit && state_ != StoreState::Append)
    throw StoreError("Cannot assign a field value: the record store is not in edit or append mode");
  impl_->buffer[def] = storedForm(text, table_.defs()[def].width);
  impl_->bufferHas[def] = 1;
  notify();
}

// --- moving ------------------------------------------------------------------------

void RecordStore::first() {
  requireBrowse();
  const auto& view = impl_->view(filtered_);
  impl_->cur = view.empty() ? -1 : 0;
  bof_ = true;
  eof_ = view.empty();
  notify();
}

void RecordStore::last() {
  requireBrowse();
  const auto& view = impl_->view(filtered_);
  impl_->cur = static_cast<int>(view.size()) - 1;
  eof_ = true;
  bof_ = view.empty();
  notify();
}

void RecordStore::next() {
  requireBrowse();
  if (eof_) return;
  const auto& view = impl_->view(filtered_);
  if (impl_->cur + 1 >= static_cast<int>(view.size())) {
    eof_ = true;
  } else {
    ++impl_->cur;
    bof_ = eof_ = false;
  }
  notify();
}

void RecordStore::prior() {
  requireBrowse();
  if (bof_) return;
  if (impl_->cur <= 0) {
    bof_ = true;
  } else {
    --impl_->cur;
    bof_ = eof_ = false;
  }
  notify();
}

int RecordStore::recNo() const {
  requireOpen();
  if (state_ == StoreState::Append) return -1;
  return impl_->cur + 1;
}

void RecordStore::setRecNo(int pos) {
  requireBrowse();
  if (pos == impl_->cur + 1) return;
  if (pos < 1 || pos > recordCount()) throw StoreError("Record number out of range: " + std::to_string(pos));
  impl_->cur = pos - 1;
  bof_ = eof_ = false;
  notify();
}

int RecordStore::recordCount() const {
  requireOpen();
  return static_cast<int>(impl_->view(filtered_).size());
}

// --- editing ---------------------------------------------------------------------

void RecordStore::append() {
  requireBrowse();
  Impl& d = *impl_;
  d.buffer.assign(table_.defs().size(), std::string());
  d.bufferHas.assign(table_.defs().size(), 0);
  state_ = StoreState::Append;
  ++viewGeneration_;
  notify();
}

void RecordStore::edit() {
  requireOpen();
  if (state_ == StoreState::Edit) return;
  requireBrowse();
  Impl& d = *impl_;
  if (d.cur < 0) throw StoreError("Cannot edit: there is no current record");
  const RecId id = d.view(filtered_)[d.cur];
  const int n = table_.fieldCount();
  d.buffer.assign(n, std::string());
  d.bufferHas.assign(n, 0);
  for (int f = 0; f < n; ++f) {
    const Value v = table_.value(id, f);
    if (v) {
      d.buffer[f] = *v;
      d.bufferHas[f] = 1;
    }
  }
  state_ = StoreState::Edit;
}

void RecordStore::cancel() {
  requireOpen();
  if (state_ == StoreState::Browse) return;
  if (state_ == StoreState::Append) ++viewGeneration_;
  state_ = StoreState::Browse;
  notify();
}

void RecordStore::post() {
  requireOpen();
  if (state_ == StoreState::Browse) return;
  Impl& d = *impl_;
  std::vector<Value> values(table_.defs().size());
  for (std::size_t f = 0; f < values.size(); ++f)
    if (d.bufferHas[f]) values[f] = std::string_view(d.buffer[f]);

  auto accepts = [&](RecId id) {
    if (!filtered_ || !d.predicate) return true;
    Testing t(d.testing, id);
    return d.predicate();
  };

  if (state_ == StoreState::Append) {
    const RecId id = table_.append(values);
    bool accepted;
    try {
      if (d.sortDef >= 0) d.computeKey(table_, d.sortDef, id);
      accepted = accepts(id);
    } catch (...) {
      table_.remove(id);  // leaves a hole in the numbering, nothing else
      throw;
    }
    const std::size_t inOrder = d.insert(d.order, id);
    if (filtered_) {
      d.accepted.resize(table_.idLimit(), 0);
      d.accepted[id] = accepted;
    }
    // A record the filter rejects is stored but not shown; the record that
    // was current before Append stays current then.
    if (accepted) d.cur = static_cast<int>(filtered_ ? d.insert(d.filteredView, id) : inOrder);
  } else {
    auto& view = d.view(filtered_);
    const std::size_t inView = static_cast<std::size_t>(d.cur);
    const RecId id = view[inView];
    // Found while the old sort value is still cached.
    const std::size_t inOrder = filtered_ ? d.find(d.order, id) : inView;
    const std::vector<Value> old = table_.values(id);  // stays readable: replace keeps the old blob
    table_.replace(id, values);
    bool accepted;
    try {
      d.valuesChanged(table_, id);
      accepted = accepts(id);
    } catch (...) {
      table_.replace(id, old);
      d.valuesChanged(table_, id);
      throw;
    }
    const std::size_t newPlace = d.relocate(d.order, inOrder);
    if (!filtered_) {
      d.cur = static_cast<int>(newPlace);
    } else {
      d.accepted[id] = accepted;
      if (accepted) {
        d.cur = static_cast<int>(d.relocate(d.filteredView, inView));
      } else {
        // Gone from the view: the record that followed it becomes current.
        d.filteredView.erase(d.filteredView.begin() + static_cast<std::ptrdiff_t>(inView));
        d.cur = std::min(d.cur, static_cast<int>(d.filteredView.size()) - 1);
      }
    }
  }
  state_ = StoreState::Browse;
  ++changeCount_;
  ++d.contentGeneration;
  afterViewChange();
  notify();
}

void RecordStore::deleteRecord() {
  requireBrowse();
  Impl& d = *impl_;
  auto& view = d.view(filtered_);
  if (d.cur < 0) throw StoreError("Cannot delete: there is no current record");
  const RecId id = view[d.cur];
  if (filtered_) d.order.erase(d.order.begin() + static_cast<std::ptrdiff_t>(d.find(d.order, id)));
  view.erase(view.begin() + d.cur);
  table_.remove(id);
  d.cur = std::min(d.cur, static_cast<int>(view.size()) - 1);
  ++changeCount_;
  ++d.contentGeneration;
  afterViewChange();
  notify();
}

void RecordStore::appendRecords(RecordTable&& batch) {
  requireBrowse();
  Impl& d = *impl_;
  if (batch.fieldCount() != table_.fieldCount()) throw StoreError("The records to store have other fields");
  if (batch.liveCount() == 0) return;
  const RecId firstNew = table_.idLimit();
  table_.takeRecords(std::move(batch));
  const RecId limit = table_.idLimit();
  ++d.contentGeneration;
  // Until the views hold them, a failure takes the new records out again
  // (their numbers stay unused).
  struct Undo {
    RecordTable& table;
    RecId from, to;
    bool done = false;
    ~Undo() {
      if (!done)
        for (RecId id = from; id < to; ++id) table.remove(id);
    }
  } undo{table_, firstNew, limit};

  std::vector<std::uint8_t> accepted;
  if (filtered_) {
    accepted = acceptedRecords(firstNew);
    std::copy(d.accepted.begin(), d.accepted.begin() + std::min<std::size_t>(d.accepted.size(), firstNew),
              accepted.begin());
  }
  // The new records in the current order, merged into the order (and the
  // filtered view) as stored one by one they would stand.
  std::vector<RecId> order, filteredView;
  auto merge = [&](const std::vector<RecId>& old, const std::vector<RecId>& fresh, std::vector<RecId>& out) {
    reserveAhead(out, old.size() + fresh.size());
    out.resize(old.size() + fresh.size());
    std::merge(old.begin(), old.end(), fresh.begin(), fresh.end(), out.begin(),
               [&](RecId a, RecId b) { return d.before(a, b); });
  };
  if (d.sortDef < 0) {
    // In natural order they come last: room now, the records at the end.
    reserveAhead(d.order, d.order.size() + (limit - firstNew));
    if (filtered_) reserveAhead(d.filteredView, d.filteredView.size() + (limit - firstNew));
  } else {
    SortKeys& keys = d.keysOf(d.sortDef);
    const Collator& collator = d.theCollator();
    runLong(waiter_, [&](Progress& progress) {
      progress.setTotal(2 * std::uint64_t{limit});
      keys.computeMissing(table_, d.sortDef, collator, progress);
      std::vector<SortItem> items;
      items.reserve(limit - firstNew);
      for (RecId id = firstNew; id < limit; ++id) items.push_back({keys.prefix(id), id});
      sortItems(items, keys);
      std::vector<RecId> fresh;
      fresh.reserve(items.size());
      for (const SortItem& item : items) fresh.push_back(item.id);
      merge(d.order, fresh, order);
      if (filtered_) {
        std::erase_if(fresh, [&](RecId id) { return !accepted[id]; });
        merge(d.filteredView, fresh, filteredView);
      }
      progress.add(limit);
    });
  }

  // The record current before, or the last new one the filter accepts.
  const auto& oldView = d.view(filtered_);
  RecId current = d.cur >= 0 && static_cast<std::size_t>(d.cur) < oldView.size() ? oldView[d.cur] : kNone;
  for (RecId id = limit; id-- > firstNew;)
    if (!filtered_ || accepted[id]) {
      current = id;
      break;
    }
  undo.done = true;
  if (d.sortDef < 0) {
    for (RecId id = firstNew; id < limit; ++id) {
      d.order.push_back(id);
      if (filtered_ && accepted[id]) d.filteredView.push_back(id);
    }
  } else {
    d.order = std::move(order);
    if (filtered_) d.filteredView = std::move(filteredView);
  }
  if (filtered_) d.accepted = std::move(accepted);
  changeCount_ += limit - firstNew;
  const auto& view = d.view(filtered_);
  d.cur = current == kNone ? (view.empty() ? -1 : 0) : static_cast<int>(d.find(view, current));
  afterViewChange();
  notify();
}

std::string_view RecordStore::storedValue(int def, std::string_view text) const {
  return storedForm(text, table_.defs().at(def).width);
}

// After a change of the rows: flags by the new view, and a new generation.
void RecordStore::afterViewChange() {
  const bool empty = impl_->view(filtered_).empty();
  bof_ = eof_ = empty;
  ++viewGeneration_;
}

// --- order and filter ---------------------------------------------------------------

void RecordStore::rebuildOrder(int sortDef) {
  Impl& d = *impl_;
  const auto& oldView = d.view(filtered_);
  const RecId current = d.cur >= 0 ? oldView[d.cur] : kNone;

  std::vector<RecId> order;
  if (const std::vector<RecId>* kept = d.keptOrder(sortDef)) {
    reserveAhead(order, kept->size());
    order.assign(kept->begin(), kept->end());
  } else if (sortDef < 0) {
    reserveAhead(order, table_.liveCount());
    table_.forEachLive([&](RecId id) { order.push_back(id); });
  } else {
    SortKeys& keys = d.keysOf(sortDef);
    const Collator& collator = d.theCollator();
    // The window shows the old order meanwhile; the work reads the records
    // and writes only the keys, which nothing else reads while it runs.
    runLong(waiter_, [&](Progress& progress) {
      progress.setTotal(2 * std::uint64_t{table_.idLimit()});
      keys.computeMissing(table_, sortDef, collator, progress);
      order = sortedByKeys(table_, keys);
      progress.add(table_.idLimit());
    });
  }

  std::vector<RecId> filteredView;
  if (filtered_) {
    reserveAhead(filteredView, d.filteredView.size());
    for (RecId id : order)
      if (d.accepted[id]) filteredView.push_back(id);
  }

  // The order left is kept as it stands (a Post keeps it in order), for a
  // sort by the same field later.
  if (d.sortDef >= 0) d.keepOrder(d.sortDef, std::move(d.order));
  d.order = std::move(order);
  d.filteredView = std::move(filteredView);
  d.sortDef = sortDef;
  const auto& view = d.view(filtered_);
  d.cur = current == kNone ? (view.empty() ? -1 : 0) : static_cast<int>(d.find(view, current));
  bof_ = eof_ = view.empty();
  ++viewGeneration_;
}

void RecordStore::setIndexFieldNames(std::string_view fieldName) {
  requireBrowse();
  const int def = fieldName.empty() ? -1 : defIndex(fieldByName(fieldName));
  if (def != impl_->sortDef) rebuildOrder(def);
  indexFieldNames_ = fieldName;
  notify();
}

void RecordStore::setSortLocale(std::string locale) {
  Impl& d = *impl_;
  const bool resort = active() && d.sortDef >= 0;
  if (resort) requireBrowse();
  auto collator = locale.empty() ? std::make_unique<Collator>() : std::make_unique<Collator>(locale.c_str());
  d.sortLocale = std::move(locale);
  d.collator = std::move(collator);
  d.keys.clear();
  d.forgetOrders();
  if (resort) {
    rebuildOrder(d.sortDef);
    notify();
  }
}

const Collator& RecordStore::collator() const { return impl_->theCollator(); }

void RecordStore::setFilterPredicate(std::function<bool()> predicate) {
  impl_->predicate = std::move(predicate);
  impl_->containsDef = -1;
  impl_->containsNeedle.reset();
}

void RecordStore::setContainsFilter(int listPos, std::string needle) {
  const int def = checkedDef(listPos);
  auto scan = std::make_shared<const LoweredNeedle>(std::move(needle));
  impl_->predicate = [this, def, scan] { return scan->foundIn(currentValue(def).value_or("")); };
  impl_->containsDef = def;
  impl_->containsNeedle = std::move(scan);
}

std::vector<std::uint8_t> RecordStore::acceptedRecords(RecId from) {
  Impl& d = *impl_;
  std::vector<std::uint8_t> accepted;
  reserveAhead(accepted, table_.idLimit());
  accepted.resize(table_.idLimit(), 0);
  if (!d.predicate) {
    for (RecId id = from; id < table_.idLimit(); ++id) accepted[id] = table_.alive(id);
  } else if (d.containsDef >= 0 && d.containsDef < table_.fieldCount()) {
    // The filter as a value scans the field on all cores.
    const int def = d.containsDef;
    const LoweredNeedle& needle = *d.containsNeedle;
    runLong(waiter_, [&](Progress& progress) {
      progress.setTotal(table_.idLimit() - from);
      parallelFor(table_.idLimit() - from, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
          const RecId id = static_cast<RecId>(from + i);
          if (table_.alive(id)) accepted[id] = needle.foundIn(table_.value(id, def).value_or(""));
        }
        progress.add(b - a);
      });
    });
  } else {
    // The records' memory front to back.
    for (RecId id = from; id < table_.idLimit(); ++id) {
      if (!table_.alive(id)) continue;
      Testing t(d.testing, id);
      accepted[id] = d.predicate();
    }
  }
  return accepted;
}

void RecordStore::setFiltered(bool on) {
  requireBrowse();
  Impl& d = *impl_;
  if (on) {
    // The verdicts first, in natural order; the view then follows the
    // current order.
    std::vector<std::uint8_t> accepted = acceptedRecords(0);
    std::vector<RecId> view;
    for (RecId id : d.order)
      if (accepted[id]) view.push_back(id);
    reserveAhead(view, view.size());
    d.accepted = std::move(accepted);
    d.filteredView = std::move(view);
  } else {
    d.accepted = {};
    d.filteredView = {};
  }
  filtered_ = on;
  const auto& view = d.view(filtered_);
  d.cur = view.empty() ? -1 : 0;
  bof_ = true;
  eof_ = view.empty();
  ++viewGeneration_;
  notify();
}

bool RecordStore::findNext(int listPos, const std::string& needleText, bool whole) {
  const int def = checkedDef(listPos);
  requireBrowse();
  if (eof_) return false;
  Impl& d = *impl_;
  const auto& view = d.view(filtered_);
  const LoweredNeedle needle(needleText);
  auto matches = [&](RecId id) {
    const std::string_view text = table_.value(id, def).value_or("");
    return whole ? needle.equals(text) : needle.foundIn(text);
  };
  const std::size_t start = static_cast<std::size_t>(d.cur + 1);
  std::size_t found = std::string::npos;
  // The next records first, in the view's order: a "find next" among many
  // hits ends here. Beyond them every record is tested on all cores, in
  // the order of its memory, and the view then walked for the first hit.
  const std::size_t near = std::min(view.size(), start + 4096);
  for (std::size_t i = start; i < near && found == std::string::npos; ++i)
    if (matches(view[i])) found = i;
  if (found == std::string::npos && near < view.size()) {
    runLong(waiter_, [&](Progress& progress) {
      progress.setTotal(table_.idLimit());
      std::vector<std::uint8_t> hit(table_.idLimit(), 0);
      parallelFor(table_.idLimit(), [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
          const RecId id = static_cast<RecId>(i);
          if (table_.alive(id)) hit[id] = matches(id);
        }
        progress.add(b - a);
      });
      for (std::size_t i = near; i < view.size(); ++i)
        if (hit[view[i]]) {
          found = i;
          break;
        }
    });
  }
  if (found != std::string::npos) {
    d.cur = static_cast<int>(found);
    bof_ = eof_ = false;
  } else {
    // Where the steps of next() would have stopped.
    if (start < view.size()) {
      d.cur = static_cast<int>(view.size()) - 1;
      bof_ = false;
    }
    eof_ = true;
  }
  notify();
  return found != std::string::npos;
}

// --- bookmarks ---------------------------------------------------------------------------

RecordStore::Bookmark RecordStore::bookmark() const {
  requireOpen();
  if (state_ == StoreState::Append || impl_->cur < 0) return kNoBookmark;
  return impl_->view(filtered_)[impl_->cur];
}

void RecordStore::gotoBookmark(Bookmark b) {
  requireBrowse();
  if (b == kNoBookmark) return;
  const auto& view = impl_->view(filtered_);
  const std::size_t pos = table_.alive(b) ? impl_->find(view, b) : std::string::npos;
  if (pos == std::string::npos) throw StoreError("Record not found");
  impl_->cur = static_cast<int>(pos);
  bof_ = eof_ = false;
  notify();
}

std::string RecordStore::bookmarkText() const {
  const Bookmark b = bookmark();
  return b == kNoBookmark ? std::string() : std::to_string(b);
}

void RecordStore::setBookmarkText(std::string_view text) {
  if (text.empty()) return;
  Bookmark b = kNoBookmark;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), b);
  if (ec != std::errc() || end != text.data() + text.size() || b == kNoBookmark)
    throw StoreError("Invalid bookmark: " + cp1250::toUtf8(text));
  gotoBookmark(b);
}

// --- notifications --------------------------------------------------------------------------

int RecordStore::addDataChangeListener(Listener l) {
  const int id = impl_->nextListener++;
  impl_->listeners.push_back({id, std::move(l)});
  return id;
}

void RecordStore::removeDataChangeListener(int id) {
  auto& ls = impl_->listeners;
  const auto it = std::find_if(ls.begin(), ls.end(), [id](const Impl::Entry& e) { return e.id == id; });
  if (it == ls.end()) return;
  if (impl_->notifying) {
    it->listener = nullptr;  // dropped once the notification is over
  } else {
    ls.erase(it);
  }
}

void RecordStore::freezeNotifications() { ++frozen_; }

void RecordStore::releaseNotifications() {
  if (frozen_ == 0) return;
  if (--frozen_ == 0) notify();
}

void RecordStore::notify() {
  if (state_ == StoreState::Closed || frozen_ > 0) return;
  Impl& d = *impl_;
  ++d.notifying;
  struct Done {
    Impl& d;
    ~Done() {
      if (--d.notifying == 0)
        std::erase_if(d.listeners, [](const Impl::Entry& e) { return !e.listener; });
    }
  } done{d};
  // Listeners added during the notification hear the next one.
  const std::size_t n = d.listeners.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!d.listeners[i].listener) continue;
    Listener l = d.listeners[i].listener;  // the entry may move while it runs
    l();
  }
}

// --- rows for a grid ------------------------------------------------------------------------------

int RecordStore::displayRowCount() const {
  if (!active()) return 0;
  return static_cast<int>(impl_->view(filtered_).size()) + (state_ == StoreState::Append ? 1 : 0);
}

int RecordStore::displayCurrentRow() const {
  if (!active()) return -1;
  if (state_ == StoreState::Append) return static_cast<int>(impl_->view(filtered_).size());
  return impl_->cur;
}

std::string_view RecordStore::displayText(int row, int listPos) const {
  if (!active() || listPos < 0 || listPos >= static_cast<int>(fieldList_.size()) || row < 0) return {};
  const Impl& d = *impl_;
  const int def = fieldList_[listPos];
  const auto& view = impl_->view(filtered_);
  const bool pending = (state_ == StoreState::Append && row == static_cast<int>(view.size())) ||
                       (state_ == StoreState::Edit && row == d.cur);
  if (pending) return d.bufferHas[def] ? std::string_view(d.buffer[def]) : std::string_view();
  if (row >= static_cast<int>(view.size())) return {};
  return table_.value(view[row], def).value_or("");
}

}  // namespace store
