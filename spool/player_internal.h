// What the parts of the record player share: the drawing of text, block
// transfers, clips and scans, each in a file of its own.
#pragma once

#include <windows.h>

#include "spool/payload_cursor.h"
#include "spool/record_player.h"

// Text records (ops 1 and 42).
void PlayText(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data);

// Block transfers (ops 17, 18, 21, 36, 37). *inlinePending is cleared once
// the record's inline bitmap record has been read.
void PlayBlockTransfer(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data,
                       bool* inlinePending);
// A bitmap from a 16-bit BITMAP header and the bits behind it (device
// bitmaps and pattern brushes); null when the bits are short or GDI refuses.
HBITMAP MakeBitmap16(HDC dc, const BITMAP16& info, const BYTE* bits, DWORD available);
// The number of bits bytes a 16-bit BITMAP header claims (planes x row x height).
DWORD Bitmap16Bytes(const BITMAP16& info);

// Clip records (ops 30, 34, 38) and the OL_CLIP_RECT object.
void PlayClipRecord(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data);
void PlayClipRect(HDC dc, PlaybackState& state, const RECT& rect);
// Selects the band clip (or none), clears the skip flag and drops the record clip.
void ResetToBandClip(HDC dc, PlaybackState& state);
// A region in device units from `count` scans at the cursor; `bounds` in
// logical units or null. Null when no region can be made.
HRGN RegionFromScans(HDC dc, PayloadCursor& scans, DWORD count, const RECT* bounds);
// Ops 40 and 41.
void PlayScans(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data);

// Reads and drops the record after the current one.
bool SkipNextRecord(SpoolFileReader& reader);

// Converts a logical rectangle to a normalised device rectangle.
RECT ToDevice(HDC dc, const RECT& rect);
