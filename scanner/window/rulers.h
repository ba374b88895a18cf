// The rulers along the top (UI_X_RULER) and the left side (UI_Y_RULER) of
// the preview window: the scan bed in the chosen unit at the preview's zoom
// and scroll position, the mouse position or a dragged frame's extent marked
// in red; a click in the horizontal ruler's corner box opens the unit dialog
// (through the dialog links, scanner/window/dialog_links.h).
#pragma once

#include <windows.h>

// Messages to a ruler: the bed size in device units, the zoom percent, the
// unit command (2019 inch, 2020 cm, 2021 mm, 2022 pixel with lParam the
// pixels an inch, 2023 pica, 2024 point).
inline constexpr UINT UIM_RULER_EXTENT = 1025;
inline constexpr UINT UIM_RULER_ZOOM = 1026;
inline constexpr UINT UIM_RULER_UNIT = 1027;

LRESULT CALLBACK UI_XRulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UI_YRulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Every k-th whole unit is labelled: cm and mm 5 at zoom factor 1 (mm 2 at
// 2), pixels and points 2 at 1, else 1.
int UI_RulerLabelInterval(int zoomFactor, LONG unit);
