// One paper as the paper page and the custom paper dialog hold it, the
// user's paper slots and their file CVCPaper.dat (little-endian: the word
// 0x4E0, the number of slots, then a 52-byte record a slot: width, length
// and the device mode's 48-byte custom paper block).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode.h"

constexpr WORD kFreeSlotPaperCode = 384;  // the code a slot carries until it is numbered
constexpr WORD kFirstUserPaperCode = 385; // the driver numbers the used slots 385, 386, ... in file order
constexpr DWORD kUserPaperSignature = 0x4E0;
constexpr int kUserPaperRecordSize = 52;
constexpr int kUnitInches = 0;
constexpr int kUnitMillimetres = 1;

struct PaperRecord {
  char szName[32];
  WORD wPaperSize;
  WORD wLength;  // tenths of a millimetre
  WORD wWidth;
  CustomPaperBlock customPaper;  // a user paper's slot; zeroed (cpSize 48) for a device paper
  int nUnit;                     // kUnitInches or kUnitMillimetres
  int nIconId;

  // A free user slot: 8.5 by 11 inches, 12.7 mm margins, the user's unit.
  void SetDefaults();
  bool IsUsedSlot() const { return customPaper.cpIndex != 0; }
};

using PaperList = std::vector<PaperRecord>;

// The unit of the user's locale: millimetres for the metric system, inches
// otherwise (also when the locale cannot be read).
int LocaleUnit();

// Copies at most 31 characters and a NUL into a 32-byte name.
void CopyPaperName(char (&to)[32], const char* from);

// Numbers the used slots as the driver does (385 + the used slots before);
// free slots keep their code.
void NumberUserPapers(PaperList& papers);

// Replaces the list with the file's slots (numbered): every whole record the
// file holds up to the last sound one, a damaged one before it as a free
// slot in its place. FALSE when the file cannot be opened (list empty), or
// when its signature, a record or its count is damaged (the sound slots stay;
// a file that is no paper file has none).
BOOL ReadUserPaperFile(const std::string& path, PaperList& papers);
// Writes every slot, free ones too. The file is replaced only once the whole
// new content is written; FALSE (old file kept) when anything fails.
BOOL WriteUserPaperFile(const std::string& path, const PaperList& papers);
