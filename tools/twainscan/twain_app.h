// A TWAIN application of the scan tests: opens the source manager under a
// hidden parent window, opens the first source of a product family, sets
// capabilities and the frame, enables the source without its user interface,
// waits for the image-ready notice and takes every pending image by the
// chosen transfer.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/twain/twain_types.h"
#include "tools/twainscan/scanned_image.h"

enum class Transfer { kNative, kMemory, kMemoryHandle, kFile };

struct ScanRequest {
  std::string family = "Corvane K940";
  Transfer transfer = Transfer::kNative;
  int pixelType = -1;        // TWPT_, -1 leaves the source's default
  double resolution = 0;     // dpi, 0 leaves the default
  bool frameGiven = false;
  double frame[4] = {};      // left, top, right, bottom in inches
  bool setHighlight = false, setShadow = false, setGamma = false, setBrightness = false;
  double highlight = 0, shadow = 0, gamma = 0, brightness = 0;
  bool feeder = false;
  std::string filePattern = "twainscan-%d.bmp";  // the file transfer's names
  DWORD readyTimeoutMs = 30000;
  // With the source's own window: the user (or a script) starts each scan;
  // the session ends after `images` images or when the source asks to be
  // closed.
  bool showUi = false;
  int images = 1;
};

class TwainApp {
 public:
  TwainApp();
  ~TwainApp();
  TwainApp(const TwainApp&) = delete;
  TwainApp& operator=(const TwainApp&) = delete;

  // Runs the whole scan; the images received are handed to `onImage` one by
  // one. False (with a reason in error()) when the scan could not be run.
  bool Scan(const ScanRequest& request, const std::function<void(ScannedImage&)>& onImage);
  const std::string& error() const { return error_; }
  // The frame the source reports for the images of the latest round (inches).
  const TW_IMAGELAYOUT& layout() const { return layout_; }
  // Whether the source asked to be closed (its window's close box).
  bool closeRequested() const { return closeRequested_; }
  // The frame the source reports now (its current job), while it is open;
  // false when it answers a failure.
  bool CurrentLayout(TW_IMAGELAYOUT* layout);

 private:
  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  TW_UINT16 Condition(TW_IDENTITY* dest);
  bool Fail(const std::string& what, TW_IDENTITY* dest);
  bool SetOneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value);
  bool SetUp(const ScanRequest& request);
  bool WaitForImage(DWORD timeoutMs);
  bool TakeImage(const ScanRequest& request, int index, ScannedImage* image);
  bool TakeMemory(bool handles, ScannedImage* image);

  HMODULE manager_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  HWND parent_ = nullptr;
  TW_IDENTITY app_ = {};
  TW_IDENTITY source_ = {};
  bool managerOpen_ = false;
  bool sourceOpen_ = false;
  bool enabled_ = false;
  bool closeRequested_ = false;
  TW_IMAGELAYOUT layout_ = {};
  std::string error_;
};

// The identity a test application hands the source manager: version 1,
// protocol 1.9, the control and image groups, "Corvane", "K940 tests" and
// `name` as product and version text.
void TestAppIdentity(TW_IDENTITY* app, const char* name);

// Fixed-point conversions.
TW_FIX32 ToFix32(double v);
double FromFix32(TW_FIX32 f);
