// Frame editing on the preview with the frame tool: drawing a new frame for
// the current job, moving it, resizing it by its corners and edges, and at
// zoom 100 moving and resizing the preview area; hit codes and cursors, the
// pointer confined while dragging, the limits and the Shift constraints.
// Everything is in preview-window pixels.
#pragma once

#include <windows.h>

// Hit codes: 1-8 the frame's corners and edges clockwise from the top-left
// corner, 9 inside the frame, 10 elsewhere, 11-18 the preview area's.
int Prev_HitTestFrame(const RECT& frame, int x, int y);
int Prev_HitTestPreviewArea(int x, int y);
// The cursor of the point's hit code (mouse moves without a drag).
void Prev_UpdateCursor(HWND window, int x, int y);
// The frame tool's press, move and release; `shift` from the message's
// MK_SHIFT (a release's too).
void Prev_TrackFrame(HWND window, UINT message, int x, int y, bool shift);
bool Prev_FrameDragRunning();
// Ends a drag without storing anything (the window goes away).
void Prev_CancelFrameDrag();

// The steps of a drag, for the window and its tests. Minimum size m =
// zoom * 3 / 100 window pixels.
LONG Prev_MinimumSize();
// The pointer's confinement for a drag of `code` on r, in screen coordinates.
void Prev_DragClipRect(HWND window, int code, RECT* clip, const RECT& r);
void Prev_ResizeEdges(RECT* r, int code, int dx, int dy);
void Prev_MoveFrame(RECT* r, int dx, int dy);
void Prev_ConstrainShape(RECT* r, int code, POINT mouse, float ratio);
void Prev_NormaliseRect(RECT* r);
