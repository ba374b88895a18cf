// The graphics driver and the back end on their own, without the spooler's
// job and the device: the driver (the engine stand-in's build of TsyGrxNT)
// on a printer of the benchmark's own with no back end (its "NoBackEnd"
// printer data), so a page costs the engine's drawing, the driver's band
// copy (turned on a landscape page) and its hand-off; the same page once
// through the tests' recording back end, which keeps the bands it is handed;
// and the back end CVVJcc32 and its imaging interface fed those bands, with
// an imaging library that does nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode.h"
#include "platform/engine/engine_host.h"

class DriverStage {
 public:
  DriverStage() = default;
  ~DriverStage();
  DriverStage(const DriverStage&) = delete;
  DriverStage& operator=(const DriverStage&) = delete;

  // Loads the driver from the folder's grxtest\ (bin, with a trailing
  // backslash) and creates the printer. The road's driver must not be
  // loaded meanwhile: the driver keeps the first back end it loads.
  bool Open(const std::string& bin, std::string* error);
  // The printer's band budget ("BandSize"; until set, the driver's default).
  bool SetBandSize(DWORD bytes);
  // One document of one page with no back end.
  bool Page(const EXTDEVMODEW& dm, const std::vector<HostPageItem>& items, std::string* error);
  // The page once through the recording back end; its bands stay readable
  // (Captured) after Close, until this object goes.
  bool Capture(const EXTDEVMODEW& dm, const std::vector<HostPageItem>& items, std::string* error);
  // Unloads the driver and takes the printer away.
  void Close();

  const BYTE* Captured() const { return captured_; }
  const std::vector<DWORD>& BandSizes() const { return bandSizes_; }

 private:
  bool Document(const EXTDEVMODEW& dm, const std::vector<HostPageItem>& items, std::string* error);

  HostDriver* driver_ = nullptr;
  std::wstring printer_;
  HANDLE handle_ = nullptr;
  HMODULE recording_ = nullptr;  // kept loaded for its bands
  const BYTE* captured_ = nullptr;
  std::vector<DWORD> bandSizes_;
};

// The back end CVVJcc32 fed captured bands, as the driver hands them, with
// the null imaging library in place of qzvjicur.dll.
class BackEndStage {
 public:
  BackEndStage() = default;
  ~BackEndStage();
  BackEndStage(const BackEndStage&) = delete;
  BackEndStage& operator=(const BackEndStage&) = delete;

  // Loads CVVJcc32.dll from bin and puts the null imaging library (bin's
  // nullimaging\) in a driver folder of its own under work (a folder that
  // is made and removed again). printer: a printer whose settings and ink
  // state the back end reads, as it reads the road's.
  bool Open(const std::string& bin, const std::string& work, const std::string& printer, std::string* error);
  // One document of one page of the bands, in the device mode the page was
  // captured in.
  bool Page(const EXTDEVMODEW& dm, const BYTE* bands, const std::vector<DWORD>& sizes, std::string* error);

 private:
  HMODULE backEnd_ = nullptr;
  HANDLE printer_ = nullptr;
  std::string root_;  // the driver folder's root while the stage lasts
};
