#pragma once
// Browser bookmarks: the bookmark file that browsers export and import
// (an HTML page beginning <!DOCTYPE NETSCAPE-Bookmark-file-1>, folders as
// <H3> headings over nested <DL> lists, each bookmark a <DT><A HREF=...>
// with an optional <DD> description).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Export1.h"

namespace store { class RecordStore; }

namespace vymena {

// One bookmark, its texts in Windows-1250: the title, the address, the
// name of the innermost folder holding it (empty at the top level) and the
// description.
struct Zalozka {
  std::string nazev, adresa, slozka, popis;
  bool operator==(const Zalozka&) const = default;
};

struct PrecteneZalozky {
  std::vector<Zalozka> zalozky;
  // Characters that Windows-1250 lacks, replaced by the nearest letter or
  // "?" (or dropped when they carry no text, such as a zero-width space).
  std::size_t nahrazeno = 0;
};

// Reads the bookmarks of a bookmark file's bytes: UTF-8 (with or without a
// byte-order mark) or, when the bytes are not valid UTF-8, Windows-1250.
// Entities are decoded; separators, folders and bookmarks whose address
// is a browser's own query (place:) or a script (javascript:) are
// skipped. Lenient: tags in any case, missing end tags, attributes in any
// quotes.
PrecteneZalozky CtiZalozky(std::string_view bajty);

struct VysledekImportu {
  std::size_t zaznamu = 0;    // records stored
  std::size_t nahrazeno = 0;  // characters replaced on the way
};

// Stores one record per bookmark (title in Nazev, address in Http, folder
// in Kod, description in Popis), each cut to its field's width, all at
// once; the record stored last is current afterwards. Errors as the
// delimited text import's.
VysledekImportu ImportZalozek(store::RecordStore& tabulka, const std::filesystem::path& soubor);

// Writes the view, in its order, as a bookmark file in UTF-8: one folder per
// code, in the order the codes first appear, records without a code at the
// top level; the description as <DD>. Texts are escaped so that the file
// reads back to the same records.
void ExportZalozek(store::RecordStore& tabulka, const std::filesystem::path& soubor, const Prubeh& prubeh = {});

}  // namespace vymena
