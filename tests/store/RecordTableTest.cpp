// The record table: values of every length and none, kept exactly, in
// records added, replaced and removed.
#include "RecordTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace store {
namespace {

using Cell = std::optional<std::string>;

std::vector<Cell> cellsOf(const RecordTable& t, RecId id) {
  std::vector<Cell> out;
  for (const Value& v : t.values(id)) out.push_back(v ? Cell(std::string(*v)) : std::nullopt);
  return out;
}

std::vector<Value> valuesOf(const std::vector<Cell>& cells) {
  std::vector<Value> out;
  for (const Cell& c : cells) out.push_back(c ? Value(*c) : std::nullopt);
  return out;
}

// A text of `n` bytes that tells its bytes apart.
std::string text(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + n) % 26);
  return s;
}

// Lengths around every step of the length's size in the record, and around
// a value too large for a shared chunk.
TEST(RecordTable, ValuesOfEveryLengthComeBackExactly) {
  const std::size_t lengths[] = {0, 1, 126, 127, 128, 129, 255, 16'382, 16'383, 16'384, 16'385, 1'100'000, 2'097'151, 2'097'152};
  RecordTable t({{"A", "string", 0, false}, {"B", "string", 0, false}, {"C", "string", 0, false}});
  std::vector<std::vector<Cell>> rows;
  for (std::size_t n : lengths) {
    rows.push_back({text(n), std::nullopt, text(n + 1)});
    rows.push_back({std::nullopt, text(n), std::nullopt});
    rows.push_back({text(n), text(n), text(n)});
  }
  rows.push_back({std::nullopt, std::nullopt, std::nullopt});
  rows.push_back({"", "", ""});
  rows.push_back({"x"});  // trailing fields not given have no value
  for (const auto& r : rows) t.append(valuesOf(r));
  rows.back() = {"x", std::nullopt, std::nullopt};

  for (RecId id = 0; id < rows.size(); ++id) EXPECT_EQ(cellsOf(t, id), rows[id]) << "record " << id;
  for (RecId id = 0; id < rows.size(); ++id) EXPECT_EQ(t.value(id, 2).has_value(), rows[id][2].has_value());

  // Replacing changes one record's lengths and none of the others.
  for (RecId id = 0; id + 1 < rows.size(); id += 2) {
    std::swap(rows[id], rows[id + 1]);
    t.replace(id, valuesOf(rows[id]));
    t.replace(id + 1, valuesOf(rows[id + 1]));
  }
  t.remove(5);
  for (RecId id = 0; id < rows.size(); ++id)
    if (id != 5) {
      EXPECT_EQ(cellsOf(t, id), rows[id]) << "record " << id;
    }
  EXPECT_FALSE(t.alive(5));
  EXPECT_EQ(t.liveCount(), rows.size() - 1);
}

TEST(RecordTable, TableWithoutFieldsKeepsItsRecords) {
  RecordTable t;
  const RecId a = t.append({});
  const RecId b = t.append({});
  EXPECT_TRUE(t.alive(a));
  EXPECT_TRUE(t.alive(b));
  EXPECT_TRUE(t.values(b).empty());
}

}  // namespace
}  // namespace store
