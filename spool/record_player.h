// The record player: plays one page of a spool file, or one band of it, into
// a device context. Every pass replays the page from its first record; the
// band test lets records that cannot meet the band be passed over cheaply.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/spool_format.h"

class SpoolFileReader;

// One a reader, from its open to its close.
struct PlaybackState {
  SpoolFileReader* reader = nullptr;
  UINT codePage = 0;  // the ANSI code page that decides where DBCS text is cut

  // The DC's own objects that the player displaced first; never deleted.
  HGDIOBJ firstFont = nullptr;
  HGDIOBJ firstPen = nullptr;
  HGDIOBJ firstBrush = nullptr;
  // What the player made and selected last, deleted once displaced.
  HGDIOBJ ownFont = nullptr;
  HGDIOBJ ownPen = nullptr;
  HGDIOBJ ownBrush = nullptr;

  HRGN recordClip = nullptr;  // the last region a clip record made
  HRGN bandClip = nullptr;    // device units; one pass long
  RECT bandRect{};            // logical units; empty when the whole page plays
  bool skip = false;          // the current record clip cannot meet the band
  bool emulate = false;       // the selected brush goes through the brush emulation

  HBITMAP deviceBitmap = nullptr;  // made from the SPOOL_OP_BITMAP record at deviceBitmapOffset
  DWORD deviceBitmapOffset = 0;
  HBITMAP patternBitmap = nullptr;
  std::vector<BYTE> dib;  // payload of the SPOOL_OP_DIB record at dibOffset; empty when none
  DWORD dibOffset = 0;

  INT advances[256]{};
};

std::unique_ptr<PlaybackState> CreatePlayer(SpoolFileReader& reader);
// Deletes what the player owns; the first-displaced objects stay.
void ClosePlayer(SpoolFileReader& reader);

// Plays a page clipped to a band in device units; a null or empty band plays
// the whole page without clipping. False when the page cannot be played to
// its end-of-page record (what was drawn stays drawn).
bool DrawBand(SpoolFileReader& reader, HDC dc, DWORD page, const RECT* band);

// Reads the next record into the reader's record buffer; font records met
// after the fonts were installed are passed over.
bool ReadSpoolRecord(SpoolFileReader& reader, SPOOL_RECORD* header);
// Reads and plays the next record; its op in *op.
bool PlaySpoolRecord(SpoolFileReader& reader, HDC dc, WORD* op);
// Plays one record whose payload has been read.
void PlayObject(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, const BYTE* payload);

// True when a rectangle in logical units meets the band (always without one).
bool MeetsBand(const PlaybackState& state, const RECT& rect);
