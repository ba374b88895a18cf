// One device context of the printer driver stand-in: a memory DC holding a
// page-sized top-down DIB section, handing out bands as the 16-bit driver
// does. Portrait pages go in bands of rows, landscape pages in strips of
// columns from left to right. Before a band is handed out its area is
// painted white, so the caller may draw the whole page every band: earlier
// bands were already copied out, later ones are painted again.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/print_processor9x.h"
#include "platform/driver9x/driver_state.h"
#include "platform/driver9x/page_setup.h"
#include "platform/driver9x/port_job.h"

namespace driver9x {

class BandingDc {
 public:
  // Null when no DC or surface could be made.
  static std::unique_ptr<BandingDc> Create(const std::string& printer, const DEVMODEA* devMode,
                                           const Settings& settings);
  ~BandingDc();
  BandingDc(const BandingDc&) = delete;
  BandingDc& operator=(const BandingDc&) = delete;

  HDC dc() const { return m_dc; }
  const std::string& printer() const { return m_printer; }
  const PageSetup& setup() const { return m_setup; }

  // New surface from the device mode, attributes as new, the same handle.
  bool Reset(const DEVMODEA* devMode, const Settings& settings);
  // Answers the capability; false for an index gdi32 should answer.
  bool Caps(int index, int* value) const;
  // The driver's escapes; false for one it does not take.
  bool Escape(int code, int inSize, const void* in, int outSize, void* out, const Settings& settings,
              int* result);
  void StartPage();
  // A document's printer data goes to the port through its own job (escape
  // 15002, handled outside the driver's lock); none outside a document.
  void StartDocument(const std::string& name);
  void EndDocument() { m_portJob.reset(); }
  std::shared_ptr<PortJob> portJob() const { return m_portJob; }
  // Every byte of printer data sent, kept for tests.
  std::vector<BYTE>& output() { return m_output; }

 private:
  BandingDc() = default;
  bool MakeSurface(const DEVMODEA* devMode, const Settings& settings);
  void DropSurface();
  void ResetAttributes();
  int BandCount() const;
  RECT BandRect(int index) const;
  void PaintWhite(const RECT& area);
  bool NextBand(RECT* out);
  bool DescribeBand(print9x::BandInfo* info, const Settings& settings);

  std::string m_printer;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_stockBitmap = nullptr;
  BYTE* m_bits = nullptr;
  int m_stride = 0;
  PageSetup m_setup;
  UINT m_bandUnits = 128;

  int m_nextBand = 0;
  RECT m_lastBand = {};
  int m_lastBandNumber = 0;

  struct BandBuffer {
    std::vector<BYTE> bytes;
    DWORD address16 = 0;
  };
  BandBuffer m_buffers[2];
  int m_nextBuffer = 0;

  std::map<DWORD, std::unique_ptr<std::vector<BYTE>>> m_fixedBuffers;
  std::shared_ptr<PortJob> m_portJob;
  std::vector<BYTE> m_output;
};

}  // namespace driver9x
