// The scanner window's small helpers (see helpers.h).
#include "scanner/window/helpers.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_jobs.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/ui_layout.h"
#include "scanner/core/windows_version.h"
#include "scanner/window/ui_seams.h"

namespace {

// Gathers the window's support code: parsing of typed numbers, job-size and free-space figures
// sent to the layout's text slots, and thin wrappers over Win32 memory, rectangle, resource and
// path calls. One estimate, UI_JobBytes, feeds both the size read-out and the per-drive space
// check. The manager watch keeps state in three file variables: starting it sets a timer whose
// tick looks for a dialog by title, and once that dialog is gone or overdue the tick stops the
// timer and enables the window again.
constexpr int kMaxNumericChars = 31;
constexpr UINT kManagerWatchTimer = 399;
constexpr UINT kManagerWatchMs = 300;
constexpr DWORD kManagerWatchLimitMs = 12000;
constexpr int kPreviewButton = 0;
constexpr int kScanButton = 1;
constexpr LONG kStatusAbortedByManager = 5;

// Holds the id SetTimer returned, which differs from the one asked for because a timer without a
// window gets an id chosen by Windows. Zero means no watch is running.
UINT_PTR g_watchTimer;
DWORD g_watchStart;
bool g_watchFound;

void SetReadout(int slot, const char* text) {
  HWND window = g_store.layout.texts[slot].window;
  if (window) SetWindowTextA(window, text);
}

// "#32770" is the window class of standard dialogs, so another kind of window with the same title
// does not match.
HWND ManagerDialog() {
  HWND dialog = FindWindowA("#32770", "Twain_32");
  return dialog ? dialog : FindWindowA("#32770", "Twain");
}

void EndManagerWatch() {
  // The timer goes first, so no later tick can run these steps again for the same watch.
  UI_WatchManagerWindow(FALSE);
  for (int button : {kPreviewButton, kScanButton}) {
    HWND window = g_store.layout.pushButtons[button].window;
    if (window) EnableWindow(window, TRUE);
  }
  UI_DisableWindows(FALSE);
  if (ScanJob* job = CurrentJob()) job->status = kStatusAbortedByManager;
  ResetPendingTransfers();
}

void CALLBACK ManagerWatchTick(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = ManagerDialog();
  // The flag makes the raise and the beep happen once per watch; later ticks just wait for the
  // dialog to vanish.
  if (dialog && !g_watchFound) {
    g_watchFound = true;
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UI_Beep();
    return;
  }
  bool gone = g_watchFound && dialog == nullptr;
  // The limit applies only until the dialog is first seen, about 40 ticks of 300 ms. After that it
  // may stay open for as long as it likes.
  bool neverCame = !g_watchFound && ClockNow() - g_watchStart >= kManagerWatchLimitMs;
  if (gone || neverCame) EndManagerWatch();
}

}  // namespace

// Null, empty or non-numeric text gives 0, and "12a" gives 12.
LONG UI_ParseInt(const char* text) {
  if (text == nullptr) return 0;
  bool negative = *text == '-';
  if (negative) ++text;
  LONGLONG v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    v = v * 10 + (*text - '0');
    // Clamping inside the loop keeps the 64-bit value from overflowing on long digit strings. The
    // result therefore lies between -2147483647 and 2147483647.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return static_cast<LONG>(negative ? -v : v);
}

BOOL UI_FilterNumericText(char* text, BOOL integer) {
  if (text == nullptr) return FALSE;
  BOOL valid = TRUE;
  size_t length = strlen(text);
  if (length > kMaxNumericChars) {
    text[kMaxNumericChars] = '\0';
    valid = FALSE;
  }
  if (integer) {
    for (size_t i = 0; text[i]; ++i) {
      bool digit = text[i] >= '0' && text[i] <= '9';
      // A lone "-" passes as valid, so a user can start typing a negative number; UI_ParseInt
      // reads it as 0.
      if (digit || (i == 0 && text[i] == '-')) continue;
      text[i] = '\0';
      return FALSE;
    }
    return valid;
  }
  size_t out = 0;
  bool point = false;
  for (size_t i = 0; text[i]; ++i) {
    char c = text[i];
    if ((c >= '0' && c <= '9') || (c == '.' && !point)) {
      point = point || c == '.';
      // Kept characters move down over dropped ones: "1.2.3x" becomes "1.23". The write index
      // never passes the read index, so no unread character is lost.
      text[out++] = c;
    } else {
      valid = FALSE;
    }
  }
  text[out] = '\0';
  return valid;
}

float UI_JobBytes(ScanJob* job) {
  if (job == nullptr) return 0;
  GetJobResolution(job);
  LONG x = 0, y = 0;
  UI_GetOutputSize(job, &x, &y, TRUE);
  float w = static_cast<float>(job->frame.right - job->frame.left);
  float h = static_cast<float>(job->frame.bottom - job->frame.top);
  // The frame is in 1/1200 inch, hence the division. A 1200 by 2400 frame with x and y at 300
  // gives 180000 pixels, which the mode's bytes per pixel then multiply.
  float bytes = w * h * static_cast<float>(x) * static_cast<float>(y) / (1200.0f * 1200.0f) *
                UI_ModeBytesPerPixel(job->settings.UScMd);
  if (UI_HighBitAllowed(job) && job->settings.UMBit) bytes *= 2;
  return bytes;
}

void UI_FormatBytes(float bytes, char* text, int size) {
  // The unit is chosen before rounding, so one byte under the limit still prints as "1024.0K".
  if (bytes >= 1048576.0f) {
    snprintf(text, size, "%.1fM", bytes / 1048576.0f);
  } else {
    snprintf(text, size, "%.1fK", bytes / 1024.0f);
  }
}

void UI_FormatJobSize(ScanJob* job, char* text, int size) { UI_FormatBytes(UI_JobBytes(job), text, size); }

void UI_ShowJobSize() {
  char text[32];
  UI_FormatJobSize(CurrentJob(), text, sizeof text);
  SetReadout(kTextImageSize, text);
}

void UI_ShowFreeMemory() {
  MEMORYSTATUS memory = {sizeof memory};
  GlobalMemoryStatus(&memory);
  ULONGLONG kb = memory.dwAvailPhys / 1024;
  // Except for kind 1, the figure adds the free space of the drive holding the Windows folder to
  // the free physical memory.
  if (GetWindowsKind() != 1) {
    std::string folder = WindowsDirectory();
    int letter = folder.empty() ? 0 : toupper(static_cast<unsigned char>(folder[0]));
    if (letter >= 'A' && letter <= 'Z') kb += UI_DriveFreeKB(letter - 'A' + 1);
  }
  char text[32];
  if (kb < 1024) {
    snprintf(text, sizeof text, "%dK", static_cast<int>(kb));
  } else {
    ULONGLONG mb = kb / 1024;
    snprintf(text, sizeof text, "%dM", static_cast<int>(mb > 0x7FFFFFFF ? 0x7FFFFFFF : mb));
  }
  SetReadout(kTextFreeSpace, text);
}

DWORD UI_DriveFreeKB(int drive) {
  if (drive < 1 || drive > 26) return 0;
  char root[] = "A:\\";
  root[0] = static_cast<char>('A' + drive - 1);
  for (int attempt = 0; attempt < 5; ++attempt) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    // A failed query is repeated at once, without a pause. After five failures the result is 0,
    // which callers can't tell from a full drive.
    if (!UI_QueryDiskFree(root, &sectors, &bytes, &freeClusters, &total)) continue;
    // Widening the first factor makes the whole product 64-bit: 8 * 512 * 2097152 is 8589934592,
    // too large for a DWORD, yet only 8388608 KB.
    ULONGLONG kb = static_cast<ULONGLONG>(sectors) * bytes * freeClusters / 1024;
    return kb > MAXDWORD ? MAXDWORD : static_cast<DWORD>(kb);
  }
  return 0;
}

int UI_FindFullDrive(ScanJob* first) {
  // Needs are summed per drive before comparing, because jobs that fit one by one may not fit
  // together.
  ULONGLONG need[26] = {};
  for (ScanJob* job = first; job; job = job->next) {
    if (!job->toFile) continue;
    int letter = toupper(static_cast<unsigned char>(job->folder[0]));
    // Folders that don't start with a drive letter, such as network paths, are left out of the
    // check.
    if (letter < 'A' || letter > 'Z') continue;
    float bytes = UI_JobBytes(job);
    need[letter - 'A'] += bytes > 0 ? static_cast<ULONGLONG>(bytes) : 0;
  }
  for (int d = 0; d < 26; ++d) {
    if (need[d] == 0) continue;
    // An unreadable drive reports 0 KB free, so it counts as full as soon as a job needs space on
    // it.
    if (need[d] > static_cast<ULONGLONG>(UI_DriveFreeKB(d + 1)) * 1024) return d + 1;
  }
  return 0;
}

void UI_WatchManagerWindow(BOOL on) {
  // Stopping any earlier timer first means a restart never leaves two running, and also makes
  // switching off twice harmless.
  if (g_watchTimer) {
    KillTimer(nullptr, g_watchTimer);
    g_watchTimer = 0;
  }
  if (!on) return;
  g_watchFound = false;
  g_watchStart = ClockNow();
  // Without a window, the ticks arrive through this thread's message loop, so the watch advances
  // only while messages are dispatched.
  g_watchTimer = SetTimer(nullptr, kManagerWatchTimer, kManagerWatchMs, ManagerWatchTick);
}

BOOL UI_ManagerWatchRunning() { return g_watchTimer != 0; }

// On success the caller holds a locked block to hand to UI_FreeBlock; on failure both outputs are
// null.
int UI_AllocBlock(HGLOBAL* block, void** pointer, DWORD bytes) {
  *block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  *pointer = *block ? GlobalLock(*block) : nullptr;
  if (*pointer) return 1;
  if (*block) GlobalFree(*block);
  *block = nullptr;
  return 0;
}

// Clearing both values lets a second call pass without freeing the block twice.
void UI_FreeBlock(HGLOBAL* block, void** pointer) {
  if (*block) {
    if (*pointer) GlobalUnlock(*block);
    GlobalFree(*block);
  }
  *block = nullptr;
  *pointer = nullptr;
}

// A RECT is laid out as two consecutive POINTs, so each corner can be converted in place.
void UI_ClientToScreenRect(HWND window, RECT* rect) {
  ClientToScreen(window, reinterpret_cast<POINT*>(&rect->left));
  ClientToScreen(window, reinterpret_cast<POINT*>(&rect->right));
}

void UI_ScreenToClientRect(HWND window, RECT* rect) {
  ScreenToClient(window, reinterpret_cast<POINT*>(&rect->left));
  ScreenToClient(window, reinterpret_cast<POINT*>(&rect->right));
}

void UI_SetRectXYWH(RECT* rect, int x, int y, int w, int h) { SetRect(rect, x, y, x + w, y + h); }

void UI_GetInnerClientRect(HWND window, RECT* rect) {
  GetClientRect(window, rect);
  // GetClientRect's right and bottom lie just outside the area; after this they name the last
  // pixel, 99 for a width of 100.
  --rect->right;
  --rect->bottom;
}

void UI_SetWindowOrigin(HDC dc, int x, int y) { SetWindowOrgEx(dc, x, y, nullptr); }

int UI_LoadString(UINT id, char* text, int size) {
  // Leaves an empty string behind when the id isn't found.
  if (size > 0) text[0] = '\0';
  return LoadStringA(LocModule(), id, text, size);
}

HCURSOR UI_LoadCursor(UINT id) { return LoadCursorA(LocModule(), MAKEINTRESOURCEA(id)); }

void UI_SetClassCursor(HWND window, HCURSOR cursor) {
  // The cursor belongs to the window class, so the change reaches every window of that class.
  SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}

void UI_JoinPath(const char* folder, const char* name, char* out, int size) {
  if (size <= 0) return;
  out[0] = '\0';
  if (name == nullptr || *name == '\0') return;
  size_t n = strlen(folder);
  // An empty folder also gets the backslash, so the result then starts at the root of the current
  // drive.
  const char* separator = n > 0 && folder[n - 1] == '\\' ? "" : "\\";
  snprintf(out, size, "%s%s%s", folder, separator, name);
}

BOOL UI_FileExists(const char* path) {
  OFSTRUCT info = {};
  // OF_EXIST opens and closes the file again, so no handle is left to release.
  return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR;
}

BOOL UI_HasPrefix(const char* text, const char* prefix) {
  return text && prefix && strncmp(text, prefix, strlen(prefix)) == 0;
}

void UI_ModelDisplayName(const char* productCode, char* out, int size) {
  static const struct {
    const char* code;
    const char* name;
  } kNames[] = {{"TR7700K", "K940 Colour Scanner"}, {"TR7700", "K940 Scanner"}};
  // The first match wins, so the longer code must stay ahead of the shorter one, which is its
  // prefix.
  for (const auto& known : kNames) {
    if (UI_HasPrefix(productCode, known.code)) {
      lstrcpynA(out, known.name, size);
      return;
    }
  }
  lstrcpynA(out, productCode ? productCode : "", size);
}
