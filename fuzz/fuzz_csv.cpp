// Spreadsheet CSV on any bytes: the rows and values the reader finds, and
// an import that, exported and imported again, comes back the same.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "CsvUtf8.h"
#include "RecordStore.h"
#include "Zaznamy.h"

namespace fs = std::filesystem;
using fuzz::check;
using fuzz::records;

// Runs the reader with both separators, then imports the bytes, exports the records and imports
// that file into a second store, which must hold the same records.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char sep : {',', ';'}) {
    std::size_t rows = 0;
    vymena::ProjdiCSV(bytes, sep, [&](const std::vector<std::string_view>& values) {
      check(!values.empty());
      ++rows;
    });
    // The reader must give at most one row per byte of input.
    check(rows <= bytes.size());
  }

  const fs::path input = fuzz::file("odk-fuzz-csv", "vstup.csv", bytes);
  const fs::path dir = input.parent_path();
  store::RecordStore first;
  first.createEmpty(store::addressFieldDefs());
  try {
    vymena::ImportZCSVUtf8(first, input);
  } catch (const vymena::ChybaCSV&) {
    // A rejected file must leave the store without records, so an import is kept whole or not at
    // all.
    check(first.recordCount() == 0);
    return 0;
  }
  vymena::ExportDoCSVUtf8(first, dir / "vystup.csv");
  store::RecordStore second;
  second.createEmpty(store::addressFieldDefs());
  const vymena::VysledekImportu back = vymena::ImportZCSVUtf8(second, dir / "vystup.csv");
  // Texts already in Windows-1250, written as UTF-8, must read back with nothing replaced.
  check(back.nahrazeno == 0);
  check(records(second) == records(first));
  return 0;
}
