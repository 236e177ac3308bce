// Browser bookmark files on any bytes. The records a file gives, written
// as a bookmark file and read again, come back the same (grouped by code,
// as the writer groups them).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "RecordStore.h"
#include "Spolecne.h"
#include "Zaznamy.h"
#include "Zalozky.h"

namespace fs = std::filesystem;
using fuzz::check;
using fuzz::records;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vymena::PrecteneZalozky read = vymena::CtiZalozky(bytes);

  const fs::path input = fuzz::file("odk-fuzz-zalozky", "vstup.html", bytes);
  const fs::path dir = input.parent_path();
  store::RecordStore first;
  first.createEmpty(store::addressFieldDefs());
  const vymena::VysledekImportu imported = vymena::ImportZalozek(first, input);
  check(imported.zaznamu == read.zalozky.size() && imported.nahrazeno == read.nahrazeno);
  // What the writer cannot give back: script and browser-query addresses,
  // and NUL, which a bookmark file cannot carry.
  first.setFilterPredicate([&] {
    for (int f = 0; f < 4; ++f)
      if (first.text(f).find('\0') != std::string_view::npos) return false;
    const std::string scheme = vymena::detail::SchemaOdkazu(first.text(1));
    return scheme != "place" && scheme != "javascript";
  });
  first.setFiltered(true);
  const auto kept = records(first);

  vymena::ExportZalozek(first, dir / "vystup.html");
  store::RecordStore second;
  second.createEmpty(store::addressFieldDefs());
  const vymena::VysledekImportu back = vymena::ImportZalozek(second, dir / "vystup.html");
  check(back.nahrazeno == 0);
  auto expected = kept;
  std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
    // Folders in the order codes first appear, records without a code last.
    auto place = [&](const std::string& code) {
      if (code.empty()) return kept.size();
      return static_cast<std::size_t>(
          std::find_if(kept.begin(), kept.end(), [&](const auto& r) { return r[2] == code; }) - kept.begin());
    };
    return place(a[2]) < place(b[2]);
  });
  check(records(second) == expected);
  return 0;
}
