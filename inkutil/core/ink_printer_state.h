// The ink library's picture of one printer: its engine row, the cartridge
// types in its slots, its stored dot counts and alignment values, and the
// device exchanges that keep them in step with the printer.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "common/ink/ink_records.h"
#include "inkutil/core/engine_table.h"

class CDMonitorInterface;

// Values addressed by InkPrinterState::GetValue and SetValue.
enum InkProperty : int {
  kPropSlot0Type = 0,
  kPropSlot1Type = 1,
  kPropCyanDots = 2,  // 2-8: used dots in _INKDOTUSAGE order
  kPropPhotoBlackDots = 8,
  kPropCapacityFirst = 9,  // 9-15: capacity of cartridge types 2, 5, 7, 1, 4, 6, 3
  kPropCapacityLast = 15,
  kPropAlignFirst = 16,  // 16-25: alignment values (see KindToProperty)
  kPropAlignLast = 25,
  kPropAlignHighestFirst = 26,  // 26-35: their highest allowed values
  kPropAlignHighestLast = 35,
};

// The property of an alignment kind (_ALIGNINFO index); -1 for no kind.
int KindToProperty(int32_t kind);

// Stored value names of the slots.
inline constexpr char kLeftCartridgeId[] = "Left Cartridge ID";
inline constexpr char kRightCartridgeId[] = "Right Cartridge ID";
// Stored value that is 1 while the stored dot counts hold dots the device's
// counters have not been given (the device refused the update, as it does
// while it prints), 0 or absent otherwise.
inline constexpr char kDotCountPending[] = "Dot Count Pending";

class InkPrinterState {
 public:
  // Resolves the name and reads the printer. When the printer cannot be
  // read, DriverName() is empty (and the thread's last error says why).
  explicit InkPrinterState(const char* printerName);
  ~InkPrinterState();
  InkPrinterState(const InkPrinterState&) = delete;
  InkPrinterState& operator=(const InkPrinterState&) = delete;

  const char* PrinterName() const { return m_szPrinterName; }
  const char* DriverName() const { return m_szDriverName; }
  const char* ShareName() const { return m_szShareName; }
  const char* ServerName() const { return m_szServerName; }
  const char* RegistryKey() const { return m_szRegistryKey; }
  bool IsShared() const { return m_szServerName[0] != '\0'; }
  int EngineIndex() const { return static_cast<int>(m_nEngine); }
  const EngineRow& Engine() const { return EngineTable[m_nEngine]; }
  DWORD Access() const { return m_Defaults.DesiredAccess; }

  BOOL GetValue(int property, DWORD* value);
  BOOL SetValue(int property, DWORD value);
  DWORD ReadStoredValue(const char* name, DWORD defaultValue);
  BOOL WriteStoredValue(const char* name, DWORD value);

  bool HasStoredCartridgeIds();
  int GetSlotCount() const { return Engine().slotCount; }
  int GetMinCartridges() const { return Engine().minCartridges; }
  INKCART_TYPE GetSlotType(int slot) const;
  bool IsSlotReplaced(int slot) const;
  bool IsSlotChanged(int slot) const;
  bool IsTypeInstalled(int32_t type) const;
  bool IsTypeSupportedInSlot(int32_t type, int slot) const;
  // Returns the old flag.
  BOOL SetBiDi(BOOL biDi);

  bool OpenPrinterHandle();
  HANDLE GetPrinterHandle();
  void ClosePrinterHandle();

  BOOL SyncHostInkCarts();
  BOOL SyncPrinterInkCarts();
  BOOL SyncHostAlignment();
  BOOL SyncPrinterAlignment();
  BOOL SyncHostDotCounts();
  BOOL SyncPrinterDotCounts();
  BOOL QueryCartridgeChange();
  BOOL WritePassthrough(const void* data, DWORD length);

  BOOL InstallInkCart(int slot, int32_t type, BOOL newCartridge);

  // Copies the settings of the installed pair (at most *count records) with
  // their current values; *count becomes the number the table has.
  BOOL GetAlignmentSettingsTable(_SDInkCartAlignmentSetting* settings, int* count);
  BOOL StoreAlignmentSettings(const _SDInkCartAlignmentSetting* settings, int count);

  // For the end of the process: forgets the printer handle without a
  // spooler call, so that the destructor only frees memory.
  void AbandonPrinterHandle() { m_hPrinter = nullptr; }

 private:
  void ResolveName(const char* printerName);
  void ReadPrinterInfo();
  void TakePort(const char* portName);
  void TakeEngineId(const DEVMODEA* devMode, size_t available);
  void StoreSlotTypesAsBinary(const char* valueName);
  void SetDotCountPending(bool pending);
  // Runs one exchange with the device, or skips it when the printer has no
  // bi-directional support or cannot be opened. Returns whether it ran;
  // *result is the exchange's result when it ran.
  template <typename Exchange>
  bool RunExchange(Exchange exchange, BOOL* result);

  char m_szPrinterName[100] = {};
  char m_szDriverName[32] = {};
  char m_szShareName[32] = {};
  char m_szServerName[80] = {};
  char m_szRegistryKey[MAX_PATH] = {};
  DWORD m_nEngine = 0;
  INKCART_TYPE m_aSlotType[kInkSlotCount] = {};
  BYTE m_abMismatch[kInkSlotCount] = {};
  BYTE m_abReplaced[kInkSlotCount] = {};
  BYTE m_abChanged[kInkSlotCount] = {};
  HANDLE m_hPrinter = nullptr;
  PRINTER_DEFAULTSA m_Defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  BOOL m_bBiDi = FALSE;
};

// The printer selected in this process, or null.
extern InkPrinterState* g_pInkState;

// Ends the selection. Normally the link to a print server is dropped first
// (when a disconnect routine is given), cartridge ids recorded in this
// process are written back to a local printer, and the state is freed.
// At process termination only memory is freed: no spooler call, no device
// job and no remote call.
enum class InkTearDown { kNormal, kProcessTerminating };
void TearDownInkState(InkTearDown mode = InkTearDown::kNormal, void (*disconnectLink)() = nullptr);
