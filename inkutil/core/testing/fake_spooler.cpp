/*
 * Keeps printers, handles, jobs and a simulated device in memory and answers the spooler calls of
 * the ink library from them. A handle from OpenPrinter leads through Find to its printer, and the
 * other handle-based calls fail once that handle is closed. GetPrinterData splits in two: a
 * monitor command goes to RunCommand, which reads or changes the device's registers, and another
 * name is looked up in the stored printer data. Update commands take their input from a shared
 * memory buffer, so that input must be staged before the call.
 */
#include "inkutil/core/testing/fake_spooler.h"

#include <algorithm>
#include <cstring>

#include "inkutil/core/monitor_interface.h"
#include "inkutil/core/windows_version.h"

DWORD FakePrinter::Dword(const std::string& value, DWORD def) const {
  // A stored value that is not exactly four bytes long counts as missing and gives def; the stored
  // type is not looked at.
  auto it = data.find(value);
  if (it == data.end() || it->second.second.size() != 4) return def;
  DWORD v;
  std::memcpy(&v, it->second.second.data(), 4);
  return v;
}

void FakePrinter::SetDword(const std::string& value, DWORD v) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &v, 4);
  data[value] = {REG_DWORD, bytes};
}

namespace {

std::vector<BYTE> DevMode(WORD publicSize, WORD extra) {
  // The vector starts zeroed, so the fields and private bytes not set below read as 0. Callers
  // write the engine id into the private part afterwards.
  std::vector<BYTE> bytes(size_t{publicSize} + extra);
  auto* dm = reinterpret_cast<DEVMODEA*>(bytes.data());
  std::strcpy(reinterpret_cast<char*>(dm->dmDeviceName), "Corvane K940");
  dm->dmSize = publicSize;
  dm->dmDriverExtra = extra;
  return bytes;
}

bool SameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// The input of an update command, read the way the language monitor reads
// it: by name, inside the GetPrinterData call.
std::vector<BYTE> ReadInputBuffer() {
  std::vector<BYTE> input;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, InputBufferName());
  if (!mapping) return input;
  const BYTE* view = static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (view) {
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(view, &region, sizeof region);
    DWORD count;
    std::memcpy(&count, view, 4);
    // The buffer is a DWORD count followed by that many bytes. The count is checked against the
    // mapped region less those four bytes, so a 4096-byte region admits at most 4092; a larger
    // count leaves the input empty.
    if (count <= region.RegionSize - 4) input.assign(view + 4, view + 4 + count);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return input;
}

DWORD Answer(const void* bytes, DWORD length, BYTE* out, DWORD size, DWORD* needed) {
  *needed = length;
  // The needed size is already set here, so a caller can ask with size 0 first: a 28-byte answer
  // then gives needed 28 and ERROR_MORE_DATA, and out is not touched.
  if (size < length) return ERROR_MORE_DATA;
  if (length) std::memcpy(out, bytes, length);
  return ERROR_SUCCESS;
}

}  // namespace

std::vector<BYTE> NtDevModeWithEngine(const char id[2]) {
  std::vector<BYTE> bytes = DevMode(sizeof(DEVMODEA), 1068);
  std::memcpy(bytes.data() + bytes.size() - 6, id, 2);
  return bytes;
}

std::vector<BYTE> Win9xDevModeWithEngine(const char id[2], WORD deviceKey) {
  // 148 + 470 gives 618 bytes, so the id at 612 and the key at 614 both lie in the private part,
  // which begins at 148.
  std::vector<BYTE> bytes = DevMode(148, 470);
  std::memcpy(bytes.data() + 612, id, 2);
  std::memcpy(bytes.data() + 614, &deviceKey, 2);
  return bytes;
}

FakeSpooler::FakeSpooler() {
  SetInkSpooler(this);
  const std::string suffix = "-" + std::to_string(GetCurrentProcessId());
  // The names live in members, so the pointers handed over below stay valid until the destructor
  // withdraws them.
  mutexName_ = kInputMutexName + suffix;
  bufferName_ = kInputBufferName + suffix;
  SetInputObjectNames(mutexName_.c_str(), bufferName_.c_str());
}

FakeSpooler::~FakeSpooler() {
  SetInkSpooler(nullptr);
  SetInputObjectNames(nullptr, nullptr);
}

FakePrinter& FakeSpooler::Add(const std::string& name) {
  // Adding a name again returns the existing printer and resets only its device mode. The
  // reference stays valid while more printers are added, since map nodes do not move.
  FakePrinter& p = printers_[name];
  p.name = name;
  p.devMode = NtDevModeWithEngine("Z8");
  return p;
}

FakePrinter* FakeSpooler::Find(HANDLE printer) {
  auto it = handles_.find(printer);
  return it == handles_.end() ? nullptr : &printers_.at(it->second);
}

BOOL FakeSpooler::OpenPrinter(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults) {
  ++calls;
  for (auto& [key, p] : printers_) {
    if (!SameName(key, name)) continue;
    // A printer with no opens left looks as if it did not exist. With opensAllowed 2, two opens
    // succeed and the third gives ERROR_INVALID_PRINTER_NAME. An open refused for its access
    // rights returns before the count goes down.
    if (p.opensAllowed == 0) break;
    if (p.refuseAllAccess && defaults && defaults->DesiredAccess == PRINTER_ALL_ACCESS) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (p.opensAllowed > 0) --p.opensAllowed;
    *printer = reinterpret_cast<HANDLE>(nextHandle_++);
    handles_[*printer] = key;
    ++openHandles;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PRINTER_NAME);
  return FALSE;
}

BOOL FakeSpooler::ClosePrinter(HANDLE printer) {
  ++calls;
  // Closing a handle twice fails here, so openHandles goes down once for each successful open.
  if (!handles_.erase(printer)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --openHandles;
  return TRUE;
}

BOOL FakeSpooler::GetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p || level != 2) {
    SetLastError(p ? ERROR_INVALID_LEVEL : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const std::string* texts[] = {&p->name, &p->driver, &p->port};
  // One block holds the structure, then the device mode, then the three strings with their
  // terminators. The total must match what is copied below; the default driver and port take 13
  // and 17 bytes of it.
  DWORD total = sizeof(PRINTER_INFO_2A) + static_cast<DWORD>(p->devMode.size());
  for (auto* t : texts) total += static_cast<DWORD>(t->size() + 1);
  *needed = total;
  if (size < total || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(buffer, 0, total);
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
  BYTE* at = buffer + sizeof(PRINTER_INFO_2A);
  if (!p->devMode.empty()) {
    std::memcpy(at, p->devMode.data(), p->devMode.size());
    info->pDevMode = reinterpret_cast<DEVMODEA*>(at);
    at += p->devMode.size();
  }
  // Must stay in the same order as texts, because the loop pairs the two arrays by index.
  char** fields[] = {&info->pPrinterName, &info->pDriverName, &info->pPortName};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(at, texts[i]->c_str(), texts[i]->size() + 1);
    *fields[i] = reinterpret_cast<char*>(at);
    at += texts[i]->size() + 1;
  }
  info->Attributes = p->attributes;
  return TRUE;
}

BOOL FakeSpooler::EnumPrinters(DWORD, char*, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                               DWORD* returned) {
  ++calls;
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (buffer && beforeEnumFetch) {
    // The callback is taken out before it runs, so it runs once even if it enumerates printers
    // itself. It runs before the total is computed, so a printer it adds can make the caller's
    // buffer too small.
    auto change = std::move(beforeEnumFetch);
    beforeEnumFetch = nullptr;
    change();
  }
  DWORD total = 0;
  for (auto& [key, p] : printers_) total += sizeof(PRINTER_INFO_1A) + static_cast<DWORD>(key.size() + 1);
  *needed = total;
  *returned = 0;
  if (total == 0) return TRUE;  // no printer: an empty list, with or without a buffer
  if (size < total || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* infos = reinterpret_cast<PRINTER_INFO_1A*>(buffer);
  // The names follow the whole array of records: for printers "A" and "BC", two records and then 2
  // + 3 bytes.
  BYTE* at = buffer + printers_.size() * sizeof(PRINTER_INFO_1A);
  DWORD i = 0;
  for (auto& [key, p] : printers_) {
    infos[i] = {};
    std::memcpy(at, key.c_str(), key.size() + 1);
    infos[i].pName = reinterpret_cast<char*>(at);
    at += key.size() + 1;
    ++i;
  }
  *returned = i;
  return TRUE;
}

LONG FakeSpooler::DocumentProperties(HWND, HANDLE printer, char*, DEVMODEA* out, DEVMODEA*, DWORD mode) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p || p->defaultDevMode.empty()) return -1;
  if (mode == 0) return static_cast<LONG>(p->defaultDevMode.size());
  // No buffer size is passed in, so out must hold as many bytes as the call with mode 0 returned.
  if (mode & DM_OUT_BUFFER) std::memcpy(out, p->defaultDevMode.data(), p->defaultDevMode.size());
  return IDOK;
}

DWORD FakeSpooler::RunCommand(FakePrinter& p, const std::string& command, BYTE* out, DWORD size,
                              DWORD* needed) {
  FakeDevice& d = p.device;
  // Recorded before the failure lookup, so a command set to fail still shows up in commands, but
  // not in updates.
  d.commands.push_back(command);
  auto failure = d.failures.find(command);
  if (failure != d.failures.end()) return failure->second;
  *needed = 0;
  if (command == kCmdCartridgeChangeQuery) {
    return d.changeAnswersNothing ? ERROR_SUCCESS : Answer(d.changed, 2, out, size, needed);
  }
  if (command == kCmdCartridgeIdQuery) return Answer(d.ids, std::min<DWORD>(d.idAnswerBytes, 2), out, size, needed);
  if (command == kCmdDotCountQuery) return Answer(d.dots, 28, out, size, needed);
  if (command == kCmdAlignmentQuery) return Answer(d.alignment, 10, out, size, needed);
  // Whatever is not a query is handled as an update. Its input is recorded before it is checked,
  // so tests also see input that is then refused.
  std::vector<BYTE> input = ReadInputBuffer();
  d.updates.emplace_back(command, input);
  if (command == kCmdPassthrough) return input.empty() ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  struct Block {
    const char* command;
    void* bytes;
    DWORD length;
  } blocks[] = {{kCmdCartridgeIdUpdate, d.ids, 2}, {kCmdDotCountUpdate, d.dots, 28}, {kCmdAlignmentUpdate, d.alignment, 10}};
  for (const Block& b : blocks) {
    if (command != b.command) continue;
    if (input.size() < b.length) return ERROR_INVALID_PARAMETER;
    // The register changes before the answer is written: with too small an out buffer the caller
    // gets ERROR_MORE_DATA although the device holds the new values. Input beyond the block's
    // length is ignored.
    std::memcpy(b.bytes, input.data(), b.length);
    return Answer(b.bytes, b.length, out, size, needed);
  }
  return ERROR_INVALID_PARAMETER;
}

DWORD FakeSpooler::GetPrinterData(HANDLE printer, const char* valueName, DWORD* type, BYTE* data, DWORD size,
                                  DWORD* needed) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p) return ERROR_INVALID_HANDLE;
  static const std::set<std::string> kCommands = {
      kCmdCartridgeChangeQuery, kCmdCartridgeIdQuery, kCmdCartridgeIdUpdate, kCmdDotCountQuery,
      kCmdDotCountUpdate,       kCmdAlignmentQuery,   kCmdAlignmentUpdate,   kCmdPassthrough};
  // Commands come first, so printer data stored under a command's name is not returned here.
  if (kCommands.count(valueName)) {
    if (type) *type = REG_BINARY;
    return RunCommand(*p, valueName, data, size, needed);
  }
  auto it = p->data.find(valueName);
  if (it == p->data.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = it->second.first;
  return Answer(it->second.second.data(), static_cast<DWORD>(it->second.second.size()), data, size, needed);
}

DWORD FakeSpooler::SetPrinterData(HANDLE printer, const char* valueName, DWORD type, const BYTE* data,
                                  DWORD size) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p) return ERROR_INVALID_HANDLE;
  p->data[valueName] = {type, std::vector<BYTE>(data, data + size)};
  return ERROR_SUCCESS;
}

DWORD FakeSpooler::StartDocPrinter(HANDLE printer, DWORD level, BYTE* docInfo) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p) return 0;
  FakeJob job;
  job.level = level;
  // The document information may leave strings null, and a std::string cannot be built from a null
  // pointer.
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  if (level == 1) {
    auto* info = reinterpret_cast<DOC_INFO_1A*>(docInfo);
    job.document = text(info->pDocName);
    job.dataType = text(info->pDatatype);
  } else {
    auto* info = reinterpret_cast<DOC_INFO_2A*>(docInfo);
    job.document = text(info->pDocName);
    job.dataType = text(info->pDatatype);
    job.mode = info->dwMode;
  }
  p->jobs.push_back(job);
  // Job numbers start at 1, which leaves 0 to mean failure.
  return static_cast<DWORD>(p->jobs.size());
}

BOOL FakeSpooler::StartPagePrinter(HANDLE printer) {
  ++calls;
  return Find(printer) != nullptr;
}

BOOL FakeSpooler::WritePrinter(HANDLE printer, const void* data, DWORD size, DWORD* written) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p || p->jobs.empty()) return FALSE;
  // A short write still succeeds, so the caller has to go by the written count: with a limit of 3,
  // eight bytes take three calls of 3, 3 and 2.
  DWORD n = std::min(size, p->writeLimit);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  p->jobs.back().data.insert(p->jobs.back().data.end(), bytes, bytes + n);
  *written = n;
  return TRUE;
}

BOOL FakeSpooler::EndPagePrinter(HANDLE printer) {
  ++calls;
  return Find(printer) != nullptr;
}

BOOL FakeSpooler::EndDocPrinter(HANDLE printer) {
  ++calls;
  FakePrinter* p = Find(printer);
  if (!p || p->jobs.empty()) return FALSE;
  p->jobs.back().ended = true;
  return TRUE;
}
