// Questions to the spooler about jobs and ports (see job_functions.h). A
// job's record is as large as its document name and device mode make it:
// it is asked for by size and fetched again when it grew meanwhile.
#include "printproc/job_functions.h"

#include <winspool.h>

#include <new>

#include "common/spooler_calls.h"

namespace {

// The most jobs one EnumJobsA call is asked for, counted from the first in the queue.
constexpr DWORD kAllJobs = 65536;

// A level-2 list of the printer's jobs; false when there is none.
bool ListJobs(HANDLE printer, std::vector<BYTE>* list, DWORD* count) {
  // An exception, such as a failed allocation for the list, becomes an ordinary false, so the BOOL
  // functions that call this need no handling of their own.
  try {
    return spooler_calls::FetchList(
        [printer](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
          return EnumJobsA(printer, 0, kAllJobs, 2, buffer, size, needed, returned);
        },
        list, count);
  } catch (...) {
    return false;
  }
}

// The text pointers in these records point into the list's own bytes and are valid only while it
// lives unchanged.
const JOB_INFO_2A* Jobs(const std::vector<BYTE>& list) { return reinterpret_cast<const JOB_INFO_2A*>(list.data()); }

}  // namespace

JobRead ReadJobRecord(HANDLE printer, DWORD jobId, std::vector<BYTE>* record) {
  // Remembers whether any GetJobA call named a size. That separates a job the spooler knows but
  // could not deliver (kFailed) from one it gave no size for (kNoSize), and only the latter sends
  // QueryJobStatus to the job list. An exception ends in the same choice.
  bool sized = false;
  try {
    DWORD unused = 0;
    if (spooler_calls::FetchList(
            [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD*) {
              const BOOL read = GetJobA(printer, jobId, 2, buffer, size, needed);
              sized = sized || *needed != 0;
              return read;
            },
            record, &unused))
      return JobRead::kRead;
  } catch (...) {
  }
  return sized ? JobRead::kFailed : JobRead::kNoSize;
}

BOOL ReadJobStatus(HANDLE printer, DWORD jobId, DWORD* status) {
  // On failure the caller's status is left untouched.
  std::vector<BYTE> record;
  if (ReadJobRecord(printer, jobId, &record) != JobRead::kRead) return FALSE;
  *status = reinterpret_cast<const JOB_INFO_2A*>(record.data())->Status;
  return TRUE;
}

BOOL QueryJobStatus(HANDLE printer, DWORD jobId, DWORD* status) {
  std::vector<BYTE> record;
  switch (ReadJobRecord(printer, jobId, &record)) {
    case JobRead::kRead:
      *status = reinterpret_cast<const JOB_INFO_2A*>(record.data())->Status;
      return TRUE;
    case JobRead::kFailed:
      return FALSE;
    // Without a size the job is looked up by its number in the printer's whole list instead; the
    // same buffer is reused for it.
    case JobRead::kNoSize:
      break;
  }
  DWORD count = 0;
  if (!ListJobs(printer, &record, &count)) return FALSE;
  for (DWORD i = 0; i < count; ++i)
    if (Jobs(record)[i].JobId == jobId) {
      *status = Jobs(record)[i].Status;
      return TRUE;
    }
  return FALSE;
}

// A job counts as remote only when its machine name is known and differs from this computer's
// name. Whatever cannot be read along the way gives FALSE, the same answer as for a local job.
BOOL IsRemoteJob(HANDLE printer, DWORD jobId) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return FALSE;
  char computer[MAX_COMPUTERNAME_LENGTH + 2] = "";
  // One byte less than the buffer is offered, so the zero-filled last byte ends the name even if
  // the stored value lacks its terminator.
  DWORD size = sizeof(computer) - 1, type = 0;
  const LONG rc = RegQueryValueExA(key, "ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(computer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || !computer[0]) return FALSE;
  std::vector<BYTE> record;
  if (ReadJobRecord(printer, jobId, &record) != JobRead::kRead) return FALSE;
  const char* machine = reinterpret_cast<const JOB_INFO_2A*>(record.data())->pMachineName;
  if (!machine) return FALSE;  // no machine name: a local job
  while (*machine == '\\') ++machine;
  // Leading backslashes were skipped above, so "\\PC1" is compared as "PC1"; a name of nothing but
  // backslashes counts as local.
  return *machine && lstrcmpiA(machine, computer) != 0;
}

// Gives the first job in the list that is still spooling and belongs to the current user, compared
// without case; 0 means none was found or something could not be read.
DWORD GetNetworkJobId(HANDLE printer) {
  char user[257] = "";
  DWORD size = sizeof(user);
  if (!GetUserNameA(user, &size)) return 0;
  std::vector<BYTE> list;
  DWORD count = 0;
  if (!ListJobs(printer, &list, &count)) return 0;
  for (DWORD i = 0; i < count; ++i) {
    const JOB_INFO_2A& job = Jobs(list)[i];
    if ((job.Status & JOB_STATUS_SPOOLING) && job.pUserName && lstrcmpiA(job.pUserName, user) == 0) return job.JobId;
  }
  return 0;
}

BOOL IsPortName(const char* name) {
  if (!name || !*name) return FALSE;
  DWORD needed = 0, count = 0;
  // This first call has no buffer and only asks for the size; a size of 0 means there is nothing
  // to search.
  EnumPortsA(nullptr, 2, nullptr, 0, &needed, &count);
  if (!needed) return FALSE;
  BYTE* buffer = new (std::nothrow) BYTE[needed];
  if (!buffer) return FALSE;
  BOOL found = FALSE;
  // If the port list grew since the size was asked, this call fails and the answer is FALSE; there
  // is no second try.
  if (EnumPortsA(nullptr, 2, buffer, needed, &needed, &count)) {
    const auto* ports = reinterpret_cast<PORT_INFO_2A*>(buffer);
    for (DWORD i = 0; i < count && !found; ++i)
      found = ports[i].pPortName && lstrcmpiA(ports[i].pPortName, name) == 0;
  }
  delete[] buffer;
  return found;
}
