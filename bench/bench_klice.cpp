// odk_bench_klice: the sort keys of each column of the benchmark register
// (1 000 000 records by default, the register odk_bench writes), ICU's
// keys against the keys of the collator's table, on one thread; the
// table's keys also on two threads, each taking half of the records, as
// the store may build them. Prints a Markdown table: the best of three
// runs in wall-clock seconds and the total key bytes, and the time to
// make the collator (the first one in the process, with ICU's data to
// load, and one more with the table).
//
//   odk_bench_klice [RECORDS] [--locale LOCALE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Collation.h"
#include "RegisterGenerator.h"

namespace {

double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf3(const std::function<void()>& f) {
  double best = 1e100;
  for (int i = 0; i < 3; ++i) best = std::min(best, seconds(f));
  return best;
}

// The keys of records [from, to) of one column, as the store asks for
// them (no key for a missing or empty value); returns their bytes.
std::size_t keys(const store::Collator& collator, const std::vector<std::string_view>& column, std::size_t from,
                 std::size_t to) {
  std::string scratch;
  std::size_t bytes = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (column[i].empty()) continue;
    scratch.clear();
    collator.appendSortKey(column[i], scratch);
    bytes += scratch.size();
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = 1000000;
  std::string locale = "cs";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--locale") == 0 && i + 1 < argc)
      locale = argv[++i];
    else
      records = std::strtoull(argv[i], nullptr, 10);
  }

  double firstCollator = 0, tableCollator = 0;
  std::unique_ptr<store::Collator> icu, table;
  firstCollator = seconds([&] { icu = std::make_unique<store::Collator>(locale.c_str(), store::Collator::Keys::Icu); });
  tableCollator = seconds([&] { table = std::make_unique<store::Collator>(locale.c_str()); });

  // The same register as odk_bench's file of that size.
  const store::RecordTable register_ = bench::RegisterGenerator(records).table(records);
  const char* names[] = {"Nazev", "Http", "Kod", "Popis"};

  std::printf("%zu records, locale %s, keys from the table: %s\n\n", records, locale.c_str(),
              table->tableKeys() ? "yes" : "no (ICU)");
  std::printf("| Column | ICU keys (s) | ICU key MB | table keys (s) | table key MB | faster | table keys, 2 threads (s) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int f = 0; f < 4; ++f) {
    std::vector<std::string_view> column;
    column.reserve(records);
    register_.forEachLive([&](store::RecId id) {
      const store::Value v = register_.value(id, f);
      column.push_back(v ? *v : std::string_view());
    });
    std::size_t icuBytes = 0, tableBytes = 0;
    const double icuTime = bestOf3([&] { icuBytes = keys(*icu, column, 0, column.size()); });
    const double tableTime = bestOf3([&] { tableBytes = keys(*table, column, 0, column.size()); });
    const double twoThreads = bestOf3([&] {
      const std::size_t half = column.size() / 2;
      std::thread other([&] { keys(*table, column, half, column.size()); });
      keys(*table, column, 0, half);
      other.join();
    });
    std::printf("| %s | %.3f | %.1f | %.3f | %.1f | %.1fx | %.3f |\n", names[f], icuTime, icuBytes / 1e6, tableTime,
                tableBytes / 1e6, icuTime / tableTime, twoThreads);
  }
  std::printf("\nMaking the collator: %.1f ms the first in the process (ICU's keys), %.1f ms one more with the table.\n",
              firstCollator * 1e3, tableCollator * 1e3);
  return 0;
}
