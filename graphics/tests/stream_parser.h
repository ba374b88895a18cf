// A reader of the display-list stream for the tests: it splits the stream
// into records and checks that every offset of the tables and the trailers
// lands on a record head of the right type.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ParsedRecord {
  DWORD offset;
  DWORD size;
  BYTE type;
  const BYTE* body;  // size - 5 bytes
  DWORD Dword(DWORD at) const;
  WORD Word(DWORD at) const;
};

struct ParsedTrailer {
  DWORD offset;
  DWORD fields[11];
  DWORD pages() const { return fields[1]; }
  DWORD objects() const { return fields[2]; }
  DWORD devModes() const { return fields[3]; }
  DWORD glyphRecords() const { return fields[4]; }
};

struct ParsedStream {
  DWORD jobId = 0;
  DWORD headValue = 0;
  std::vector<ParsedRecord> records;
  std::vector<ParsedTrailer> trailers;
  std::string error;  // empty when the stream could be split

  const ParsedRecord* At(DWORD offset) const;
  std::vector<const ParsedRecord*> OfType(BYTE type) const;
};

ParsedStream ParseStream(const std::vector<BYTE>& bytes);
// Follows every trailer's chains and tables; an empty answer when all hold.
std::string CheckStream(const ParsedStream& stream);
