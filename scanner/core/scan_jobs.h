// The Scan command's job loop.
#pragma once

#include <windows.h>

// The main window's private message that takes up the next job of a batch.
inline constexpr UINT UIM_NEXT_JOB = 1051;

// start TRUE: the Scan command (all jobs waiting, the first one taken);
// FALSE: the continuation, the next job. Each call handles one job: a job
// with its own file is scanned and saved (then UIM_NEXT_JOB goes to the main
// window when jobs are left), any other is announced to the application.
void RunScanJobs(BOOL start);
// Whether the loop has a job left (the end of a transfer continues it).
BOOL ScanJobsPending();
