// CMapiMail: one message handed to the system's mail client through simple
// MAPI (MAPI32.DLL, loaded at run time and shared by every CMapiMail alive).
// The subject and note text are set directly; recipients and attachments
// are added one by one; Send hands the message over.
#pragma once

#include <windows.h>
#include <mapi.h>

#include <string>
#include <vector>

namespace utility {

inline constexpr UINT kIdsMailMissing = 0;  // texts below are the system's own

class CMapiMail {
 public:
  enum Error { kNone = 0, kLibraryMissing = 1, kEntryPointsMissing = 2 };

  CMapiMail();
  // The library is freed with the last CMapiMail.
  ~CMapiMail();
  CMapiMail(const CMapiMail&) = delete;
  CMapiMail& operator=(const CMapiMail&) = delete;

  void AddRecipient(const std::string& address);
  void AddAttachment(const std::string& path, const char* displayName = nullptr);
  // Sends with `flags` | MAPI_LOGON_UI from the application's main window
  // (its modeless windows disabled meanwhile). Sent, cancelled by the user
  // or no log-on: true. Recipients and attachments are cleared.
  bool Send(ULONG flags);

  int error() const { return error_; }

  std::string subject;
  std::string noteText;

 private:
  struct Attachment {
    std::string path;
    std::string name;
    bool named = false;
  };
  std::vector<std::string> recipients_;
  std::vector<Attachment> attachments_;
  int error_ = kNone;
  LPMAPISENDMAIL sendMail_ = nullptr;
};

}  // namespace utility
