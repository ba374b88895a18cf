// Reads the export and import tables of a 32-bit PE file from disk.
#pragma once

#include <string>
#include <vector>

struct PeTables {
  std::vector<std::string> exports;  // exported names (ordinal-only exports are left out)
  std::vector<std::string> imports;  // imported module names, as written in the file
};

// False with a reason in *error when the file cannot be read or is not a PE32 image.
bool ReadPeTables(const std::string& path, PeTables* tables, std::string* error);
