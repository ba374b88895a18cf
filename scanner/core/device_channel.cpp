// The scanner library's binding, the calls through its slots and the device
// services: interface model, port address, waiting for ready, the feeder
// and adapter checks, the network switch and the records' size words.
#include "scanner/core/device_channel.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/clock.h"
#include "scanner/core/attributes.h"
#include "scanner/core/system_paths.h"

DeviceLibrary g_deviceLibrary;
ScannerStatus g_scannerStatus = {dll32::kStatusSize, 0, {}};
DWORD g_deviceReservation = 0;
ScanWindowRecord g_scanWindow;

namespace {

constexpr char kLibraryFile[] = "DLL32.DLL";
constexpr char kPortIniFile[] = "NALODRV.INI";
constexpr char kPortSection[] = "NALO_SCSI";
constexpr char kPortKey[] = "PortAddress";
constexpr char kNetworkSection[] = "NaloScanner";
constexpr char kWinIni[] = "WIN.INI";
constexpr int kNetworkNameChars = 20;
constexpr char kIdentityVendor[] = "RAVERI";
constexpr char kIdentityRb10[] = "KTS-RB10";
constexpr char kIdentityRb11[] = "KTS-RB11";
constexpr DWORD kReadyWaitMs = 1000;
constexpr int kBusyTries = 71;
constexpr DWORD kFailed = 1;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

template <class T>
T Entry(HMODULE module, const char* name) {
  // The detour through void* turns the generic procedure pointer into the typed one. A name that
  // is not found stays null and is caught by the test in LoadDeviceLibrary.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The feeder or adapter check: ready, then the feature bit of a fresh
// description.
int UnitReady(DWORD handle, DWORD unit, BYTE feature, ScannerStatus* status) {
  if (WaitDeviceReady(handle, unit, &g_scannerStatus) != 0) return 0;
  status->size = dll32::kStatusSize;
  ScannerInfo& info = g_store.info;
  // The block addresses lead into g_store.info itself, so the query overwrites the description
  // that users of the attribute store see.
  InitScannerInfoRecord(&info);
  if (DeviceCommand(handle, NDCMD_GET_INFO, nullptr, &info.head, status) != 0) return 0;
  return (info.caps.features & feature) ? 1 : 0;
}

}  // namespace

// Stops at the first NUL or at the full width, whichever comes first: an 8-byte field filled with
// eight characters gives all eight. Padding blanks are kept.
std::string FieldText(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(field, n);
}

// ---------------------------------------------------------------- records

void InitScannerInfoRecord(ScannerInfo* info) {
  // The head points at the blocks of this same record. A ScannerInfo copied by value therefore
  // still leads to the original's blocks until this has run on the copy.
  info->head.size = sizeof info->head;
  info->head.ident = &info->ident;
  info->head.caps = &info->caps;
  info->head.areas = &info->areas;
  info->head.block4 = &info->block4;
  info->head.block5 = &info->block5;
  info->ident.size = sizeof info->ident;
  info->caps.size = sizeof info->caps;
  info->areas.size = sizeof info->areas;
  info->block4.size = sizeof info->block4;
  info->block5.size = sizeof info->block5;
}

void InitScanWindowRecord(ScanWindowRecord* record) {
  record->directory.size = sizeof record->directory;
  record->directory.window = record->window;
  record->directory.mode = record->mode;
  DWORD windowSize = dll32::kWindowBlockSize, modeSize = dll32::kModeBlockSize;
  // Both blocks are plain byte arrays whose first four bytes are their size word, hence the copy
  // instead of an assignment.
  std::memcpy(record->window, &windowSize, 4);
  std::memcpy(record->mode, &modeSize, 4);
}

void InitDeviceRecords() {
  g_scannerStatus.size = dll32::kStatusSize;
  InitScannerInfoRecord(&g_store.info);
  InitScanWindowRecord(&g_scanWindow);
}

// ---------------------------------------------------------------- binding

std::string GetDeviceLibraryPath() { return Upper(WindowsFilePath(kLibraryFile)); }

std::string GetPortIniPath() { return Upper(WindowsFilePath(kPortIniFile)); }

BOOL LoadDeviceLibrary(const std::string& path, BOOL network) {
  InitDeviceRecords();
  // The old library goes before the new one is tried, so a failed load leaves empty slots, and
  // device calls then return kFailed.
  FreeDeviceLibrary();
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return FALSE;
  // The binding is put together in a local and published only when complete, so g_deviceLibrary
  // never holds a half-filled set of slots.
  DeviceLibrary binding;
  binding.module = module;
  binding.network = network;
  if (network) {
    binding.open = NetOpen;
    binding.close = NetClose;
    binding.read = NetRead;
    binding.command = NetCommand;
    binding.netCommand = Entry<NaloNetCommandProc>(module, "NaloNetCommand");
  } else {
    binding.open = Entry<ND_OpenProc>(module, "ND_Open");
    binding.close = Entry<ND_CloseProc>(module, "ND_Close");
    binding.read = Entry<ND_ReadProc>(module, "ND_Read");
    binding.command = Entry<ND_CommandProc>(module, "ND_Command");
  }
  bool bound = network ? binding.netCommand != nullptr
                       : binding.open && binding.close && binding.read && binding.command;
  if (!bound) {  // a library that does not bind is not kept
    FreeLibrary(module);
    return FALSE;
  }
  g_deviceLibrary = binding;
  return TRUE;
}

// Clearing the slots along with the module keeps later calls from jumping into unloaded code. A
// second call finds no module and only resets the empty binding.
void FreeDeviceLibrary() {
  if (g_deviceLibrary.module) FreeLibrary(g_deviceLibrary.module);
  g_deviceLibrary = DeviceLibrary();
}

// ---------------------------------------------------------------- calls

// Every call gets a status block of the right size: a reply that spoiled
// the size word would otherwise have every later call refused.
DWORD DeviceOpen(DWORD* handle, DWORD port, ScannerStatus* status) {
  status->size = dll32::kStatusSize;
  return g_deviceLibrary.open ? g_deviceLibrary.open(handle, port, status) : kFailed;
}

DWORD DeviceClose(DWORD handle, ScannerStatus* status) {
  status->size = dll32::kStatusSize;
  return g_deviceLibrary.close ? g_deviceLibrary.close(handle, status) : kFailed;
}

DWORD DeviceRead(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status) {
  if (!g_deviceLibrary.read) return kFailed;
  status->size = dll32::kStatusSize;
  *got = 0;
  DWORD result = g_deviceLibrary.read(handle, buffer, wanted, got, status);
  if (result == 0 && *got > wanted) {  // the library claims bytes the buffer cannot hold
    *got = 0;
    // The library called this read a success, so the condition it left says nothing of the
    // failure; it is replaced before a caller looks at it.
    status->condition = dll32::kConditionSilent;
    return kFailed;
  }
  return result;
}

DWORD DeviceCommand(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status) {
  status->size = dll32::kStatusSize;
  return g_deviceLibrary.command ? g_deviceLibrary.command(handle, code, input, output, status) : kFailed;
}

// ---------------------------------------------------------------- services

int QueryInterfaceModel() {
  // The identity is asked with handle 0 and a local status block, so g_scannerStatus keeps the
  // result of the last scanner call.
  DeviceIdentity identity = {};
  ScannerStatus status = {dll32::kStatusSize, 0, {}};
  if (DeviceCommand(0, NDCMD_IDENTIFY, nullptr, &identity, &status) != 0) return kModelUnknown;
  // The whole field has to match apart from case; a vendor padded with blanks would give
  // kModelUnknown.
  if (Upper(FieldText(identity.vendor, sizeof identity.vendor)) != kIdentityVendor) return kModelUnknown;
  std::string product = Upper(FieldText(identity.product, sizeof identity.product));
  if (product == kIdentityRb10) return kModelRb10;
  if (product == kIdentityRb11) return kModelRb11;
  return kModelUnknown;
}

DWORD GetPortAddress() {
  std::string ini = GetPortIniPath();
  char text[32] = {};
  // A default no one would write in the file tells a missing key from one set to 0. PortAddress=0
  // is returned as 0 without asking the interface; only a missing key leads to
  // QueryInterfaceModel.
  const char absent[] = "\x01";
  GetPrivateProfileStringA(kPortSection, kPortKey, absent, text, sizeof text, ini.c_str());
  if (std::strcmp(text, absent) == 0) return QueryInterfaceModel() == kModelRb10 ? kRb10DefaultPort : 0;
  return GetPrivateProfileIntA(kPortSection, kPortKey, 0, ini.c_str());
}

// Blocks the calling thread for up to about 71 seconds while the device stays busy. The count
// rises only on busy answers; success or another condition returns at once.
DWORD WaitDeviceReady(DWORD handle, DWORD unit, ScannerStatus* status) {
  DWORD result = 0;
  for (int busy = 0; busy < kBusyTries;) {
    result = DeviceCommand(handle, NDCMD_TEST_READY, &unit, nullptr, status);
    // The result is tested before the condition, which matters only when the command failed.
    if (result == 0 || status->condition != dll32::kConditionBusy) return result;
    ClockSleep(kReadyWaitMs);  // no messages are dispatched meanwhile
    ++busy;
  }
  return result;
}

// Differs from IsFeederReady only in the unit and the feature bit. Both may wait as long as
// WaitDeviceReady does, and both refresh g_store.info once the unit is ready.
int IsTransparencyAdapterReady(DWORD handle, ScannerStatus* status) {
  return UnitReady(handle, dll32::kUnitAdapter, kFeatureTransparencyAdapter, status);
}

int IsFeederReady(DWORD handle, ScannerStatus* status) {
  return UnitReady(handle, dll32::kUnitFeeder, kFeatureFeederLoaded, status);
}

BOOL IsNetworkScanner(const char* productName) {
  // A null key name would make the profile call return the list of all keys in the section, and
  // every such scanner would pass for a network one.
  if (!productName || !*productName) return FALSE;
  char value[kNetworkNameChars + 1] = {};
  GetPrivateProfileStringA(kNetworkSection, productName, "", value, sizeof value,
                           WindowsFilePath(kWinIni).c_str());
  // Only the presence of a value counts, so it does not matter that a name longer than 20
  // characters is cut.
  return value[0] != '\0';
}
