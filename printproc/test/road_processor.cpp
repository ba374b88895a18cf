// A print processor for the road tests (k940roadpp.dll, never shipped): the
// library's processor object with a subclass that writes a letter for each
// step of the job into the printer data, so a test reads from the port how
// the job was despooled: "[" job start, "S" sheet start, "B" band with data,
// "-" band without, "E" sheet end, "]" job end. A document named "Not
// ready" is refused by its printer check (error 63: nothing printed).
#include <windows.h>

#include <cstring>
#include <new>

#include "printproc/print_processor.h"
#include "printproc/table_entries.h"

namespace {

class RoadProcessor : public CPrintProcessor {
 public:
  explicit RoadProcessor(char* name) : CPrintProcessor(name) {}
  BOOL JobStart() override { return Put("["); }
  BOOL JobEnd() override { return Put("]"); }
  BOOL PageStart(BOOL) override { return Put("S"); }
  BOOL PageEnd() override { return Put("E"); }
  BOOL BandDump(BYTE*, RECT*, DWORD, BOOL hasData) override { return Put(hasData ? "B" : "-"); }
  BOOL IsPrinterReady(DWORD* error) override {
    const bool refused = strcmp(m_JobStatus.szDocumentName, "Not ready") == 0;
    if (error) *error = refused ? ERROR_PRINT_CANCELLED : 0;
    return !refused;
  }

 private:
  BOOL Put(const char* text) {
    DWORD written = 0;
    return WriteChannel(text, static_cast<DWORD>(strlen(text)), &written);
  }
};

HANDLE WINAPI OpenRoadProcessor(LPSTR printer) {
  return static_cast<CPrintProcessor*>(new (std::nothrow) RoadProcessor(printer));
}

}  // namespace

extern "C" BOOL WINAPI InitializePrintProcessor(print9x::PrintProcessorTable* table, DWORD size) {
  if (!table) return FALSE;
  table->open = OpenRoadProcessor;
  const auto fill = reinterpret_cast<TSYInitializePrintProcessorFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("CVHVPLIB.dll"), "TSYInitializePrintProcessor")));
  return fill && fill(table, size);
}
