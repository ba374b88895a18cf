// COcrDdeWnd: the outside OCR program that turns scanned pages into text.
// It is found through its App Paths key (string 525) and run once a page,
// hidden, with "<program>" "<image>" /out "<text file>"; the runner waits
// for each run to end.
#pragma once

#include <windows.h>

#include <string>

namespace utility {

inline constexpr UINT kIdsOcrAppPath = 525;
inline constexpr DWORD kNoOcrProgram = 13;

class COcrDdeWnd {
 public:
  COcrDdeWnd();
  ~COcrDdeWnd() { End(); }
  COcrDdeWnd(const COcrDdeWnd&) = delete;
  COcrDdeWnd& operator=(const COcrDdeWnd&) = delete;

  // 13 without an OCR program. An empty `output` becomes the input's path
  // without its extension; an output without an extension gets ".rtf" for
  // file type 4 and ".txt" otherwise. File types 3 and 4 run the program
  // and wait for it. 0 otherwise.
  DWORD Convert(const std::string& input, std::string& output, int fileType);
  // Ends a program started here that still runs.
  void End();

  const std::string& programPath() const { return program_; }

 private:
  std::string program_;
  HANDLE process_ = nullptr;
  HANDLE thread_ = nullptr;
};

// `path` without its extension (the part after the last dot of its name).
std::string WithoutExtension(const std::string& path);

}  // namespace utility
