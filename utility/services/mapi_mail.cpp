// The e-mail hand-off of the device services: see mapi_mail.h.
#include "utility/services/mapi_mail.h"

#include "utility/services/app_hooks.h"
#include "utility/services/trace.h"

namespace utility {

namespace {

constexpr char kMapiLibrary[] = "MAPI32.DLL";

// The one library handle and the number of CMapiMail objects holding it:
// freed with the last one, not with the first (which left the others
// calling into an unloaded library).
HMODULE g_mapi = nullptr;
int g_users = 0;

}  // namespace

CMapiMail::CMapiMail() {
  if (!g_mapi) g_mapi = LoadLibraryA(kMapiLibrary);
  if (!g_mapi) {
    Hooks().Message("Unable to load mail system support.", MB_OK | MB_ICONSTOP, 0);
    error_ = kLibraryMissing;
    return;
  }
  ++g_users;
  sendMail_ = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(GetProcAddress(g_mapi, "MAPISendMail")));
  bool documents = GetProcAddress(g_mapi, "MAPISendDocuments") != nullptr;
  if (!sendMail_ || !documents) {
    Hooks().Message("Mail system DLL is invalid.", MB_OK | MB_ICONSTOP, 0);
    error_ = kEntryPointsMissing;
    sendMail_ = nullptr;
  }
}

CMapiMail::~CMapiMail() {
  if (error_ == kLibraryMissing) return;
  if (--g_users == 0 && g_mapi) {
    FreeLibrary(g_mapi);
    g_mapi = nullptr;
  }
}

void CMapiMail::AddRecipient(const std::string& address) { recipients_.push_back(address); }

void CMapiMail::AddAttachment(const std::string& path, const char* displayName) {
  attachments_.push_back({path, displayName ? displayName : "", displayName != nullptr});
}

bool CMapiMail::Send(ULONG flags) {
  if (!sendMail_) return false;
  // One blank in the note for each attachment, which sits at that blank.
  ULONG base = static_cast<ULONG>(noteText.size());
  std::string note = noteText + std::string(attachments_.size(), ' ');
  std::vector<MapiRecipDesc> recipients(recipients_.size());
  for (size_t i = 0; i < recipients.size(); ++i) {
    recipients[i] = MapiRecipDesc{};
    recipients[i].ulRecipClass = MAPI_TO;
    recipients[i].lpszName = recipients_[i].data();
  }
  std::vector<MapiFileDesc> files(attachments_.size());
  for (size_t i = 0; i < files.size(); ++i) {
    files[i] = MapiFileDesc{};
    files[i].nPosition = base + static_cast<ULONG>(i);
    files[i].lpszPathName = attachments_[i].path.data();
    files[i].lpszFileName = attachments_[i].named ? attachments_[i].name.data() : nullptr;
  }
  MapiMessage message = {};
  message.lpszSubject = subject.data();
  message.lpszNoteText = note.data();
  message.nRecipCount = static_cast<ULONG>(recipients.size());
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();

  // The mail client's dialog is modal to the whole program. A main window
  // that was disabled already (a modal dialog of the program owns it) stays
  // so afterwards.
  AppHooks& hooks = Hooks();
  HWND top = hooks.MainWindow();
  HWND focus = GetFocus();
  bool topWasEnabled = top && IsWindowEnabled(top);
  hooks.EnableModeless(false);
  if (topWasEnabled) hooks.EnableWindow(top, false);
  ULONG result = sendMail_(0, reinterpret_cast<ULONG_PTR>(top), &message, flags | MAPI_LOGON_UI, 0);
  if (topWasEnabled) hooks.EnableWindow(top, true);
  hooks.EnableModeless(true);
  if (focus) hooks.SetFocus(focus);
  recipients_.clear();
  attachments_.clear();
  Trace("MAPISendMail: %lu", static_cast<unsigned long>(result));
  if (result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT || result == MAPI_E_LOGIN_FAILURE) return true;
  hooks.Message("Send Mail failed to send message.", MB_OK | MB_ICONSTOP, 0);
  return false;
}

}  // namespace utility
