#pragma once
// A trace read back for checks: its header and its rows of fields.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

struct TraceTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  // The index of a column, or -1.
  int Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) return static_cast<int>(i);
    }
    return -1;
  }
  // A field of a row as a number.
  double Number(size_t row, const std::string& name) const { return std::strtod(rows[row][Column(name)].c_str(), nullptr); }
  // A field of a row as text.
  const std::string& Text(size_t row, const std::string& name) const { return rows[row][Column(name)]; }
};

// Splits CSV text without quoting (the trace has none) into a table.
inline TraceTable ParseTrace(const std::string& text) {
  TraceTable table;
  std::istringstream lines(text);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    if (first) {
      table.header = fields;
      first = false;
    } else {
      table.rows.push_back(fields);
    }
  }
  return table;
}
