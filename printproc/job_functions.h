// The print processor library's questions to the spooler about a job and a
// printer: a job's status, whether it came from another computer, the id of
// this user's job in a network printer's queue, and whether a name is a port.
#pragma once

#include <windows.h>

#include <vector>

enum class JobRead { kRead, kFailed, kNoSize };
// The job's JOB_INFO_2A record, whatever its size (GetJob level 2, asked for
// by size). kNoSize: GetJob could not even report a size.
JobRead ReadJobRecord(HANDLE printer, DWORD jobId, std::vector<BYTE>* record);
// The job's Status from GetJob; FALSE when GetJob fails.
BOOL ReadJobStatus(HANDLE printer, DWORD jobId, DWORD* status);
// The job's Status (GetJob, else, when GetJob cannot report a size, the
// job's entry in EnumJobs). TRUE when found.
BOOL QueryJobStatus(HANDLE printer, DWORD jobId, DWORD* status);
// TRUE when the job was submitted from another computer than this one.
BOOL IsRemoteJob(HANDLE printer, DWORD jobId);
// The first job of this user still spooling in the printer's queue; 0 when none.
DWORD GetNetworkJobId(HANDLE printer);
// TRUE when a port of that name exists (case-insensitive).
BOOL IsPortName(const char* name);
