// A banding DC's printer data through a job of the spooler's own to the port.
#include "platform/driver9x/port_job.h"

#include <winspool.h>

#include <utility>

namespace driver9x {

// Opens the printer and starts one RAW spooler job on the first write, sends each buffer through
// it under a lock, and ends job and handle in the destructor.
PortJob::PortJob(std::string printer, std::string document)
    : m_printer(std::move(printer)), m_document(std::move(document)) {}

PortJob::~PortJob() {
  if (m_started) EndDocPrinter(m_handle);
  if (m_handle) ClosePrinter(m_handle);
}

bool PortJob::Write(const void* data, DWORD size, DWORD* written) {
  std::lock_guard<std::mutex> hold(m_lock);
  *written = 0;
  // A failed open leaves the handle null, so the next write tries again.
  if (!m_handle) {
    if (!OpenPrinterA(const_cast<char*>(m_printer.c_str()), &m_handle, nullptr)) m_handle = nullptr;
    DOC_INFO_1A doc = {const_cast<char*>(m_document.c_str()), nullptr, const_cast<char*>("RAW")};
    m_started = m_handle && StartDocPrinterA(m_handle, 1, reinterpret_cast<BYTE*>(&doc)) != 0;
  }
  return m_started && WritePrinter(m_handle, const_cast<void*>(data), size, written);
}

}  // namespace driver9x
