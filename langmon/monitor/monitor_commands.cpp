// The monitor commands: printer-data value names that other parts of the
// suite ask through the spooler's GetPrinterData, run on the printer's port
// (with a short job of the monitor's own when none is running). Update
// commands take their input from the shared block "CVTSYMON Input Buffer".
#include <cstring>
#include <iterator>

#include "common/clock.h"
#include "langmon/monitor/job_flow.h"
#include "langmon/monitor/monitor_commands.h"

namespace {

constexpr DWORD kInputCountBytes = 4;
constexpr DWORD kPassthroughPiece = 4096;
constexpr DWORD kPassthroughPauseMs = 10;
constexpr size_t kDocumentPrinterNameBytes = 40;

using Handler = BOOL (*)(MonitorPort* port, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD* returned);

// A handler runs first; a nonzero controlCode is then sent to the port monitor, and its result and
// count replace the handler's. Without mayStartJob the command needs a port that is already
// started. readsInput maps the shared input block before the handler runs.
struct MonitorCommand {
  const wchar_t* name;
  Handler handler;
  bool mayStartJob;
  bool readsInput;
  DWORD controlCode;
};

BOOL HandleDeviceSummary(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandlePrinterIdQuery(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandlePassthrough(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandlePowerOn(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandlePowerOff(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandleCartridgeIdUpdate(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandleAlignmentUpdate(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);
BOOL HandleDotCountUpdate(MonitorPort*, const BYTE*, DWORD, BYTE*, DWORD, DWORD*);

// Searched in this order; names compared exactly, case included.
const MonitorCommand MonitorCommandTable[] = {
    {L"Device Summary", HandleDeviceSummary, false, false, 0},
    {L"Printer ID Query", HandlePrinterIdQuery, true, false, 0},
    {L"Passthrough", HandlePassthrough, true, true, 0},
    {L"Power On", HandlePowerOn, false, false, 0},
    {L"Power Off", HandlePowerOff, false, false, 0},
    {L"Dot Count Query", nullptr, true, false, 0x180110},
    {L"Dot Count Update", HandleDotCountUpdate, true, true, 0x180114},
    {L"Alignment Query", nullptr, true, false, 0x180108},
    {L"Alignment Update", HandleAlignmentUpdate, true, true, 0x18010C},
    {L"Cartridge ID Query", nullptr, true, false, 0x180100},
    {L"Cartridge ID Update", HandleCartridgeIdUpdate, true, true, 0x180104},
    {L"Cartridge Change Query", nullptr, true, false, 0x180118},
};

const MonitorCommand* FindCommand(const wchar_t* name) {
  for (const MonitorCommand& row : MonitorCommandTable) {
    if (wcscmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The monitor's own RAW job for a command on a port that is not started.
BOOL StartOwnJob(MonitorPort* port) {
  // LangMonStartDocPort takes wide text with level 1 in NT mode and ANSI text with level 2 in 9x
  // mode, the latter cast to LPWSTR. Job id 0 stands for no spooler job: GetPortJob answers it
  // with NULL.
  if (Monitor().ntMode) {
    if (_wcsnicmp(port->portName, L"FILE", 4) == 0) return FALSE;
    DOC_INFO_1W info = {nullptr, nullptr, const_cast<LPWSTR>(L"RAW")};
    return LangMonStartDocPort(port, port->printerName, 0, 1, reinterpret_cast<LPBYTE>(&info));
  }
  char printer[kDocumentPrinterNameBytes + 1] = "";
  if (port->printerName)
    WideCharToMultiByte(CP_ACP, 0, port->printerName, -1, printer, kDocumentPrinterNameBytes, nullptr, nullptr);
  printer[kDocumentPrinterNameBytes] = 0;
  DOC_INFO_2A info = {nullptr, nullptr, const_cast<LPSTR>("RAW"), 1, 0};
  return LangMonStartDocPort(port, reinterpret_cast<LPWSTR>(printer), 0, 2, reinterpret_cast<LPBYTE>(&info));
}

// The 4-byte value of a register exchange, most significant byte first on
// the wire: the caller's little-endian bytes go out reversed.
BOOL WriteRegisterBytes(MonitorPort* port, WORD reg, const BYTE* value, BYTE count) {
  BYTE data[3 + 4];
  if (count == 0 || count > 4) return FALSE;
  data[0] = static_cast<BYTE>(reg >> 8);
  data[1] = static_cast<BYTE>(reg);
  data[2] = count;
  // With a count of 4, the value 0x12345678 lies in memory as 78 56 34 12 and goes out as 12 34 56
  // 78. No reply is asked for, so TRUE means sent, not acknowledged.
  for (BYTE i = 0; i < count; ++i) data[3 + i] = value[count - 1 - i];
  return SendRequest(port, kPacketRegisterWrite, data, 3u + count, FALSE, TRUE);
}

BOOL HandleDeviceSummary(MonitorPort* port, const BYTE*, DWORD, BYTE* out, DWORD outSize, DWORD* returned) {
  if (returned) *returned = 0;
  PacketReply reply;
  if (!SendRequest(port, kPacketDeviceSummary, nullptr, 0, TRUE, TRUE) || !WaitForReply(port, &reply)) return FALSE;
  // The payload is L - 5 bytes from offset 8, never more than the reply holds.
  DWORD length = reply.length >= 3 ? (static_cast<DWORD>(reply.bytes[1]) << 8 | reply.bytes[2]) : 0;
  // L counts the bytes behind the length field, so the packet ends at 3 + L. With L = 37 the
  // payload is 32 bytes, offsets 8 to 39; a reply cut at 30 bytes leaves 22.
  DWORD payload = length > 5 ? length - 5 : 0;
  DWORD available = reply.length > 8 ? reply.length - 8 : 0;
  if (payload > available) payload = available;
  if (outSize == 0) return FALSE;
  if (!out) return Fail(ERROR_INVALID_PARAMETER);
  DWORD delivered = payload;
  // A short buffer still gives TRUE, with ERROR_MORE_DATA as the sign and the delivered count, not
  // the full one, in *returned.
  if (outSize < payload) {
    SetLastError(ERROR_MORE_DATA);
    delivered = outSize;
  }
  std::memcpy(out, reply.bytes + 8, delivered);
  if (returned) *returned = delivered;
  return TRUE;
}

BOOL HandlePrinterIdQuery(MonitorPort* port, const BYTE*, DWORD, BYTE* out, DWORD outSize, DWORD* returned) {
  if (!out || outSize < 2) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (!ReadRegister(port, kRegisterPrinterId, out, 2)) return FALSE;
  if (returned) *returned = 2;
  return TRUE;
}

BOOL HandlePassthrough(MonitorPort* port, const BYTE* in, DWORD inSize, BYTE*, DWORD, DWORD*) {
  if (!in || inSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // Goes through LangMonWritePort like job data; no packet is built here. 10000 bytes go as 4096,
  // 4096 and 1808 with a 10 ms pause after each piece. A failed piece ends the command, with the
  // earlier ones already written.
  for (DWORD done = 0; done < inSize;) {
    DWORD piece = inSize - done < kPassthroughPiece ? inSize - done : kPassthroughPiece;
    DWORD written = 0;
    if (!LangMonWritePort(port, const_cast<BYTE*>(in) + done, piece, &written)) return FALSE;
    done += piece;
    ClockSleep(kPassthroughPauseMs);
  }
  return TRUE;
}

BOOL HandlePowerOn(MonitorPort* port, const BYTE*, DWORD, BYTE*, DWORD, DWORD*) {
  if (!PortHas(port, kPortPacketDevice)) return FALSE;
  if (!SendRequest(port, kPacketWakeUp, nullptr, 0, TRUE, TRUE)) return FALSE;
  return WaitForReply(port);
}

BOOL HandlePowerOff(MonitorPort* port, const BYTE*, DWORD, BYTE*, DWORD, DWORD*) {
  BOOL result = FALSE;
  bool packetDevice = PortHas(port, kPortPacketDevice);
  if (packetDevice) {
    SetPortFlags(port, kPortWakeUpSent);  // no wake-up request goes first
    result = SendRequest(port, kPacketPowerOff, nullptr, 0, FALSE, TRUE);
    ClearPortFlags(port, kPortWakeUpSent);
  }
  if (port->portMonitor.pfnClosePort) port->portMonitor.pfnClosePort(port->portHandle);
  return packetDevice ? result : FALSE;
}

BOOL HandleCartridgeIdUpdate(MonitorPort* port, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                             DWORD* returned) {
  if (!in || inSize < 2) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const BYTE zero = 0;
  // The results of these two clearing writes are not tested; the writes of the two IDs below
  // decide the outcome, and the second ID is not tried when the first fails.
  WriteRegisterBytes(port, 0x0102, &zero, 1);
  WriteRegisterBytes(port, 0x0202, &zero, 1);
  BOOL ok = WriteRegisterBytes(port, 0x0100, &in[0], 1) && WriteRegisterBytes(port, 0x0200, &in[1], 1);
  if (out && outSize >= 2) {
    out[0] = in[0];
    out[1] = in[1];
    if (returned) *returned = 2;
  }
  return ok;
}

struct RegisterSource {
  WORD reg;
  BYTE offset;
};

// Stops at the first failed write; the registers before it keep their new values. The caller has
// to check that the block reaches the largest offset plus width, as nothing here does.
BOOL WriteRegisterList(MonitorPort* port, const BYTE* in, const RegisterSource* list, size_t count, BYTE width) {
  for (size_t i = 0; i < count; ++i) {
    if (!WriteRegisterBytes(port, list[i].reg, in + list[i].offset, width)) return FALSE;
  }
  return TRUE;
}

BOOL HandleAlignmentUpdate(MonitorPort* port, const BYTE* in, DWORD inSize, BYTE*, DWORD, DWORD*) {
  // Ordered by use, not by offset: 0x0304 takes byte 6, while byte 4 goes to 0x0320. The largest
  // offset is 9, hence the 10-byte minimum below; a new row must keep the two in step.
  static constexpr RegisterSource kAlignment[] = {{0x0300, 0}, {0x0301, 1}, {0x0302, 2}, {0x0303, 3}, {0x0304, 6},
                                                  {0x0305, 7}, {0x0320, 4}, {0x0321, 5}, {0x0322, 8}, {0x0323, 9}};
  if (!PortHas(port, kPortIdRead)) return Fail(ERROR_NOT_SUPPORTED);
  if (!in || inSize < 10) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return WriteRegisterList(port, in, kAlignment, std::size(kAlignment), 1);
}

BOOL HandleDotCountUpdate(MonitorPort* port, const BYTE* in, DWORD inSize, BYTE*, DWORD, DWORD*) {
  // Each offset is the start of a 4-byte counter: 0x0400 takes bytes 12 to 15. The last counter
  // starts at 24, so 28 bytes are needed.
  static constexpr RegisterSource kCounters[] = {{0x0400, 12}, {0x0401, 0},  {0x0402, 4}, {0x0403, 8},
                                                 {0x0404, 24}, {0x0405, 16}, {0x0406, 20}};
  if (!PortHas(port, kPortIdRead)) return Fail(ERROR_NOT_SUPPORTED);
  if (!in || inSize < 28) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return WriteRegisterList(port, in, kCounters, std::size(kCounters), 4);
}

}  // namespace

BOOL WriteRegister(MonitorPort* port, WORD reg, const BYTE* value, BYTE count) {
  return WriteRegisterBytes(port, reg, value, count);
}

BOOL ReadRegister(MonitorPort* port, WORD reg, BYTE* value, DWORD size) {
  BYTE data[2] = {static_cast<BYTE>(reg >> 8), static_cast<BYTE>(reg)};
  if (!SendRequest(port, kPacketRegisterRead, data, sizeof data, TRUE, TRUE)) return FALSE;
  PacketReply reply;
  // Replies that do not match are dropped and the waiting goes on, each wait with its own 3000 ms,
  // so the call can last longer while other replies keep coming. The first wait without a reply
  // ends it with FALSE.
  while (WaitForReply(port, &reply)) {
    const BYTE* r = reply.bytes;
    if (reply.length < 11 || r[7] != 2) continue;
    DWORD length = static_cast<DWORD>(r[1]) << 8 | r[2];
    // A length of 9 takes the packet to 3 + 9 = 12 bytes, the first size with a value byte at
    // offset 11. The register number must echo the request, or another register's answer would be
    // taken.
    if (length < 9 || r[8] != data[0] || r[9] != data[1]) continue;
    // The value's bytes, never more than the reply holds or the caller's
    // buffer takes, stored least significant first.
    DWORD count = r[10];
    if (count > reply.length - 11) count = reply.length - 11;
    if (count > size) count = size;
    // With a count of 2, the wire bytes 12 34 are stored as 34 12, the mirror of the reversal in
    // WriteRegisterBytes.
    for (DWORD i = 0; i < count; ++i) value[i] = r[11 + count - 1 - i];
    return TRUE;
  }
  return FALSE;
}

// Maps the shared block on the first call and keeps it on the port; later calls reuse the view
// until UnmapInputBuffer. Null comes with size 0. The pointer returned lies inside the view and is
// not to be freed.
const BYTE* MapInputBuffer(MonitorPort* port, DWORD* size) {
  *size = 0;
  if (!port->inputView) {
    DWORD version = GetVersion();
    // The high bit is clear on the NT line, and the low byte is the major version. NT 4.0 gives 4
    // and takes the plain name; version 5 and later take the Global one.
    bool global = !(version & 0x80000000u) && LOBYTE(LOWORD(version)) > 4;
    const wchar_t* name = global ? L"Global\\CVTSYMON Input Buffer" : L"CVTSYMON Input Buffer";
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (!mapping) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
      CloseHandle(mapping);
      return nullptr;
    }
    port->inputMapping = mapping;
    port->inputView = view;
  }
  // The block's size as mapped: the count word is not trusted beyond it.
  MEMORY_BASIC_INFORMATION info = {};
  if (!VirtualQuery(port->inputView, &info, sizeof info) || info.RegionSize < kInputCountBytes) return nullptr;
  DWORD count = 0;
  std::memcpy(&count, port->inputView, sizeof count);
  // A region of 4096 bytes leaves 4092 for data, so a count of 5000 comes back as 4092, while a
  // count of 100 stays 100.
  DWORD room = static_cast<DWORD>(info.RegionSize - kInputCountBytes);
  *size = count < room ? count : room;
  return static_cast<const BYTE*>(port->inputView) + kInputCountBytes;
}

void UnmapInputBuffer(MonitorPort* port) {
  if (port->inputView) UnmapViewOfFile(port->inputView);
  if (port->inputMapping) CloseHandle(port->inputMapping);
  port->inputView = nullptr;
  port->inputMapping = nullptr;
}

BOOL WINAPI LangMonGetPrinterDataFromPort(HANDLE handle, DWORD code, LPWSTR valueName, LPWSTR in, DWORD inSize,
                                          LPWSTR out, DWORD outSize, LPDWORD returned) {
  auto* port = static_cast<MonitorPort*>(handle);
  wchar_t nameW[MAX_PATH + 1];
  LPCWSTR name = valueName;
  if (!Monitor().ntMode && valueName) {
    nameW[0] = 0;
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(valueName), -1, nameW, MAX_PATH);
    nameW[MAX_PATH] = 0;
    name = nameW;
  }
  if (returned) *returned = 0;

  // A code other than 0 is a control request passed on to the port monitor with valueName as it
  // came; code 0 means a command looked up by name.
  if (code != 0) {
    if (!PortHas(port, kPortStarted) || !PortHas(port, kPortBidirectional)) return Fail(ERROR_INVALID_PARAMETER);
    if (code == kControlCodeAbortWait) SetPortFlags(port, kPortAbortWait);
    if (!port->portMonitor.pfnGetPrinterDataFromPort) return Fail(ERROR_INVALID_PARAMETER);
    return port->portMonitor.pfnGetPrinterDataFromPort(port->portHandle, code, valueName, in, inSize, out, outSize,
                                                       returned);
  }

  if (PortHas(port, kPortStarted) && !PortHas(port, kPortBidirectional)) return Fail(ERROR_INVALID_PARAMETER);
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (PortHas(port, kPortPrinting)) return Fail(ERROR_BUSY);
  const MonitorCommand* row = FindCommand(name);
  if (!row) return Fail(ERROR_INVALID_PARAMETER);
  bool ownJob = false;
  if (!PortHas(port, kPortStarted)) {
    // Device Summary, Power On and Power Off stop here on a port that is not started; the other
    // rows get a job of their own.
    if (!row->mayStartJob) return Fail(ERROR_NOT_READY);
    if (!StartOwnJob(port)) return Fail(ERROR_INVALID_PARAMETER);
    ownJob = true;
  }
  SetPortFlags(port, kPortBidirectional);
  const BYTE* input = nullptr;
  DWORD inputSize = 0;
  if (row->readsInput) input = MapInputBuffer(port, &inputSize);
  // Gives the status thread's traffic time to end before the command talks to the device. The wait
  // is bounded, and the command goes on even when it runs out.
  if (PortHas(port, kPortThreadAlive)) WaitChannelIdle(port);

  DWORD got = 0;
  BOOL result = TRUE;
  auto* outBytes = reinterpret_cast<BYTE*>(out);
  if (row->handler) result = row->handler(port, input, inputSize, outBytes, outSize, &got);
  if (row->controlCode) {
    got = 0;
    result = port->portMonitor.pfnGetPrinterDataFromPort &&
             port->portMonitor.pfnGetPrinterDataFromPort(port->portHandle, row->controlCode, nullptr,
                                                         reinterpret_cast<LPWSTR>(const_cast<BYTE*>(input)), inputSize,
                                                         out, outSize, &got);
  }
  if (returned) *returned = got;
  if (PortHas(port, kPortThreadAlive)) WaitChannelIdle(port);
  // Only a job started here is ended here; one that the spooler started stays open.
  if (ownJob) LangMonEndDocPort(port);
  UnmapInputBuffer(port);
  // A failed command reports this one code, whatever error the handler or the port monitor had
  // set.
  if (!result) SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}
