// The outside resource libraries that hold every user-visible text, dialog
// template and picture of the driver suite, and the help file.
#pragma once

#include <windows.h>
#include <string>

// The string library, under the spellings its callers use (file names are
// not case-sensitive, the spellings only differ in case).
inline constexpr char kStringLibraryName[] = "CVtsystr.dll";
inline constexpr char kStringLibraryNameUpper[] = "CVTSYSTR.DLL";
// The resource libraries of the properties application and the page plug-ins.
inline constexpr char kPropertiesResourceName[] = "CVTSYUI.RDL";
inline constexpr char kLayoutResourceName[] = "CVLAY.RDL";
inline constexpr char kPaperResourceName[] = "CVPAPR.RDL";
inline constexpr char kQualityResourceName[] = "CVQLTY.RDL";
inline constexpr char kStatusResourceName[] = "CVSTS.RDL";
inline constexpr char kHelpFileName[] = "CVTSY.HLP";

// One loaded resource library; freed by the destructor.
class ResourceLibrary {
 public:
  ResourceLibrary() = default;
  ~ResourceLibrary();
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;

  // asDataFile: mapped for its resources only, no code of it runs.
  bool Load(const char* fileName, bool asDataFile);
  void Free();
  HMODULE handle() const { return module_; }
  bool loaded() const { return module_ != nullptr; }

  // Copies string `id` into buf (size characters with the terminating NUL)
  // and returns its length. A missing string, a missing library or a zero
  // size give an empty text and 0.
  int LoadText(UINT id, char* buf, int size) const;
  std::string Text(UINT id) const;

 private:
  HMODULE module_ = nullptr;
};

// Loads one string from a module without keeping anything; empty when missing.
int LoadTextFrom(HMODULE module, UINT id, char* buf, int size);

// Full path of the help file in the system directory.
std::string HelpFilePath();
