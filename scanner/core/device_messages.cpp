// The two boxes of device conditions: a numbered message from BvndMSG.loc in
// the Windows directory, and the busy, jam and cover texts.
#include <cstdio>
#include <string>

#include "scanner/core/device_channel.h"
#include "scanner/core/message_box.h"
#include "scanner/core/system_paths.h"

namespace {

constexpr char kMessageFile[] = "BvndMSG.loc";
constexpr char kMessageSection[] = "FOTIVO MSG";
constexpr char kUnknown[] = "UNKNOWN";
constexpr int kCaptionChars = 64;   // at most 63 characters
constexpr int kTextChars = 256;     // at most 255
constexpr int kValueMessage = 21;   // its text is followed by the value
constexpr char kConditionCaption[] = "Brevik TWAIN for Scan";
constexpr char kBusyText[] = "Scanner is busy receiving or printing data.\nWhen the current job is completed, try again.";
constexpr char kJamText[] = "Paper Jam !!";
constexpr char kCoverText[] = "Cover Open !!";

bool NumberHasText(int number) { return (number >= 1 && number <= 26) || (number >= 50 && number <= 52); }

}  // namespace

// The file's path is built whole, however long the Windows directory's name.
void ShowDeviceMessage(int number, int value) {
  const std::string file = WindowsFilePath(kMessageFile);
  char caption[kCaptionChars] = {};
  GetPrivateProfileStringA(kMessageSection, "MSGTitle", kUnknown, caption, sizeof caption, file.c_str());
  std::string text = kUnknown;
  if (NumberHasText(number)) {
    char key[16];
    std::snprintf(key, sizeof key, "MSG%d", number);
    char found[kTextChars] = {};
    GetPrivateProfileStringA(kMessageSection, key, kUnknown, found, sizeof found, file.c_str());
    text = found;
  }
  if (number == kValueMessage) text += " " + std::to_string(value) + " ";
  ShowMessageBox(GetFocus(), text, caption, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

int ShowDeviceCondition(HWND, DWORD result, const ScannerStatus* status) {
  if (result == 0 || !status) return 1;
  const char* text = nullptr;
  switch (status->condition) {
    case dll32::kConditionBusy: text = kBusyText; break;
    case dll32::kConditionPaperJam: text = kJamText; break;
    case dll32::kConditionCoverOpen: text = kCoverText; break;
    default: break;  // 0x3E00 and every other condition show nothing
  }
  if (text) ShowMessageBox(GetFocus(), text, kConditionCaption, MB_OK | MB_ICONINFORMATION);
  return 1;
}
