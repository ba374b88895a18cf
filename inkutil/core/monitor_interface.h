// The ink library's way to the device: printer-data queries that the spooler
// hands to the suite's language monitor, update input staged in a shared
// mapping under a cross-process mutex, and two raw carrier jobs.
#pragma once

#include <windows.h>

#include "common/ink/ink_records.h"

// Value names the language monitor answers.
inline constexpr char kCmdCartridgeChangeQuery[] = "Cartridge Change Query";
inline constexpr char kCmdCartridgeIdQuery[] = "Cartridge ID Query";
inline constexpr char kCmdCartridgeIdUpdate[] = "Cartridge ID Update";
inline constexpr char kCmdDotCountQuery[] = "Dot Count Query";
inline constexpr char kCmdDotCountUpdate[] = "Dot Count Update";
inline constexpr char kCmdAlignmentQuery[] = "Alignment Query";
inline constexpr char kCmdAlignmentUpdate[] = "Alignment Update";
inline constexpr char kCmdPassthrough[] = "Passthrough";

// Shared objects of update commands (the prefix is dropped before Windows 2000).
inline constexpr char kInputBufferName[] = "Global\\CVTSYMON Input Buffer";
inline constexpr char kInputMutexName[] = "Global\\CVInkUtilMutex";
inline constexpr DWORD kInputBufferMinSize = 256;
// The names in use, as the running system takes them ("Global\" only on
// Windows 2000 and later). A test that runs beside other programs of the
// suite may give names of its own (written with "Global\"); nullptr goes
// back to the names above.
const char* InputMutexName();
const char* InputBufferName();
void SetInputObjectNames(const char* globalMutexName, const char* globalBufferName);
inline constexpr DWORD kInputMutexWaitMs = 2000;

inline constexpr char kCarrierJobName[] = "Install Cartridge";

// Cartridge id bytes on the wire.
INKCART_TYPE CartridgeTypeFromId(BYTE id);
BYTE CartridgeIdFromType(int32_t type);

// A device that cannot be asked: every query and update fails with
// ERROR_NOT_SUPPORTED, the carrier moves succeed without doing anything.
class CDInkDeviceInterface {
 public:
  virtual ~CDInkDeviceInterface() = default;
  // Bytes 0 and 1 of out: nonzero when slot 0 / slot 1 saw a cartridge change.
  virtual BOOL QueryInkCartChange(BYTE out[4]);
  // Slots the answer does not cover keep the caller's value.
  virtual BOOL GetInkCarts(INKCART_TYPE types[kInkSlotCount]);
  virtual BOOL SetInkCarts(const INKCART_TYPE types[kInkSlotCount]);
  virtual BOOL GetInkDotCounts(_INKDOTUSAGE* counts);
  virtual BOOL SetInkDotCounts(const _INKDOTUSAGE* counts);
  virtual BOOL GetAlignment(_ALIGNINFO* values);
  virtual BOOL SetAlignment(const _ALIGNINFO* values);
  virtual BOOL WriteToPort(const void* data, DWORD length);
  virtual BOOL IsPortBiDi();
  virtual BOOL InstallInkCartridge();
  virtual BOOL SendCartridgeHome();
};

class CDMonitorInterface : public CDInkDeviceInterface {
 public:
  // The handle stays the caller's; it must stay open while the object lives.
  explicit CDMonitorInterface(HANDLE printer);
  ~CDMonitorInterface() override;
  CDMonitorInterface(const CDMonitorInterface&) = delete;
  CDMonitorInterface& operator=(const CDMonitorInterface&) = delete;

  BOOL QueryInkCartChange(BYTE out[4]) override;
  BOOL GetInkCarts(INKCART_TYPE types[kInkSlotCount]) override;
  BOOL SetInkCarts(const INKCART_TYPE types[kInkSlotCount]) override;
  BOOL GetInkDotCounts(_INKDOTUSAGE* counts) override;
  BOOL SetInkDotCounts(const _INKDOTUSAGE* counts) override;
  BOOL GetAlignment(_ALIGNINFO* values) override;
  BOOL SetAlignment(const _ALIGNINFO* values) override;
  BOOL WriteToPort(const void* data, DWORD length) override;
  BOOL IsPortBiDi() override { return m_bPortIsBiDi; }
  BOOL InstallInkCartridge() override;
  BOOL SendCartridgeHome() override;

  // Takes the input mutex and maps the input buffer for n bytes: returns
  // where the bytes go (the count word is written already), or null.
  BYTE* LockInputBuffer(DWORD n);
  void UnlockInputBuffer();

  DWORD MappingSize() const { return m_dwMappingSize; }

 private:
  // GetPrinterData with the command name; the thread's last error is the
  // spooler's answer afterwards. Returns that answer.
  DWORD Query(const char* command, BYTE* out, DWORD size, DWORD* returned);
  // A query whose answer must fill the whole block.
  BOOL QueryBlock(const char* command, BYTE* out, DWORD size);
  BOOL Update(const char* command, const void* input, DWORD length, BYTE* out, DWORD outSize);
  BOOL CarrierJob(const BYTE* bytes, DWORD length);
  void CloseMapping();

  HANDLE m_hPrinter;
  BOOL m_bPortIsBiDi = TRUE;
  HANDLE m_hMapping = nullptr;
  BYTE* m_pView = nullptr;
  DWORD m_dwMappingSize = 0;
  HANDLE m_hMutex = nullptr;
};
