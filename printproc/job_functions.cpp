// Questions to the spooler about jobs and ports (see job_functions.h).
#include "printproc/job_functions.h"

#include <winspool.h>

#include <new>

namespace {

constexpr DWORD kAllJobs = 65536;

// A level-2 list of the printer's jobs; empty when there is none.
struct JobList {
  BYTE* bytes = nullptr;
  DWORD count = 0;
  ~JobList() { delete[] bytes; }
  JOB_INFO_2A* Jobs() const { return reinterpret_cast<JOB_INFO_2A*>(bytes); }
};

bool ListJobs(HANDLE printer, JobList* list) {
  DWORD needed = 0, count = 0;
  EnumJobsA(printer, 0, kAllJobs, 2, nullptr, 0, &needed, &count);
  if (!needed) return false;
  list->bytes = new (std::nothrow) BYTE[needed];
  if (!list->bytes) return false;
  if (!EnumJobsA(printer, 0, kAllJobs, 2, list->bytes, needed, &needed, &count)) return false;
  list->count = count;
  return true;
}

}  // namespace

BOOL QueryJobStatus(HANDLE printer, DWORD jobId, DWORD* status) {
  BYTE buffer[4096];
  DWORD needed = 0;
  if (GetJobA(printer, jobId, 2, buffer, sizeof(buffer), &needed)) {
    *status = reinterpret_cast<JOB_INFO_2A*>(buffer)->Status;
    return TRUE;
  }
  if (needed) return FALSE;
  JobList list;
  if (!ListJobs(printer, &list)) return FALSE;
  for (DWORD i = 0; i < list.count; ++i)
    if (list.Jobs()[i].JobId == jobId) {
      *status = list.Jobs()[i].Status;
      return TRUE;
    }
  return FALSE;
}

BOOL IsRemoteJob(HANDLE printer, DWORD jobId) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return FALSE;
  char computer[MAX_COMPUTERNAME_LENGTH + 2] = "";
  DWORD size = sizeof(computer) - 1, type = 0;
  const LONG rc = RegQueryValueExA(key, "ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(computer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || !computer[0]) return FALSE;
  DWORD needed = 0;
  GetJobA(printer, jobId, 2, nullptr, 0, &needed);
  if (!needed) return FALSE;
  BYTE* buffer = new (std::nothrow) BYTE[needed];
  if (!buffer) return FALSE;
  BOOL remote = FALSE;
  if (GetJobA(printer, jobId, 2, buffer, needed, &needed)) {
    const char* machine = reinterpret_cast<JOB_INFO_2A*>(buffer)->pMachineName;
    if (machine) {
      while (*machine == '\\') ++machine;
      remote = *machine && lstrcmpiA(machine, computer) != 0;  // no machine name: a local job
    }
  }
  delete[] buffer;
  return remote;
}

DWORD GetNetworkJobId(HANDLE printer) {
  char user[257] = "";
  DWORD size = sizeof(user);
  if (!GetUserNameA(user, &size)) return 0;
  JobList list;
  if (!ListJobs(printer, &list)) return 0;
  for (DWORD i = 0; i < list.count; ++i) {
    const JOB_INFO_2A& job = list.Jobs()[i];
    if ((job.Status & JOB_STATUS_SPOOLING) && job.pUserName && lstrcmpiA(job.pUserName, user) == 0) return job.JobId;
  }
  return 0;
}

BOOL IsPortName(const char* name) {
  if (!name || !*name) return FALSE;
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 2, nullptr, 0, &needed, &count);
  if (!needed) return FALSE;
  BYTE* buffer = new (std::nothrow) BYTE[needed];
  if (!buffer) return FALSE;
  BOOL found = FALSE;
  if (EnumPortsA(nullptr, 2, buffer, needed, &needed, &count)) {
    const auto* ports = reinterpret_cast<PORT_INFO_2A*>(buffer);
    for (DWORD i = 0; i < count && !found; ++i)
      found = ports[i].pPortName && lstrcmpiA(ports[i].pPortName, name) == 0;
  }
  delete[] buffer;
  return found;
}
