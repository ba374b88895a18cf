// The 9x demonstration's sample document, as the Windows 9x driver spools
// it (its own spool-file format): a title in an embedded TrueType font with
// text and lines; shapes with hatched and pattern brushes, a pie, a chord
// and a dashed rectangle; a photograph-like picture and an RLE8 picture; a
// landscape chart. Four A4 pages, laid out two a sheet with borders, the
// job's name as the header, "Page n of m" as the footer and a watermark at
// 45 degrees.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace printroad9x {

// dpi: 50 to 600. The pages' drawing scales with it. printer: the name the
// device mode carries, as the 9x driver names its printer there (the
// imaging interface finds the printer's cartridges and reports the job's
// ink usage by it).
std::vector<BYTE> SampleSpoolFile(int dpi, const std::string& printer);

inline constexpr int kSamplePages = 4;

}  // namespace printroad9x
