// Message boxes of the data source: the one place they are shown.
#include "scanner/core/message_box.h"

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"

namespace {

MessageBoxHandler g_handler;

constexpr int kNoTextId = 10200;  // asks for a box with an empty text
constexpr int kTextChars = 255;
constexpr int kCaptionChars = 128;

}  // namespace

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  if (g_handler) return g_handler(owner, text, caption, flags);
  return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

// An empty handler tests false in ShowMessageBox, which then falls back to MessageBoxA.
void SetMessageBoxHandler(MessageBoxHandler handler) { g_handler = std::move(handler); }

int UI_MessageBox(HWND owner, int textId, int captionId, UINT flags) {
  char text[kTextChars] = {};
  char caption[kCaptionChars] = {};
  // LoadLocString leaves "String not found!" in the buffer when it fails, so the text is cut back
  // to empty here.
  if (textId != kNoTextId && !LoadLocString(textId, text, sizeof text)) text[0] = '\0';
  LoadLocString(captionId, caption, sizeof caption);
  if (owner == nullptr) {
    HWND preview = nullptr;
    GetAttribute(ATTR_PREVIEW_WND, &preview);
    // A stored handle can outlive its window, so IsWindow is asked before the preview becomes the
    // owner; failing that, the box has none.
    if (preview != nullptr && IsWindow(preview)) owner = preview;
  }
  return ShowMessageBox(owner, text, caption, flags);
}
