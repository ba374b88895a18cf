// The printer data a document of a banding DC sends with escape 15002, on
// its way to the printer's port: a job of the spooler's own (RAW), started
// by the document's first data and ended with the document, as the 16-bit
// driver's output goes through the spooler to the port.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

namespace driver9x {

class PortJob {
 public:
  PortJob(std::string printer, std::string document);
  ~PortJob();  // ends the job when one was started
  PortJob(const PortJob&) = delete;
  PortJob& operator=(const PortJob&) = delete;
  // Writes the bytes to the port; false when no job starts or the write fails.
  bool Write(const void* data, DWORD size, DWORD* written);

 private:
  std::mutex m_lock;
  std::string m_printer, m_document;
  HANDLE m_handle = nullptr;
  bool m_started = false;
};

}  // namespace driver9x
