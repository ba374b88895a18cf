// MFPServices::AcquirePage: one TWAIN acquisition with a hidden parent
// window of its own.
#include "utility/services/mfp_services.h"
#include "utility/services/twain_session.h"

namespace utility {

namespace {

constexpr char kParentClass[] = "MFPServicesTwainParent";
constexpr char kParentTitle[] = "MFPServices Twain";

HWND CreateParent() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = kParentClass;
  RegisterClassA(&wc);  // fails harmlessly when registered before
  return CreateWindowExA(0, kParentClass, kParentTitle, 0, 100, 100, 100, 100, nullptr, nullptr, instance, nullptr);
}

}  // namespace

DWORD MFPServices::AcquirePage(int mode, HGLOBAL* page, int* count, int contrast, bool trim) {
  *page = nullptr;
  HWND parent = CreateParent();
  // What the caller gets, with a count of 0 and a null page, when the source manager does not
  // open.
  DWORD result = 1;
  int pages = 0;
  {
    // The scope ends the session before the parent window it was given is destroyed.
    CTwainSession session(parent);
    if (session.OpenSourceManager()) {
      session.SetParameters(mode, 0, contrast, 1.0f, trim);
      // In goes the caller's count, out comes what Acquire leaves.
      pages = *count;
      HGLOBAL handles = nullptr;
      result = session.Acquire(&handles, &pages, mode);
      // Ownership of the memory passes to the caller with at least one page; otherwise it is freed
      // below and *page stays null.
      if (pages > 0) {
        *page = handles;
      } else if (handles) {
        GlobalFree(handles);
      }
    }
  }
  if (parent) DestroyWindow(parent);
  *count = pages;
  return result;
}

}  // namespace utility
