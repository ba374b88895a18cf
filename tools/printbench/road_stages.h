// The benchmark's stages on a printer of the road: the whole page from the
// document's start to the end of the job, the spooler calls it made, what
// reached the device, the link it would need, and the back end with the
// null imaging library on the page's captured bands; and raw jobs through
// the language monitor and the USB port alone.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tools/printbench/count_device.h"
#include "tools/printdemo/print_road.h"

struct BenchSettings {
  int runs = 3;
  bool counting = true;
  ReadCountsProc readCounts = nullptr;  // the counting library's, when counting
  std::string bin;                      // the program's folder, with a trailing backslash
  std::string temp;                     // %TEMP%, with a trailing backslash
};

// The page's bands as the graphics driver handed them (captured through the
// recording back end), for the back end's stage.
struct CapturedBands {
  std::vector<BYTE> bytes;
  std::vector<DWORD> sizes;
};

// The road's stages on the opened road's printer, each line with
// "printer=<printer>": road_count (or road_sim), spooler_calls, counts,
// link, backend_imaging. False (the reason on stderr) when one failed.
bool RoadStages(printroad::Road& road, const std::vector<printroad::Page>& page, const CapturedBands& bands,
                const std::string& printer, const BenchSettings& settings);

// Raw data through the printer (counting device only): monitor_port,
// monitor_port_piece and job_fixed.
bool MonitorStages(const std::string& printerName, const BenchSettings& settings);
