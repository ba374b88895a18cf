// Scans written to a raw temporary file first (common/scanlib/
// raw_scan_file.h): one job ("nalotmp.xxx") when its lines need a second
// pass over the data, or the union of a batch's frames ("nalobtch.xxx")
// that the device scans as one area. A three-pass colour scan is stored as
// red, green, blue triplets once it is complete.
#pragma once

#include <windows.h>

#include "common/scanlib/raw_scan_file.h"

struct ScanJob;

// Scans `job` into the file at `path` (acquisition mode 4 or 3 is the
// caller's). 1 when the whole image was written; otherwise 0, the file
// deleted and a box shown where the user must hear of it.
int ScanToTempFile(const char* path, ScanJob* job);
// The union of all the batch's frames into the batch file; the current job
// is the same after. 1 when it was written.
int ScanBatchToFile(const char* path);
