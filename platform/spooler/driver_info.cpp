// GetPrinterDriver, levels 1 to 3: the printer's driver as its key holds it,
// bare file names resolved into the driver folder.
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "platform/spooler/driver_records.h"
#include "platform/spooler/driverui_host.h"
#include "platform/spooler/packing.h"
#include "platform/spooler/store.h"

using namespace spooler;

namespace {

// Picks the pointer type that fits the DRIVER_INFO fields: LPWSTR for two-byte characters, LPSTR
// otherwise.
template <class Ch>
using StrPtr = std::conditional_t<sizeof(Ch) == 2, LPWSTR, LPSTR>;

// Ch picks only the type of the pointer here. The packer learns the character width from the flag
// GetPrinterDriverCommon gives PackInto, so the two must agree.
template <class Ch>
StrPtr<Ch> S(Packer& p, const std::wstring& text) {
  return static_cast<StrPtr<Ch>>(p.String(text));
}

// The dependent files as the double-NUL-ended list of the caller's
// character set; nullptr when there are none.
template <class Ch>
StrPtr<Ch> MultiS(Packer& p, const std::vector<std::wstring>& files) {
  if (files.empty()) return nullptr;
  std::vector<BYTE> bytes;
  for (const auto& file : files) {
    if (sizeof(Ch) == 2) {
      const BYTE* b = reinterpret_cast<const BYTE*>(file.c_str());
      // The +1 takes the file's own NUL along: "a.dll" adds 6 characters, 12 bytes.
      bytes.insert(bytes.end(), b, b + (file.size() + 1) * sizeof(wchar_t));
    } else {
      std::string narrow = Narrow(file.c_str());
      bytes.insert(bytes.end(), narrow.c_str(), narrow.c_str() + narrow.size() + 1);
    }
  }
  // One more zero character ends the list, so "a.dll" alone takes 14 bytes wide or 7 narrow.
  bytes.insert(bytes.end(), sizeof(Ch), 0);
  return static_cast<StrPtr<Ch>>(p.Bytes(bytes.data(), static_cast<DWORD>(bytes.size())));
}

// The strings are packed even when Fixed gives nullptr, and only the writes into the fixed part
// are skipped. The packer thus gets the same requests whether or not there is a place to write to.
template <class Ch, class Info1, class Info2, class Info3>
void FillDriver(Packer& p, DWORD level, const DriverRecord& d) {
  if (level == 1) {
    auto* i = reinterpret_cast<Info1*>(p.Fixed(sizeof(Info1)));
    auto name = S<Ch>(p, d.name);
    if (i) i->pName = name;
    return;
  }
  // Levels 2 and 3 share their first six fields, so these are gathered once in a local level 3
  // structure. Level 2 copies those six out of it, and level 3 adds its own four and copies the
  // whole.
  Info3 v{};
  v.cVersion = kDriverVersion;
  v.pName = S<Ch>(p, d.name);
  v.pEnvironment = S<Ch>(p, kNtEnvironment);
  v.pDriverPath = S<Ch>(p, d.driverPath);
  v.pDataFile = S<Ch>(p, d.dataFile);
  v.pConfigFile = S<Ch>(p, d.configFile);
  if (level == 2) {
    auto* i = reinterpret_cast<Info2*>(p.Fixed(sizeof(Info2)));
    if (i) *i = {v.cVersion, v.pName, v.pEnvironment, v.pDriverPath, v.pDataFile, v.pConfigFile};
    return;
  }
  auto* i = reinterpret_cast<Info3*>(p.Fixed(sizeof(Info3)));
  v.pHelpFile = S<Ch>(p, d.helpFile);
  v.pDependentFiles = MultiS<Ch>(p, d.dependentFiles);
  v.pMonitorName = S<Ch>(p, d.monitor);
  v.pDefaultDataType = S<Ch>(p, d.datatype);
  if (i) *i = v;
}

template <class Ch, class Info1, class Info2, class Info3>
BOOL GetPrinterDriverCommon(HANDLE printer, const std::wstring& environment, DWORD level, BYTE* buf, DWORD size,
                            DWORD* needed) {
  // Checked before anything else because the size is written through this pointer on the failing
  // paths too.
  if (!needed) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *needed = 0;
  std::wstring name = PrinterNameOf(printer);
  if (name.empty()) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (level < 1 || level > 3) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  // An empty environment stands for the default one. Any other name than kNtEnvironment is
  // answered as an unknown driver.
  if (!environment.empty() && !SameText(environment, kNtEnvironment))
    return SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER), FALSE;
  PrinterRecord printerRecord;
  DriverRecord driver;
  // A printer without a readable record and a printer whose driver has no key give the same error.
  if (!ReadPrinter(name, &printerRecord) || !ReadDriver(printerRecord.driver, &driver))
    return SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER), FALSE;
  return PackInto(buf, size, needed, sizeof(Ch) == 2,
                  [&](Packer& p) { FillDriver<Ch, Info1, Info2, Info3>(p, level, driver); });
}

}  // namespace

extern "C" {

BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buf, DWORD size,
                              LPDWORD needed) {
  // A null environment becomes an empty string, which the common code takes as the default.
  return GetPrinterDriverCommon<wchar_t, DRIVER_INFO_1W, DRIVER_INFO_2W, DRIVER_INFO_3W>(
      printer, environment ? environment : L"", level, buf, size, needed);
}

BOOL WINAPI GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buf, DWORD size,
                              LPDWORD needed) {
  return GetPrinterDriverCommon<char, DRIVER_INFO_1A, DRIVER_INFO_2A, DRIVER_INFO_3A>(printer, Widen(environment),
                                                                                    level, buf, size, needed);
}

}  // extern "C"
