// CTwainSession: the settings utility as a TWAIN application. It drives the
// device's data source through the source manager's DSM_Entry (TWAIN_32.DLL,
// ordinal 1) without the source's user interface, one page a cycle: open
// the manager and the source, set the scan mode's capabilities, enable,
// wait for the image, transfer it (native or through memory), disable and
// close. MFPServices::AcquirePage runs one acquisition with it.
#pragma once

#include <windows.h>

#include <vector>

#include "common/twain/twain_types.h"

namespace utility {

// The most pages one acquisition keeps.
inline constexpr int kMaxAcquiredPages = 42;
inline constexpr DWORD kPagePauseMs = 5000;
inline constexpr int kTrimThreshold = 100;
inline constexpr UINT kIdsSourceFamily = 406;  // "Corvane K940": the device's sources

class CTwainSession {
 public:
  enum class Pump { kGoOn, kQuitting };

  explicit CTwainSession(HWND parent);
  // Closes whatever is still open and frees the kept capability answers.
  ~CTwainSession();
  CTwainSession(const CTwainSession&) = delete;
  CTwainSession& operator=(const CTwainSession&) = delete;

  bool OpenSourceManager();
  void CloseSourceManager();
  // Kept for the next EnableSource.
  void SetParameters(int mode, int scaleKind, int contrast, float scale, bool trim);
  // Opens the first source whose family begins with the device's name;
  // TWRC_ENDOFLIST when there is none.
  TW_UINT16 OpenSource();
  void CloseSource();
  // Opens what is needed, sends the parameters and enables the source
  // without its user interface; the enabled flag says whether it worked.
  bool EnableSource();
  TW_UINT16 DisableSource();
  // Up to *count pages (at most 42) into a fixed block of bitmap handles
  // (*handles, the caller frees it and the pages); *count gets the pages
  // taken. The result is 0, the disable result, or 1 when the source could
  // not be enabled or asked to be closed.
  TW_UINT16 Acquire(HGLOBAL* handles, int* count, int mode);
  // Hands waiting messages to the source until the queue is empty.
  Pump ProcessMessages();
  bool IsFeederLoaded();
  // One page through memory buffers into a packed bitmap (*bitmap, null
  // on failure); TWRC_XFERDONE when it came whole.
  TW_UINT16 TransferMemory(HGLOBAL* bitmap);
  // Drops the blank rows above the content; *bitmap is replaced.
  void TrimPage(HGLOBAL* bitmap);

  static TW_FIX32 FloatToFix32(float value);
  static float Fix32ToFloat(TW_FIX32 value);

  bool transferReady() const { return transferReady_; }
  bool enabled() const { return enabled_; }

 private:
  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  TW_UINT16 SetCapability(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value);
  TW_UINT16 SetFix32(TW_UINT16 cap, float value);
  // A single-value answer; false when the source gave none.
  bool GetCapability(TW_UINT16 cap, TW_UINT16 msg, TW_UINT32* value);
  void SendParameters();
  void ReadStatus();
  TW_UINT16 NativeTransfer(HGLOBAL* bitmap);
  TW_UINT16 EndTransfer();

  TW_IDENTITY app_ = {};
  TW_IDENTITY source_ = {};
  TW_USERINTERFACE ui_ = {};
  DSMENTRYPROC entry_ = nullptr;
  HMODULE manager_ = nullptr;
  bool managerOpen_ = false;
  bool sourceOpen_ = false;
  bool enabled_ = false;
  bool transferReady_ = false;
  bool closeRequested_ = false;
  HWND parent_;
  int mode_ = 0;
  int scaleKind_ = 0;
  int contrast_ = 0;
  float scale_ = 1.0f;
  bool trim_ = false;
  float pageWidth_ = 8.4f;
  float pageHeight_ = 14.0f;
  TW_UINT16 pixelFlavour_ = 0;
  std::vector<HGLOBAL> answers_;  // capability answers, freed at the end
};

}  // namespace utility
