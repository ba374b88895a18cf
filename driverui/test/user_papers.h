// The user paper file (CVCPaper.dat) as the tests write it: a header word,
// a count, then one record a paper.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct UserPaper {
  WORD width, length;
  DWORD cpIndex, cpSize;
  char cpName[32];
  WORD top, bottom, left, right;
};
#pragma pack(pop)

inline void WriteUserPaperFile(const std::wstring& path, const std::vector<UserPaper>& papers) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  DWORD header[2] = {0x4E0, static_cast<DWORD>(papers.size())};
  fwrite(header, sizeof header, 1, f);
  fwrite(papers.data(), sizeof(UserPaper), papers.size(), f);
  fclose(f);
}
