// The TrueType fonts a job embeds in its spool file: installed for the
// process at a reader's first pass, face names mapped to the names they were
// installed under, removed again when no open reader uses them.
#pragma once

#include <windows.h>

#include "spool/payload_cursor.h"

class SpoolFileReader;
struct PlaybackState;

// Plays the font records of page 0's font block; marks the reader's fonts installed.
void InstallEmbeddedFonts(SpoolFileReader& reader, HDC dc);
// A SPOOL_OP_FONT record met while playing (before the fonts were installed).
void PlayFontRecord(HDC dc, PlaybackState& state, PayloadCursor& data);
// Replaces an embedded family name by the name it was installed under.
void MapEmbeddedFace(char* faceName, size_t size);
// Maps glyph indices of the DC's font back to ANSI bytes (one or two a
// glyph); `out` may be the glyph buffer itself and holds 2 bytes a glyph.
bool GlyphsToChars(HDC dc, const WORD* glyphs, int count, char* out, int* bytes);
// The reader is closing: its fonts go when no other open reader uses them.
void RemoveEmbeddedFonts(SpoolFileReader& reader);
