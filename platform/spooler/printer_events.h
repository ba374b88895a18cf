// What the spooler tells a printer's driver when the printer comes and goes:
// the driver's default device mode for a printer added without one, the
// printer events, and the "devices" broadcast. Only for a driver that names
// a user-interface library; others are added and deleted as before.
#pragma once

#include <string>

namespace spooler {

// After AddPrinter has written the record and released the store lock.
void AfterPrinterAdded(const std::wstring& printer, bool hasDevMode);
// Before DeletePrinter removes the record; the returned value says whether
// AfterPrinterDeleted must broadcast.
bool BeforePrinterDeleted(const std::wstring& printer);
void AfterPrinterDeleted(bool broadcast);

}  // namespace spooler
