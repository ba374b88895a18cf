// A TWAIN session of the careless-application tests: the source manager
// TWAIN_32.DLL and the installed Fotivo32.ds opened once, every request sent
// as the test words it (any group, argument type, message and data), and the
// steps of a good scan for the end of a run.
#pragma once

#include <windows.h>

#include <string>

#include "common/twain/twain_types.h"
#include "tools/twainscan/scanned_image.h"

class CarelessSession {
 public:
  CarelessSession();
  ~CarelessSession();
  CarelessSession(const CarelessSession&) = delete;
  CarelessSession& operator=(const CarelessSession&) = delete;

  // The manager loaded and opened, the source of the K940 opened (state 4).
  bool Open(std::string* error);
  bool open() const { return sourceOpen_; }
  // The source closed and the manager let go (also at the end).
  void Close();

  // A request to the source as it comes.
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  // The source's condition code (DAT_STATUS), which it hands out once.
  TW_UINT16 Condition();

  // Enabled without the window and the image-ready notice taken (state 6).
  bool EnableForImage(std::string* error);
  // The pending transfers ended and the source disabled again (state 4),
  // whatever state it was in.
  void BackToOpen();

  // A capability set as one value (any container type word).
  TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item, TW_UINT16 conType = TWON_ONEVALUE);
  // The frame of the current job (inches).
  bool Layout(TW_IMAGELAYOUT* layout);

  // A colour scan of `frame` (inches) at `dpi` by the native transfer, with
  // neutral tones; the image and the frame the source reported.
  bool ScanNative(double dpi, const double frame[4], ScannedImage* image, TW_IMAGELAYOUT* layout,
                  std::string* error);

 private:
  bool WaitForNotice(DWORD timeoutMs);

  HMODULE manager_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  HWND parent_ = nullptr;
  TW_IDENTITY app_ = {};
  TW_IDENTITY source_ = {};
  bool managerOpen_ = false;
  bool sourceOpen_ = false;
};

// A FIX32 as the 32 bits of a container item.
TW_UINT32 Fix32Item(double value);
