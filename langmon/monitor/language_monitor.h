// The language monitor: process-wide state, the port record MonitorPort and
// its list, and the operations on a port record that the job flow, the
// status thread and the monitor commands use.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "common/packets/device_packet.h"
#include "langmon/monitor/monitor_tables.h"

struct MonitorPort;

// What parsing the device's replies does to a port, on the port's record.
class PortPacketLink final : public DevicePacketPort {
 public:
  PortPacketLink() = default;
  explicit PortPacketLink(MonitorPort* port) : port_(port) {}
  void StorePrinterStatus(DWORD status) override;
  void SetPortPrinterStatus(DWORD status) override;
  void SetPortJobStatus(DWORD status) override;
  void SetPortJob(DWORD command) override;
  const wchar_t* PortPrinterName() override;

 private:
  MonitorPort* port_ = nullptr;
};

inline constexpr char kMonitorName[] = "Corvane K940 Language Monitor";
inline constexpr DWORD kPortSignature = 0x4F50;

// Flag bits of MonitorPort::flags.
enum : DWORD {
  kPortJobActive = 0x1,
  kPortKeepPolling = 0x2,
  kPortThreadAlive = 0x4,
  kPortJobDataWritten = 0x10,
  kPortFirstWritePending = 0x20,
  kPortStarted = 0x40,
  kPortBidirectional = 0x80,
  kPortAbortWait = 0x200,
  kPortPrinting = 0x400,
  kPortWakeUpSent = 0x800,
  kPortPacketDevice = 0x1000,
  kPortJobAnnounced = 0x2000,
  kPortIdRead = 0x4000,
  kPortContinuation = 0x8000,
};

struct MonitorPort {
  DWORD signature;
  DWORD recordSize;
  MonitorPort* next;
  LPWSTR portName;  // points at the name stored behind the record
  volatile LONG flags;
  LPWSTR printerName;
  DWORD jobId;
  HANDLE portHandle;
  HANDLE printerHandle;
  HANDLE wakeEvent;
  HANDLE channelIdleEvent;
  HANDLE threadHandle;
  DWORD printerStatus;
  DWORD quietSince;
  BYTE dataTail[8];
  Monitor2 portMonitor;  // size 52 (9x), 56 (NT 4.0) or sizeof(Monitor2)
  DevicePacket* packet;
  PortPacketLink link;  // the port as the packet parser sees it
  BOOL jobAborted;
  HANDLE inputMapping;
  void* inputView;
};

// Flags are changed by the spooler's threads and the status thread alike:
// each change is one atomic read-modify-write.
inline void SetPortFlags(MonitorPort* port, DWORD bits) { InterlockedOr(&port->flags, static_cast<LONG>(bits)); }
inline void ClearPortFlags(MonitorPort* port, DWORD bits) { InterlockedAnd(&port->flags, ~static_cast<LONG>(bits)); }
inline bool PortHas(const MonitorPort* port, DWORD bits) { return (port->flags & bits) != 0; }

enum class MonitorForm { k9x, kNT4, k2000 };

struct MonitorState {
  HMODULE module = nullptr;
  BOOL ntMode = FALSE;
  MonitorForm form = MonitorForm::k2000;
  CRITICAL_SECTION lock;
  bool lockReady = false;
  MonitorPort* ports = nullptr;
  char* registryPath = nullptr;
  DWORD errorTimeout = 1800000;
  DWORD abortTimeout = 60000;
  DWORD idleTimeout = 300000;
  HMODULE spooler = nullptr;
  // The spooler functions, bound by name: the A forms in Windows 9x mode
  // (called through these pointers with ANSI arguments), W in NT mode.
  BOOL(WINAPI* getJob)(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD) = nullptr;
  BOOL(WINAPI* setJob)(HANDLE, DWORD, DWORD, LPBYTE, DWORD) = nullptr;
  BOOL(WINAPI* setPrinter)(HANDLE, DWORD, LPBYTE, DWORD) = nullptr;
  BOOL(WINAPI* getPrinter)(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) = nullptr;
  BOOL(WINAPI* openPrinter)(LPVOID, LPHANDLE, LPVOID) = nullptr;
  BOOL(WINAPI* closePrinter)(HANDLE) = nullptr;
  // The built-in USB port monitor's table, in the record's Monitor2 shape.
  Monitor2 builtin{};
};

MonitorState& Monitor();

class MonitorLock {
 public:
  MonitorLock();
  ~MonitorLock();
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;
};

// Language monitor entries (the job entries are in job_flow.cpp, the
// printer-data entry in monitor_commands.cpp).
BOOL WINAPI LangMonOpenPortEx(HANDLE monitor, HANDLE monitorPort, LPWSTR portName, LPWSTR printerName, PHANDLE handle,
                              Monitor2* portMonitor);
BOOL WINAPI LangMonOpenPortExA(LPSTR portName, LPSTR printerName, PHANDLE handle, void* portMonitor);
BOOL WINAPI LangMonClosePort(HANDLE port);
BOOL WINAPI LangMonReadPort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
BOOL WINAPI LangMonStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
BOOL WINAPI LangMonWritePort(HANDLE port, LPBYTE data, DWORD size, LPDWORD written);
BOOL WINAPI LangMonEndDocPort(HANDLE port);
BOOL WINAPI LangMonGetPrinterDataFromPort(HANDLE port, DWORD code, LPWSTR valueName, LPWSTR in, DWORD inSize,
                                          LPWSTR out, DWORD outSize, LPDWORD returned);
VOID WINAPI LangMonShutdown(HANDLE monitor);

// Spooler functions bound by name (spooler_binding.cpp).
bool BindSpoolerFunctions(bool wide);
void FreeSpoolerLibrary();
BOOL OpenPortPrinter(LPCWSTR printerName, HANDLE* handle);
void ClosePortPrinter(MonitorPort* port);
void SetPortPrinterStatus(MonitorPort* port, DWORD status);
void SetPortJobStatus(MonitorPort* port, DWORD status);
// The job at the level asked, with extra zero bytes behind it; NULL for the
// job id 0 and on any failure. Freed with HeapFree(GetProcessHeap()).
BYTE* GetPortJob(HANDLE printer, DWORD jobId, DWORD level, DWORD extra, DWORD* size);
BOOL SetPortJobControl(MonitorPort* port, DWORD command);

// Device identification and settings (device_id.cpp).
bool IsPacedPort(const MonitorPort* port);
BOOL ReadDeviceId(MonitorPort* port);
BOOL CheckDeviceId(MonitorPort* port, const char* text);
void ReadMonitorTimeouts();

// Removes the record from the list and frees it with everything it owns;
// the caller holds no lock.
void FreePortRecord(MonitorPort* port);
