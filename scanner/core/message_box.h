// Every message box of the data source goes through ShowMessageBox, so a
// test can answer the boxes (and read what they said) instead of leaving a
// box on the screen that nobody closes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// MessageBoxA, or the test's handler when one is set; returns the button.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);

// Test seam: the handler gets every box and returns the button pressed
// (IDOK, IDYES, ...). An empty function goes back to real boxes.
using MessageBoxHandler = std::function<int(HWND owner, const std::string& text,
                                            const std::string& caption, UINT flags)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// A message box from two localised texts (LoadLocString): the text at most
// 254 characters, the caption 127. The id 10200, or a text that is not
// found, shows as an empty text; a caption that is not found shows as the
// loader gave it. Without an owner the preview window (ATTR_PREVIEW_WND)
// owns the box while it exists.
int UI_MessageBox(HWND owner, int textId, int captionId, UINT flags);
