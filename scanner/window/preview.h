// The preview window (UI_PREVIEW) and its pane (UI_DUMMY_PREV): the
// prescanned image at a zoom of 100 to 800 percent with the outlines of the
// jobs' frames, the original's scan area and the preview area; the running
// outline of the current frame; scrolling; the zoom tools, the highlight and
// shadow pickers, the shortcut menu and the document-size frames.
#pragma once

#include <windows.h>

// Private messages of the preview window.
inline constexpr UINT UIM_ANIMATE_ON = 1039;
inline constexpr UINT UIM_ANIMATE_OFF = 1040;
inline constexpr UINT UIM_PREVIEW_RELOAD = 1043;
// To a ruler: wParam, lParam the two marks in preview client pixels.
inline constexpr UINT UIM_RULER_MARK = 1031;
inline constexpr UINT_PTR kPreviewTimerId = 1989;

LRESULT CALLBACK UI_PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UI_DummyPrevWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The current frame set to document size `type` 0-4 (commands 2271-2275).
void Prev_SetDocumentFrame(int type);
// Scrolls the content by the change of the scroll positions (the ruler
// strip stays); palette modes on a palette display repaint all instead.
void Prev_ScrollBy(HWND window, int dx, int dy);
// Repaints the four 1-pixel edges of `rect` (window pixels).
void Prev_EraseOutline(HWND window, const RECT* rect);
// Ruler thickness while the rulers are shown, else 0.
LONG Prev_RulerStrip();
// The zoom tool buttons and their greyed twins in line with the zoom.
void Prev_ShowZoomTools(LONG zoom);
