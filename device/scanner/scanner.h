// The scanner of the simulated Corvane K940, as the scanner library stand-in
// (outside/scanlib, DLL32.DLL) reaches it: open, close, read and the device
// commands with their records.
//
// It lives in the same folder as the device (K940_DEVICE_DIR) and keeps its
// state in scanner.txt there: its description, the open handle and
// reservation, the last window and lookup table, the scan in progress, the
// sheets in the feeder and the scripted faults. Every call appends one line
// to scan.log: the call, its fields (window, lookup-table header and CRC),
// its result and condition. A named mutex derived from the folder keeps the
// calls of several processes apart.
//
// An open opens the device's "SCAN" channel, so the device's open faults and
// an unplug apply; the commands that move the scan head (test ready, set
// window, start) answer busy (condition 50) while the printer side holds the
// device ("PRINT" locked or a transfer on "PRINTDATA").
//
// What a scan delivers is the test chart (device/scanner/test_chart.h) seen
// through the window: page 0 from the glass, or the next feeder sheet when
// the window's original is the feeder (an empty feeder delivers no bytes).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/scanlib/dll32_api.h"
#include "device/core/sim_device.h"

namespace simdevice {

// The scanner's description, as the information and identity commands give
// it; tests may change any of it.
struct ScannerValues {
  std::string vendor = "CORVANE";
  std::string product = "K940 SCANNER";
  std::string revision = "1.00";
  std::string identityVendor = "RAVERI";
  std::string identityProduct = "KTS-RB11";
  int maxResolution = 2400;
  int baseResolution = 1200;
  int opticsX = 1200, opticsY = 1200;
  int word8 = 600;
  int bedWidth = 10200, bedHeight = 14040;
  int feederWidth = 10200, feederHeight = 16800;
  int lenses = 1;
  int colourFlags = 0x0A;   // 0x02 grey, 0x08 one-pass colour; 0x06 three-pass
  int byte42 = 0x01;        // bit 0 (kTakesLookupTable): takes a lookup table; clear, a window with one is refused
  int byte44 = 0;           // bits 1, 2: 10 or 12 index bits in the table
  int word12 = 0x0200;      // 0x200: 10 bits a sample, 0x800: 12
  bool adapter = false;     // transparency adapter present and ready
  DWORD acceptedPort = 0;
};

// The information's bit that says the scanner takes a lookup table.
inline constexpr int kTakesLookupTable = 0x01;

// Calls a fault can strike besides the command codes.
inline constexpr int kCallAny = 0;
inline constexpr int kCallOpen = 1000;
inline constexpr int kCallRead = 1001;
inline constexpr int kCallClose = 1002;

enum class ScanFaultKind : uint8_t {
  Condition = 1,    // the call fails with condition `value` (50 busy, 0x3D00 jam, 0x3F00 cover, ...)
  ShortRead = 2,    // a read delivers at most `value` bytes (and succeeds)
  OverReport = 3,   // a read reports `value` bytes more than it delivered
  DamagedReply = 4, // the call's reply is damaged as the seed `value` picks (reply_damage.h): cut
                    // short, running long, a wrong status header or a wrong count
};

struct ScanFault {
  ScanFaultKind kind = ScanFaultKind::Condition;
  int call = kCallAny;  // a command code, kCallOpen, kCallRead or kCallAny
  DWORD value = 0;
  int skip = 0;         // matching calls that pass first
  int times = 1;        // -1: always
};

inline ScanFault BusyFault(int call, int times) { return {ScanFaultKind::Condition, call, dll32::kConditionBusy, 0, times}; }
inline ScanFault JamFault(int call) { return {ScanFaultKind::Condition, call, dll32::kConditionPaperJam, 0, 1}; }
inline ScanFault CoverFault(int call) { return {ScanFaultKind::Condition, call, dll32::kConditionCoverOpen, 0, 1}; }
// Damaged replies from a seed: `times` calls of `call` after `skip` good
// ones (kCallAny: every call counts). Off unless a test adds it; the log
// line of a damaged call says what was done (`damage=`).
inline ScanFault DamagedReplies(uint32_t seed, int call = kCallAny, int skip = 0, int times = 1) {
  return {ScanFaultKind::DamagedReply, call, seed, skip, times};
}

// Conditions of the stand-in's own (beside those of dll32_api.h).
inline constexpr DWORD kConditionNoDevice = 0x2001;     // the "SCAN" channel did not open or was lost
inline constexpr DWORD kConditionBadHandle = 0x2002;
inline constexpr DWORD kConditionBadRecord = 0x2003;    // a record's size or a field is wrong
inline constexpr DWORD kConditionBadPort = 0x2004;
inline constexpr DWORD kConditionSequence = 0x2005;     // e.g. start without a window, read without a scan
inline constexpr DWORD kConditionUnknownCommand = 0x2006;
inline constexpr DWORD kConditionNotSupported = 0x2007; // image data from a temporary file, second lens, a table it does not take
inline constexpr DWORD kConditionNoAdapter = dll32::kConditionSilent;

struct ScanLogEntry {
  std::string call;   // "open", "close", "read" or the command code in decimal
  DWORD result = 0;
  DWORD condition = 0;
  std::map<std::string, std::string> fields;
  std::string line;

  std::string Field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

uint32_t Crc32(const uint8_t* data, size_t size);

class Scanner {
 public:
  explicit Scanner(std::string folder);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // ---- The library's entries; records as dll32_api.h describes them.
  DWORD Open(DWORD* handle, DWORD port, ScannerStatus* status);
  DWORD Close(DWORD handle, ScannerStatus* status);
  DWORD Read(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status);
  DWORD Command(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status);

  // ---- Tests and other simulated parts.
  // Factory state: default values, closed, no scan, empty feeder, no faults,
  // empty log.
  void Reset();
  ScannerValues Values();
  void SetValues(const ScannerValues& values);
  void LoadFeeder(int sheets);
  int FeederSheets();
  void AddFault(const ScanFault& fault);
  void ClearFaults();
  bool IsOpen();
  bool Reserved();
  std::vector<ScanLogEntry> ReadScanLog();
  void ClearScanLog();

  Device& device() { return device_; }

 private:
  struct State;
  class Lock;
  template <class F>
  auto WithState(F&& f);
  DWORD CommandLocked(State& s, DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status,
                      std::string& fields);
  void AppendScanLog(const std::string& call, DWORD result, DWORD condition, const std::string& fields);
  // A damaged reply when one is due for the call: " damage=..." for its log
  // line, else "".
  std::string DamageIfDue(State& s, int call, DWORD* result, ScannerStatus* status, void* output, DWORD* count,
                          DWORD wanted);

  std::string folder_;
  Device device_;
  HANDLE mutex_ = nullptr;
};

// The scanner of the folder the environment names; the library stand-in
// uses it for every call.
Scanner& ScannerFromEnvironment();

}  // namespace simdevice
