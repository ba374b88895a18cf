// Embedded fonts are not installed yet: text in an embedded family prints
// with whatever font GDI substitutes, and the font block is passed over.
#include "spool/embedded_fonts.h"

#include "spool/spool_reader.h"

void InstallEmbeddedFonts(SpoolFileReader& reader, HDC) { reader.SetFontsInstalled(); }

void PlayFontRecord(HDC, PlaybackState&, PayloadCursor&) {}

void MapEmbeddedFace(char*, size_t) {}

bool GlyphsToChars(HDC, const WORD*, int, char*, int*) { return false; }

void RemoveEmbeddedFonts(SpoolFileReader&) {}
