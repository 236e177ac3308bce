// The import of delimited text on any bytes. The lines hold no line break
// and no NUL and follow each other in the text; the values of a line hold no
// ";" and are pieces of the line in order. The records an import makes,
// exported as delimited text and imported again, come back the same.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Export1.h"
#include "ImportCSV.h"
#include "RecordStore.h"
#include "Zaznamy.h"

namespace fs = std::filesystem;
using fuzz::check;
using fuzz::records;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = vymena::RadkyTextu(text);
  const char* from = text.data();
  for (const std::string_view line : lines) {
    check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
    check(line.data() >= from && line.data() + line.size() <= text.data() + text.size());
    from = line.data() + line.size();
    const auto values = vymena::HodnotyRadku(line);
    const char* at = line.data();
    for (const std::string_view v : values) {
      check(v.find(';') == std::string_view::npos);
      if (v.empty()) continue;
      check(v.data() >= at && v.data() + v.size() <= line.data() + line.size());
      at = v.data() + v.size();
    }
  }

  const fs::path input = fuzz::file("odk-fuzz-import", "vstup.csv", text);
  const fs::path dir = input.parent_path();
  store::RecordStore first;
  first.createEmpty(store::addressFieldDefs());
  vymena::ImportZCSV(first, input);
  const auto imported = records(first);
  check(imported.size() == lines.size());

  vymena::ExportDoCSV(first, false, true, ';', dir / "vystup.csv");
  store::RecordStore second;
  second.createEmpty(store::addressFieldDefs());
  vymena::ImportZCSV(second, dir / "vystup.csv");
  check(records(second) == imported);
  return 0;
}
