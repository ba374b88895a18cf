// The data source's localised texts and font. Every text from id 20000 up
// comes from the localisation file Fotivo.loc, a text file of key names and
// texts; the module's string table pairs each id with its key name. The
// texts and the dialog font exist from the session's open (ReadLocFile) to
// its close (FreeLocStrings).
#pragma once

#include <windows.h>

#include <string>

inline constexpr char kLocFileName[] = "Fotivo.loc";
inline constexpr int kFirstLocId = 20000;
inline constexpr char kStringNotFound[] = "String not found!";
// A key whose missing text reads as an empty text instead of kStringNotFound.
inline constexpr int kBlankWhenMissingId = 22365;
// Keys read at load for the dialog font.
inline constexpr int kKeyLocalFontSize = 20003;
inline constexpr int kKeyLocalFontCharSet = 20004;

// The module whose string table and dialog templates the data source uses.
void SetLocModule(HINSTANCE module);
HINSTANCE LocModule();

// The fixed key list, ended by -1.
const int* LocKeyIds();

// Builds the key table from keyIds (ended by -1), reads the file at `path`
// and sets up the localised font. Non-zero on success; 0 when the key table
// cannot be built, the file cannot be opened or a memory block cannot be had.
// Texts read before a failed allocation stay usable.
BOOL ReadLocFile(const char* path, const int* keyIds);
// Frees every text and deletes the localised font.
void FreeLocStrings();

// The text for `id` into buffer (at most size - 1 characters and a NUL).
// Ids below 20000 come from the module's string table (LoadString's result).
// From 20000 up: non-zero when found; otherwise 0 and the buffer holds an
// empty text (id 22365) or "String not found!".
int LoadLocString(int id, char* buffer, int size);
// The same text as a string (at most 299 characters).
std::string LocText(int id);
// Sets a window's text to the text of `id` when it is found.
void SetLocWindowText(HWND window, int id);

// The localised font's description, or replaces it (the point size is
// recomputed from the new height).
void GetLocFont(LOGFONTA* font);
void SetLocFont(const LOGFONTA* font);
// The localised font (null before ReadLocFile or after FreeLocStrings) and
// its point size.
HFONT LocFontHandle();
int LocFontPointSize();
