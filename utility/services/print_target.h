// Where PC copies are printed: a printer device context made from a device
// mode, asked for its page geometry, given a document of pages with one
// stretched image each. The product draws with GDI; tests put a recording
// target in its place (a printer context of our driver cannot be had under
// Wine).
#pragma once

#include <windows.h>

#include <string>

namespace utility {

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  // False when no context could be made.
  virtual bool Begin(const std::string& printer, const DEVMODEA& mode) = 0;
  virtual int DeviceCaps(int index) = 0;
  virtual bool StartDocument(const std::string& name) = 0;
  virtual bool StartPage() = 0;
  // The part `source` of the packed bitmap stretched onto `target`
  // (SRCCOPY).
  virtual bool DrawImage(const RECT& target, const RECT& source, const BITMAPINFO* info, const void* bits) = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDocument() = 0;
  // Deletes the context.
  virtual void End() = 0;
};

// The target in use: GDI unless a test set another.
PrintTarget& CurrentPrintTarget();
// nullptr goes back to GDI. The caller keeps `target` alive.
void SetPrintTarget(PrintTarget* target);

}  // namespace utility
