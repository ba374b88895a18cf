/*
 * Turns ink queries, updates and carrier moves into spooler calls on one printer handle. Queries
 * go out as named GetPrinterData calls; updates first stage their input in a named shared mapping,
 * holding a named mutex until the answer is back; carrier moves are raw print jobs. One flag gates
 * the queries and updates: a change query that fails with an unexpected code clears it, and the
 * object then refuses them without calling the spooler. Carrier moves ignore that flag. Failures
 * come back as FALSE or null.
 */
#include "inkutil/core/monitor_interface.h"

#include <cstring>

#include "common/clock.h"
#include "common/trace.h"
#include "inkutil/core/ink_spooler.h"
#include "inkutil/core/windows_version.h"

namespace {
const char* g_mutexName = kInputMutexName;
const char* g_bufferName = kInputBufferName;
}  // namespace

const char* InputMutexName() { return KernelObjectName(g_mutexName); }
const char* InputBufferName() { return KernelObjectName(g_bufferName); }

// Only the pointers are stored, so the strings must outlive their use. Set the names before the
// first update: a monitor that has already created its mutex keeps that handle, while the mapping
// name is looked up anew whenever a mapping is created.
void SetInputObjectNames(const char* globalMutexName, const char* globalBufferName) {
  g_mutexName = globalMutexName ? globalMutexName : kInputMutexName;
  g_bufferName = globalBufferName ? globalBufferName : kInputBufferName;
}

// Two ids, 0x50 and 0x80, read as the same color type, so an id cannot be recovered from its type.
INKCART_TYPE CartridgeTypeFromId(BYTE id) {
  switch (id) {
    case 0x20: return INKCART_TYPE_NONE;
    case 0x30: return INKCART_TYPE_BLACK;
    case 0x40: return INKCART_TYPE_BLACK_B;
    case 0x50: return INKCART_TYPE_COLOR;
    case 0x60: return INKCART_TYPE_COLOR_B;
    case 0x70: return INKCART_TYPE_PHOTO;
    case 0x80: return INKCART_TYPE_COLOR;
    default: return INKCART_TYPE_UNKNOWN;
  }
}

// The _C types share the id of their plain type and do not survive a round trip: BLACK_C is
// written as 0x30, which reads back as BLACK. A value outside the list becomes 0x10, which
// CartridgeTypeFromId reads as unknown.
BYTE CartridgeIdFromType(int32_t type) {
  switch (type) {
    case INKCART_TYPE_NONE: return 0x20;
    case INKCART_TYPE_BLACK:
    case INKCART_TYPE_BLACK_C: return 0x30;
    case INKCART_TYPE_COLOR:
    case INKCART_TYPE_COLOR_C: return 0x50;
    case INKCART_TYPE_PHOTO: return 0x70;
    case INKCART_TYPE_BLACK_B: return 0x40;
    case INKCART_TYPE_COLOR_B: return 0x60;
    default: return 0x10;
  }
}

// ---- A device that cannot be asked ----

namespace {
BOOL NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
}  // namespace

BOOL CDInkDeviceInterface::QueryInkCartChange(BYTE*) { return NotSupported(); }
BOOL CDInkDeviceInterface::GetInkCarts(INKCART_TYPE*) { return NotSupported(); }
BOOL CDInkDeviceInterface::SetInkCarts(const INKCART_TYPE*) { return NotSupported(); }
BOOL CDInkDeviceInterface::GetInkDotCounts(_INKDOTUSAGE*) { return NotSupported(); }
BOOL CDInkDeviceInterface::SetInkDotCounts(const _INKDOTUSAGE*) { return NotSupported(); }
BOOL CDInkDeviceInterface::GetAlignment(_ALIGNINFO*) { return NotSupported(); }
BOOL CDInkDeviceInterface::SetAlignment(const _ALIGNINFO*) { return NotSupported(); }
BOOL CDInkDeviceInterface::WriteToPort(const void*, DWORD) { return NotSupported(); }
// A plain answer and not a refusal, so the last error is left alone.
BOOL CDInkDeviceInterface::IsPortBiDi() { return FALSE; }
BOOL CDInkDeviceInterface::InstallInkCartridge() { return TRUE; }
BOOL CDInkDeviceInterface::SendCartridgeHome() { return TRUE; }

// ---- The language monitor through the spooler ----

CDMonitorInterface::CDMonitorInterface(HANDLE printer) : m_hPrinter(printer) {}

// The mutex handle is kept from the first update until here, while the mapping is normally gone
// already, because UnlockInputBuffer closes it.
CDMonitorInterface::~CDMonitorInterface() {
  if (m_hMutex) CloseHandle(m_hMutex);
  CloseMapping();
}

DWORD CDMonitorInterface::Query(const char* command, BYTE* out, DWORD size, DWORD* returned) {
  // A caller that judges the failure by the last error must see this
  // answer, never a code left over from an earlier call.
  SetLastError(ERROR_SUCCESS);
  DWORD type = 0;
  DWORD needed = 0;
  // Passthrough has no answer and passes a null out with size 0; this byte gives the spooler a
  // real address even then.
  BYTE none = 0;
  DWORD result = CurrentInkSpooler().GetPrinterData(m_hPrinter, command, &type, out ? out : &none, size,
                                                    &needed);
  SetLastError(result);
  if (returned) *returned = needed;
  TraceMessage("CDMonitorInterface::Query(%s) = %lu\n", command, result);
  return result;
}

BOOL CDMonitorInterface::QueryBlock(const char* command, BYTE* out, DWORD size) {
  DWORD returned = 0;
  if (Query(command, out, size, &returned) != ERROR_SUCCESS) return FALSE;
  // A shorter answer would leave counters or values nobody read: it is a
  // failure, so the stored values are kept.
  if (returned < size) {
    // Query has just set the last error to success, so the short answer needs a code of its own.
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  return TRUE;
}

// Clearing out first makes a successful answer without bytes read as no change. Once the port flag
// is off, the call returns before the clearing and out keeps its old content.
BOOL CDMonitorInterface::QueryInkCartChange(BYTE out[4]) {
  if (!m_bPortIsBiDi) return FALSE;
  std::memset(out, 0, 4);
  DWORD result = Query(kCmdCartridgeChangeQuery, out, 4, nullptr);
  if (result == ERROR_SUCCESS) return TRUE;
  // These three codes leave the port usable for the next poll. With another code the flag goes
  // off, and nothing in the class turns it on again.
  if (result != ERROR_FILE_NOT_FOUND && result != ERROR_NOT_READY && result != ERROR_BUSY) {
    m_bPortIsBiDi = FALSE;
  }
  return FALSE;
}

BOOL CDMonitorInterface::GetInkCarts(INKCART_TYPE types[kInkSlotCount]) {
  if (!m_bPortIsBiDi) return FALSE;
  BYTE ids[kInkSlotCount] = {};
  DWORD returned = 0;
  if (Query(kCmdCartridgeIdQuery, ids, sizeof ids, &returned) != ERROR_SUCCESS) return FALSE;
  // Both bounds matter: the spooler's count may be below the slot count, and it must not lead past
  // the array. With one byte returned, types[1] stays as it was and the call still succeeds.
  for (DWORD slot = 0; slot < kInkSlotCount && slot < returned; ++slot) {
    types[slot] = CartridgeTypeFromId(ids[slot]);
  }
  return TRUE;
}

BOOL CDMonitorInterface::GetInkDotCounts(_INKDOTUSAGE* counts) {
  if (!m_bPortIsBiDi) return FALSE;
  // The answer lands in a local block first, so a failed or short query leaves the caller's
  // counters untouched.
  _INKDOTUSAGE answer{};
  if (!QueryBlock(kCmdDotCountQuery, reinterpret_cast<BYTE*>(&answer), sizeof answer)) return FALSE;
  *counts = answer;
  return TRUE;
}

BOOL CDMonitorInterface::GetAlignment(_ALIGNINFO* values) {
  if (!m_bPortIsBiDi) return FALSE;
  _ALIGNINFO answer{};
  if (!QueryBlock(kCmdAlignmentQuery, reinterpret_cast<BYTE*>(&answer), sizeof answer)) return FALSE;
  *values = answer;
  return TRUE;
}

// The mutex stays held across the query, so no other program that honours it can restage the
// buffer before the command is answered. After a successful lock, each path must reach
// UnlockInputBuffer.
BOOL CDMonitorInterface::Update(const char* command, const void* input, DWORD length, BYTE* out,
                                DWORD outSize) {
  if (!m_bPortIsBiDi) return FALSE;
  BYTE* staged = LockInputBuffer(length);
  if (!staged) return FALSE;
  // WriteToPort allows null data with length 0, and memcpy must not be given a null pointer even
  // for zero bytes.
  if (length) std::memcpy(staged, input, length);
  DWORD result = Query(command, out, outSize, nullptr);
  UnlockInputBuffer();
  // Unlocking makes system calls that may change the last error, so the spooler's answer is put
  // back.
  SetLastError(result);
  return result == ERROR_SUCCESS;
}

BOOL CDMonitorInterface::SetInkCarts(const INKCART_TYPE types[kInkSlotCount]) {
  BYTE ids[kInkSlotCount] = {CartridgeIdFromType(types[0]), CartridgeIdFromType(types[1])};
  // Gives the reply room to land; its content is not looked at, only the result code counts.
  BYTE answer[kInkSlotCount] = {};
  return Update(kCmdCartridgeIdUpdate, ids, sizeof ids, answer, sizeof answer);
}

BOOL CDMonitorInterface::SetInkDotCounts(const _INKDOTUSAGE* counts) {
  _INKDOTUSAGE answer{};
  return Update(kCmdDotCountUpdate, counts, sizeof *counts, reinterpret_cast<BYTE*>(&answer), sizeof answer);
}

BOOL CDMonitorInterface::SetAlignment(const _ALIGNINFO* values) {
  _ALIGNINFO answer{};
  return Update(kCmdAlignmentUpdate, values, sizeof *values, reinterpret_cast<BYTE*>(&answer), sizeof answer);
}

BOOL CDMonitorInterface::WriteToPort(const void* data, DWORD length) {
  if (!data && length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Update(kCmdPassthrough, data, length, nullptr, 0);
}

// On success the caller owns the mutex and must call UnlockInputBuffer; on null it owns nothing.
// The count word sits at the start of the view and the returned pointer is just behind it.
BYTE* CDMonitorInterface::LockInputBuffer(DWORD n) {
  // The mapping holds the count word and the bytes; a count that cannot be
  // held is refused before anything is staged.
  if (n > MAXDWORD - sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!m_hMutex) {
    // FALSE leaves the mutex unowned at creation, so the wait below is the one place that acquires
    // it and a single release is enough.
    m_hMutex = CreateMutexA(nullptr, FALSE, InputMutexName());
    if (!m_hMutex) return nullptr;
  }
  // Waiting through the clock lets a test spend the timeout on simulated time.
  DWORD wait = ClockWait(m_hMutex, kInputMutexWaitMs);
  // A holder that ended without releasing leaves the mutex to us.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    TraceMessage("CDMonitorInterface::LockInputBuffer: mutex not acquired (%lu)\n", wait);
    SetLastError(ERROR_BUSY);
    return nullptr;
  }
  const DWORD needed = n + sizeof(DWORD);
  if (m_hMapping && m_dwMappingSize < needed) CloseMapping();
  if (!m_hMapping) {
    // For 300 bytes, needed is 304 and the mapping has that size; for 10 bytes, needed is 14 and
    // the minimum of 256 applies.
    m_dwMappingSize = needed > kInputBufferMinSize ? needed : kInputBufferMinSize;
    m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, m_dwMappingSize,
                                    InputBufferName());
    if (m_hMapping) {
      m_pView = static_cast<BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_WRITE, 0, 0, m_dwMappingSize));
    }
  }
  if (m_pView) {
    std::memcpy(m_pView, &n, sizeof n);
    return m_pView + sizeof(DWORD);
  }
  // Read before the cleanup, whose own calls could replace the reason. Creating the mapping and
  // mapping the view both end up here when they fail.
  DWORD error = GetLastError();
  CloseMapping();
  ReleaseMutex(m_hMutex);
  SetLastError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

void CDMonitorInterface::UnlockInputBuffer() {
  if (m_hMutex) ReleaseMutex(m_hMutex);
  CloseMapping();
}

// Copes with a mapping that has no view, as after a failed MapViewOfFile, and with nothing open at
// all. Resetting the fields makes the next lock start afresh.
void CDMonitorInterface::CloseMapping() {
  if (m_pView) UnmapViewOfFile(m_pView);
  if (m_hMapping) CloseHandle(m_hMapping);
  m_pView = nullptr;
  m_hMapping = nullptr;
  m_dwMappingSize = 0;
}

// Sends the bytes as one document with one page. Once the document has started, each way out ends
// it, and the error of the failing step is restored after the ending calls.
BOOL CDMonitorInterface::CarrierJob(const BYTE* bytes, DWORD length) {
  InkSpooler& spooler = CurrentInkSpooler();
  // The DOC_INFO structures take non-const strings, hence the writable copies. sizeof counts the
  // terminating zero, so it is copied too.
  char docName[sizeof kCarrierJobName];
  std::memcpy(docName, kCarrierJobName, sizeof docName);
  char dataType[] = "RAW";
  DWORD job;
  // The level must match the structure, because the spooler sees only a BYTE pointer and reads it
  // by that number.
  if (IsWindows9x()) {
    DOC_INFO_2A info{docName, nullptr, dataType, 1, 0};
    job = spooler.StartDocPrinter(m_hPrinter, 2, reinterpret_cast<BYTE*>(&info));
  } else {
    DOC_INFO_1A info{docName, nullptr, dataType};
    job = spooler.StartDocPrinter(m_hPrinter, 1, reinterpret_cast<BYTE*>(&info));
  }
  if (!job) return FALSE;
  if (!spooler.StartPagePrinter(m_hPrinter)) {
    DWORD error = GetLastError();
    spooler.EndDocPrinter(m_hPrinter);
    SetLastError(error);
    return FALSE;
  }
  DWORD written = 0;
  // A write that succeeds but takes fewer bytes than given counts as a failure.
  BOOL wrote = spooler.WritePrinter(m_hPrinter, bytes, length, &written) && written == length;
  DWORD error = GetLastError();
  spooler.EndPagePrinter(m_hPrinter);
  spooler.EndDocPrinter(m_hPrinter);
  SetLastError(error);
  return wrote;
}

BOOL CDMonitorInterface::InstallInkCartridge() {
  static const BYTE kToChangePosition[] = {0x1B, 0x2A, 0x05, 0x00};
  return CarrierJob(kToChangePosition, sizeof kToChangePosition);
}

BOOL CDMonitorInterface::SendCartridgeHome() {
  static const BYTE kHome[] = {0x1B, 0x2A, 0x05, 0x01, 0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  return CarrierJob(kHome, sizeof kHome);
}
