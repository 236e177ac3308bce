#pragma once
// The CSV that spreadsheets read and write: values separated by commas (or
// semicolons, when reading), a value holding the separator, a quotation
// mark or a line break inside quotation marks with its quotation marks
// doubled, a first row of field names, UTF-8.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Export1.h"
#include "Zalozky.h"

namespace store { class RecordStore; }

namespace vymena {

// The rows of CSV text and their values, as written: a quoted value
// unquoted, its doubled quotation marks single; line breaks (CR LF, LF or
// CR) inside quotation marks kept. A row is ended by a line break outside
// quotation marks; an empty line is no row, and a line break after the
// last row adds none. Lenient: a quotation mark inside an unquoted value
// is a character of it, a quoted value ending without its quotation mark
// runs to the end of the text. `radek` gets each row's values, valid for
// the call.
void ProjdiCSV(std::string_view text, char oddelovac,
               const std::function<void(const std::vector<std::string_view>&)>& radek);
// The same, collected.
std::vector<std::vector<std::string>> RadkyCSV(std::string_view text, char oddelovac);

// The separator of a CSV text: the one of ";" and "," that its first row
// (outside quotation marks) holds more of; "," when it holds neither.
char OddelovacCSV(std::string_view text);

// Writes the view, in its order, as CSV in UTF-8 with a byte-order mark:
// a row of the field names in the field list's order, then one row per
// record; values quoted where they must be, lines ended by CR LF.
void ExportDoCSVUtf8(store::RecordStore& tabulka, const std::filesystem::path& soubor, const Prubeh& prubeh = {});

// The first row names the columns: each column goes to the field of that
// name (letters in any case and with or without diacritics, so "Název" is
// Nazev; spaces around it ignored), in any order;
// columns of no field are ignored and fields of no column stay empty. The
// separator is found as OddelovacCSV does; the text is UTF-8 when it
// begins with a byte-order mark or is valid UTF-8, else Windows-1250. A line
// break inside a value (LF, as spreadsheets write it, or CR) becomes CR LF.
// Stores one record per further row, all at once; the record stored last
// is current afterwards. A file whose first row names no field of the
// register adds nothing and throws ChybaCSV.
VysledekImportu ImportZCSVUtf8(store::RecordStore& tabulka, const std::filesystem::path& soubor);

class ChybaCSV : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vymena
