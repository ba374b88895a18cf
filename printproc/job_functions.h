// The print processor library's questions to the spooler about a job and a
// printer: a job's status, whether it came from another computer, the id of
// this user's job in a network printer's queue, and whether a name is a port.
#pragma once

#include <windows.h>

// The job's Status (GetJob, else the job's entry in EnumJobs). TRUE when found.
BOOL QueryJobStatus(HANDLE printer, DWORD jobId, DWORD* status);
// TRUE when the job was submitted from another computer than this one.
BOOL IsRemoteJob(HANDLE printer, DWORD jobId);
// The first job of this user still spooling in the printer's queue; 0 when none.
DWORD GetNetworkJobId(HANDLE printer);
// TRUE when a port of that name exists (case-insensitive).
BOOL IsPortName(const char* name);
