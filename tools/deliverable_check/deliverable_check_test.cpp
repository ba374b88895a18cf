// Every built deliverable carries the exports its .def file promises, under
// exactly those names, and imports only Windows system libraries and the
// suite's own libraries; a library marked as free of the C run time imports
// none.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "common/testing/wine_version.h"
#include "tools/deliverable_check/pe_file.h"

namespace {

struct Deliverable {
  std::string kind;  // product or standin
  std::string file;  // file name as shipped
  std::string path;  // where the build put it (a host path)
  bool noCrt = false;
  std::string def;  // host path of the .def file, or empty
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The build runs on the host; Wine reaches host paths through drive Z:.
std::string HostToWine(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::vector<Deliverable> ReadManifest() {
  std::vector<Deliverable> list;
  std::ifstream in(ProgramFolder() + "deliverables.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '|')) f.push_back(part);
    f.resize(5);
    list.push_back({f[0], f[1], HostToWine(f[2]), f[3] == "nocrt", HostToWine(f[4])});
  }
  return list;
}

struct DefExport {
  std::string name;
  int ordinal = 0;      // 0: none given
  bool noName = false;  // exported by ordinal only
};

// The EXPORTS section of a .def file: external names, ordinals, NONAME.
std::vector<DefExport> DefExports(const std::string& path) {
  std::vector<DefExport> names;
  std::ifstream in(path);
  std::string line;
  bool inExports = false;
  while (std::getline(in, line)) {
    size_t semi = line.find(';');
    if (semi != std::string::npos) line.resize(semi);
    std::stringstream ss(line);
    std::string token;
    if (!(ss >> token)) continue;
    if (token == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (token == "LIBRARY" || token == "NAME" || token == "DESCRIPTION") continue;
    if (!inExports) continue;
    std::string name = line.substr(line.find_first_not_of(" \t"));
    if (name[0] == '"') {
      name = name.substr(1, name.find('"', 1) - 1);
    } else {
      name = name.substr(0, name.find_first_of("= \t"));
    }
    DefExport entry{name};
    size_t at = line.find(" @");
    if (at != std::string::npos) entry.ordinal = std::atoi(line.c_str() + at + 2);
    entry.noName = line.find("NONAME") != std::string::npos;
    names.push_back(entry);
  }
  return names;
}

const std::set<std::string>& SystemLibraries() {
  static const std::set<std::string> names = {
      "kernel32.dll", "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll",
      "ole32.dll",    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "rpcrt4.dll",
      "winspool.drv", "msvcrt.dll",   "version.dll",  "shlwapi.dll",  "spoolss.dll",
      "setupapi.dll", "mscms.dll",    "wtsapi32.dll", "psapi.dll",    "ntdll.dll",
      "winmm.dll",    "imm32.dll",    "userenv.dll",  "secur32.dll",  "ws2_32.dll",
      "mpr.dll",      "shfolder.dll", "cfgmgr32.dll", "newdev.dll",   "oledlg.dll",
      "msimg32.dll",  "uxtheme.dll",  "wow32.dll"};
  return names;
}

TEST(Deliverables, ManifestListsTheBuiltFiles) {
  auto list = ReadManifest();
  ASSERT_FALSE(list.empty());
  for (const auto& d : list) {
    EXPECT_NE(GetFileAttributesA(d.path.c_str()), INVALID_FILE_ATTRIBUTES) << d.file;
    // The file carries the exact name the suite ships it under.
    std::string built = d.path.substr(d.path.find_last_of('\\') + 1);
    EXPECT_EQ(built, d.file);
  }
}

TEST(Deliverables, ExportEveryNameOfTheirDefFileAndResolveIt) {
  for (const auto& d : ReadManifest()) {
    if (d.def.empty()) continue;
    PeTables tables;
    std::string error;
    ASSERT_TRUE(ReadPeTables(d.path, &tables, &error)) << d.file << ": " << error;
    auto wanted = DefExports(d.def);
    EXPECT_FALSE(wanted.empty()) << d.def;
    HMODULE module = LoadLibraryExA(d.path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr) << d.file;
    for (const auto& entry : wanted) {
      const std::string& name = entry.name;
      bool named = std::find(tables.exports.begin(), tables.exports.end(), name) != tables.exports.end();
      if (entry.ordinal) {
        EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCEA(entry.ordinal)), nullptr)
            << d.file << " lacks the ordinal " << entry.ordinal << " (" << name << ")";
      }
      if (entry.noName) {
        // Callers import these by ordinal: the name must not be there.
        EXPECT_FALSE(named) << d.file << " exports " << name << " by name";
        continue;
      }
      EXPECT_TRUE(named) << d.file << " lacks the export " << name;
      EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << d.file << ": " << name;
    }
    FreeLibrary(module);
  }
}

TEST(Deliverables, ImportOnlySystemLibrariesAndTheSuitesOwn) {
  auto list = ReadManifest();
  std::set<std::string> suite;
  for (const auto& d : list) suite.insert(Lower(d.file));
  for (const auto& d : list) {
    PeTables tables;
    std::string error;
    ASSERT_TRUE(ReadPeTables(d.path, &tables, &error)) << d.file << ": " << error;
    for (const auto& raw : tables.imports) {
      std::string name = Lower(raw);
      bool allowed = SystemLibraries().count(name) || suite.count(name);
      EXPECT_TRUE(allowed) << d.file << " imports " << raw;
      if (d.noCrt) {
        EXPECT_TRUE(name != "msvcrt.dll" && name.rfind("api-ms-win-crt", 0) != 0 &&
                    name.rfind("libstdc++", 0) != 0 && name.rfind("libgcc", 0) != 0)
            << d.file << " must not import the C run time, but imports " << raw;
      }
    }
  }
}

}  // namespace
