// The installer's steps on the model's printers: the print processor given
// to each of them (with the model's USB port), the colour profiles of the
// driver associated with them, and the runtime libraries taken out of the
// driver's dependent files.
#include <windows.h>
#include <winspool.h>

#include "common/spooler_calls.h"
#include "printproc/driver_installer.h"

namespace installer9x {

namespace {

// SetUpPrinter compares this, ignoring case, with the first four characters of a port name:
// "USB001" matches and "LPT1:" does not.
constexpr char kUsbPortPrefix[] = "USB0";

using spooler_calls::FetchList;
using spooler_calls::OpenedPrinter;

// The local printers whose driver is the model, in the spooler's order.
std::vector<std::string> PrintersOf(const std::string& model) {
  // The names are copied into strings because pDriverName and pPrinterName point into this buffer,
  // which is gone on return. A failed listing gives an empty result, the same as a model without
  // printers; InstallPrintProcessor and InstallColorProfiles then have nothing to do and still
  // succeed, while FixDependentFiles returns false.
  std::vector<BYTE> list;
  DWORD count = 0;
  std::vector<std::string> names;
  if (!FetchList(
          [](BYTE* buf, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf, size, needed, returned);
          },
          &list, &count))
    return names;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(list.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pDriverName && info[i].pPrinterName && SameText(info[i].pDriverName, model))
      names.push_back(info[i].pPrinterName);
  return names;
}

// The printer's driver record, level 3; empty when it cannot be read.
std::vector<BYTE> DriverInfo3(HANDLE printer) {
  // The text pointers of the DRIVER_INFO_3A point into these same bytes, so a caller must keep the
  // vector alive, and must not resize it, for as long as it uses any field of the record.
  std::vector<BYTE> bytes;
  DWORD ignored = 0;
  if (!FetchList(
          [&](BYTE* buf, DWORD size, DWORD* needed, DWORD*) {
            return GetPrinterDriverA(printer, nullptr, 3, buf, size, needed);
          },
          &bytes, &ignored))
    bytes.clear();
  return bytes;
}

// Each name ends with a zero and an empty name ends the list: "a.dll\0b.icm\0\0" gives two items.
// A null list gives none.
std::vector<std::string> MultiString(const char* list) {
  std::vector<std::string> items;
  for (const char* p = list; p && *p; p += lstrlenA(p) + 1) items.emplace_back(p);
  return items;
}

// The text from the last dot on decides, in any case: "x.icm" is a profile, "x.icm.dll" and a name
// without a dot are not.
bool IsProfile(const std::string& file) {
  const size_t dot = file.find_last_of('.');
  return dot != std::string::npos && SameText(file.substr(dot), ".ICM");
}

// Any folder is dropped before the comparison, since kRuntimeFiles holds bare names:
// "C:\WINDOWS\SYSTEM\MFC42.DLL" matches "mfc42.dll".
bool IsRuntimeFile(const std::string& file) {
  for (const char* runtime : kRuntimeFiles)
    if (SameText(FileNameOf(file), runtime)) return true;
  return false;
}

// A list that cannot be fetched counts as "not installed", so InstallPrintProcessor goes on to try
// adding the processor and lets that call decide.
bool ProcessorInstalled(const std::string& name) {
  std::vector<BYTE> list;
  DWORD count = 0;
  if (!FetchList(
          [](BYTE* buf, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumPrintProcessorsA(nullptr, nullptr, 1, buf, size, needed, returned);
          },
          &list, &count))
    return false;
  const auto* info = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(list.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pName && SameText(info[i].pName, name)) return true;
  return false;
}

// Gives one printer the processor and "GDISPL", and the model's port when it
// is on a USB port; the spooler's error when that fails.
DWORD SetUpPrinter(const std::string& printerName, const std::string& processor) {
  // The printer's whole level 2 record is read, a few pointers in it are swapped and the record is
  // written back, so that settings not touched here are handed back as they were read.
  OpenedPrinter printer(printerName);
  if (!printer.get()) return GetLastError();
  std::vector<BYTE> bytes;
  DWORD ignored = 0;
  if (!FetchList(
          [&](BYTE* buf, DWORD size, DWORD* needed, DWORD*) {
            return GetPrinterA(printer.get(), 2, buf, size, needed);
          },
          &bytes, &ignored))
    return GetLastError() ? GetLastError() : ERROR_INVALID_PRINTER_NAME;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(bytes.data());
  // The record takes pointers to writable text, so these local strings supply it. They must stay
  // alive and unchanged until SetPrinterA has returned.
  std::string processorName = processor, datatype = kProcessorDatatype, port = kModelPort;
  info->pPrintProcessor = processorName.data();
  info->pDatatype = datatype.data();
  if (info->pPortName && SameText(std::string(info->pPortName).substr(0, sizeof kUsbPortPrefix - 1), kUsbPortPrefix))
    info->pPortName = port.data();
  // InstallPrintProcessor takes ERROR_SUCCESS to mean done, so a failure that left no error code
  // is turned into a nonzero one.
  if (!SetPrinterA(printer.get(), 2, bytes.data(), 0)) return GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
  return ERROR_SUCCESS;
}

}  // namespace

// The processor has to be known to the spooler before a printer's record can name it, hence the
// check and the add come first and a failure there ends the step. With no printer of the model the
// result is true.
bool InstallPrintProcessor(const std::string& model, const std::string& file, const std::string& name) {
  if (model.empty() || file.empty() || name.empty()) return false;
  if (!ProcessorInstalled(name) &&
      !AddPrintProcessorA(nullptr, nullptr, const_cast<char*>(file.c_str()), const_cast<char*>(name.c_str())))
    return false;
  bool ok = true;
  for (const std::string& printer : PrintersOf(model)) {
    const DWORD error = SetUpPrinter(printer, name);
    if (error != ERROR_SUCCESS) {
      // One printer's failure is shown under that printer's name and remembered in the result, but
      // the remaining printers are still set up.
      ShowSystemError(nullptr, error, printer);
      ok = false;
    }
  }
  return ok;
}

// False means that mscms.dll or one of its two functions could not be found; the outcome for
// single profiles does not enter the result.
bool InstallColorProfiles(const std::string& model) {
  HMODULE mscms = LoadLibraryA("mscms.dll");
  if (!mscms) return false;
  using Install = BOOL(WINAPI*)(PCSTR machine, PCSTR profile);
  using Associate = BOOL(WINAPI*)(PCSTR machine, PCSTR profile, PCSTR device);
  auto install = reinterpret_cast<Install>(reinterpret_cast<void*>(GetProcAddress(mscms, "InstallColorProfileA")));
  auto associate = reinterpret_cast<Associate>(
      reinterpret_cast<void*>(GetProcAddress(mscms, "AssociateColorProfileWithDeviceA")));
  if (!install || !associate) {
    FreeLibrary(mscms);
    return false;
  }
  for (const std::string& printerName : PrintersOf(model)) {
    OpenedPrinter printer(printerName);
    std::vector<std::string> profiles;
    if (printer.get()) {
      std::vector<BYTE> bytes = DriverInfo3(printer.get());
      if (!bytes.empty())
        for (const auto& file : MultiString(reinterpret_cast<DRIVER_INFO_3A*>(bytes.data())->pDependentFiles))
          if (IsProfile(file)) profiles.push_back(FileNameOf(file));
    }
    // The default covers three cases: the printer could not be opened, its driver record could not
    // be read, or its dependent files name no profile.
    if (profiles.empty()) profiles.push_back(kDefaultProfile);
    for (const auto& profile : profiles) {
      // The profile is installed first, because the association refers to it by its bare file
      // name.
      install(nullptr, profile.c_str());
      associate(nullptr, profile.c_str(), printerName.c_str());
    }
  }
  FreeLibrary(mscms);
  return true;
}

bool FixDependentFiles(const std::string& model) {
  // The first printer is only a way to reach the driver record, which all printers of the model
  // share, so changing it once is enough.
  const std::vector<std::string> printers = PrintersOf(model);
  if (printers.empty()) return false;
  OpenedPrinter printer(printers.front());
  if (!printer.get()) return false;
  std::vector<BYTE> bytes = DriverInfo3(printer.get());
  if (bytes.empty()) return false;
  auto* info = reinterpret_cast<DRIVER_INFO_3A*>(bytes.data());
  if (!info->pDependentFiles) return true;
  // The list is compacted in place: kept names move to the front.
  char* write = info->pDependentFiles;
  // For "a.dll", "mfc42.dll", "b.dll" the names start at 0, 6 and 16. The second is skipped, the
  // third moves from 16 to 6, and the closing zero lands at 12. The write position never passes
  // the read position, so no unread name is overwritten.
  bool removed = false;
  for (const char* read = info->pDependentFiles; *read;) {
    const size_t length = lstrlenA(read) + 1;
    if (IsRuntimeFile(read)) {
      removed = true;
    } else {
      // Source and target can overlap when the removed name was shorter than the one being moved;
      // MoveMemory allows that.
      if (write != read) MoveMemory(write, read, length);
      write += length;
    }
    read += length;
  }
  *write = '\0';
  // An unchanged list needs no call to the spooler; the driver is added again only when a name was
  // really taken out.
  if (!removed) return true;
  return AddPrinterDriverA(nullptr, 3, bytes.data()) != FALSE;
}

}  // namespace installer9x
