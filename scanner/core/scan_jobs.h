// The Scan command's job loop.
#pragma once

#include <windows.h>

// The main window's private message that takes up the next job of a batch.
inline constexpr UINT UIM_NEXT_JOB = 1051;

// start TRUE: the Scan command (all jobs waiting, the first one taken);
// FALSE: the continuation, the next job (nothing once the loop has ended).
// Each call handles one job: a job with its own file is scanned and saved
// (then the loop continues as after a transfer), any other is announced to
// the application.
void RunScanJobs(BOOL start);
// Whether the loop has a job left.
BOOL ScanJobsPending();
// After the application ended the transfer of the loop's job: the next job
// through UIM_NEXT_JOB to the main window, or, with none left, the loop's
// end: the raw and batch files closed and deleted, the job current at the
// Scan command current again, the batch order freed, jobs not handled
// marked aborted (5), the window enabled and refreshed. Nothing while no
// loop runs (an application's own scan without the window).
void ContinueScanJobs();
// The loop's end as above, at once, when a loop runs (the source is
// disabled or closed in the middle of a batch).
void EndScanJobs();
// The pending transfers given up, as MSG_RESET does (states 6 and 7 only):
// the device scan ended, the transfer ended, state 5, the loop's end.
void ResetPendingTransfers();
