/*
 * Answers a capability query in two stages. ModelAnswer first settles the indexes that the model
 * defaults and device name decide alone; for the rest a device mode is built from the defaults,
 * the printer and the caller, and the answer comes from it or from the model's tables. A table
 * query returns its entry count and fills the caller's buffer only when one is given, so a caller
 * can ask for the count with a null buffer first. The buffer's size is never passed in, so the
 * caller must provide room for the whole count.
 */
#include "driverui/capabilities.h"

#include <cstring>

#include "common/devmode.h"
#include "common/seh_guard.h"
#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"

namespace driverui {

namespace {

constexpr DWORD kNotAnswered = static_cast<DWORD>(-1);
// The DC_NUP case returns the length of this list as a literal 5, so the two must change together.
constexpr DWORD kPagesPerSheet[] = {1, 2, 4, 6, 9};

// Fills the caller's buffer; a fault in it stops the filling quietly.
template <class Fill>
void FillGuarded(void* output, Fill fill) {
  // A null buffer asks for the count alone. After a fault the entries already written stay, and
  // the full count is still returned.
  if (output) SehGuard(fill);
}

// Answers that need no device mode: true with *answer set.
bool ModelAnswer(const ModelData& model, const wchar_t* device, WORD index, DWORD* answer) {
  const ModelDefaults& d = model.defaults();
  switch (index) {
    case DC_DUPLEX: {
      // A name such as \\server\queue reports no duplex even on a duplex model; a null name counts
      // as local.
      bool remote = device && device[0] == L'\\' && device[1] == L'\\';
      *answer = d.wDuplexCapable && !remote ? 1 : 0;
      return true;
    }
    case DC_ORIENTATION: *answer = d.wLandscapeAngle; return true;
    case DC_COPIES: *answer = d.wMaxCopies; return true;
    case DC_COLLATE:
    case DC_PRINTRATEUNIT:
    case DC_COLORDEVICE: *answer = 1; return true;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: *answer = 2; return true;
    // These return true with -1 as the answer, so the query ends here; returning false would send
    // it on to the device mode stage.
    case DC_FILEDEPENDENCIES:
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
    case DC_MANUFACTURER:
    case DC_MODEL:
    case DC_PERSONALITY:
    case DC_PRINTERMEM: *answer = kNotAnswered; return true;
    default: return false;
  }
}

}  // namespace

DWORD DeviceCapabilitiesOf(const ModelData& model, HANDLE printer, const wchar_t* device, WORD index, void* output,
                           DEVMODEW* devMode) {
  DWORD answer = 0;
  if (ModelAnswer(model, device, index, &answer)) return answer;

  // The order sets the precedence: model defaults, then the printer's settings, then the caller's.
  // Only DC_FIELDS to DC_DRIVER read the merged result.
  EXTDEVMODEW dm;
  InitExtDevmodeW(model, &dm);
  ReadPrinterExtDevmodeW(model, &dm, printer);
  if (devMode) {
    // The caller's own record never asks for back-end banding here.
    ClearCallerBackEndBanding(devMode);
    // The clearing above edits the caller's record in place and must come before this merge.
    MergeIntoExtDevmodeW(model, &dm, devMode);
  }
  const PublicDevModeW& w = dm.dmPublic;
  const ModelDefaults& d = model.defaults();
  // Held until return, so the count and the filled entries come from the same list.
  LibraryLock lock;  // the paper list may be rebuilt meanwhile
  const auto& papers = model.papers();
  const auto& resolutions = model.resolutions();
  const auto& bins = model.bins();
  const auto& media = model.media();
  switch (index) {
    case DC_FIELDS: return w.dmFields;
    case DC_SIZE: return w.dmSize;
    case DC_EXTRA: return w.dmDriverExtra;
    case DC_VERSION: return w.dmSpecVersion;
    case DC_DRIVER: return w.dmDriverVersion;
    case DC_MINEXTENT: return MAKELONG(d.wMinPaperWidth, d.wMinPaperLength);
    case DC_MAXEXTENT: return MAKELONG(d.wMaxPaperWidth, d.wMaxPaperLength);
    case DC_TRUETYPE:
    case DC_STAPLE: return 0;
    case DC_PAPERS:
      FillGuarded(output, [&] {
        for (size_t i = 0; i < papers.size(); ++i) static_cast<WORD*>(output)[i] = papers[i].code;
      });
      return static_cast<DWORD>(papers.size());
    case DC_PAPERSIZE:
      FillGuarded(output, [&] {
        // Sizes are kept in thousandths of a millimetre and reported in tenths: 215900 becomes
        // 2159.
        for (size_t i = 0; i < papers.size(); ++i)
          static_cast<POINT*>(output)[i] = {papers[i].width / 100, papers[i].length / 100};
      });
      return static_cast<DWORD>(papers.size());
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
      FillGuarded(output, [&] {
        // Each name takes a fixed slot of 64 wide characters, 128 bytes.
        for (size_t i = 0; i < papers.size(); ++i)
          memcpy(static_cast<wchar_t*>(output) + i * 64, papers[i].name, 64 * sizeof(wchar_t));
      });
      return static_cast<DWORD>(papers.size());
    case DC_BINS:
      FillGuarded(output, [&] {
        for (size_t i = 0; i < bins.size(); ++i) static_cast<WORD*>(output)[i] = bins[i].code;
      });
      return static_cast<DWORD>(bins.size());
    case DC_BINNAMES:
      FillGuarded(output, [&] {
        for (size_t i = 0; i < bins.size(); ++i)
          memcpy(static_cast<wchar_t*>(output) + i * 24, bins[i].name, 24 * sizeof(wchar_t));
      });
      return static_cast<DWORD>(bins.size());
    case DC_ENUMRESOLUTIONS:
      FillGuarded(output, [&] {
        auto* out = static_cast<LONG*>(output);
        // The default resolution goes first and is skipped in the loop: with default 2 of three
        // entries the order is 2, 0, 1. A negative index means no default, and then nothing is
        // skipped.
        int first = model.defaultResolution();
        if (first >= 0) {
          *out++ = resolutions[first].reportedX;
          *out++ = resolutions[first].reportedY;
        }
        for (size_t i = 0; i < resolutions.size(); ++i) {
          if (static_cast<int>(i) == first) continue;
          *out++ = resolutions[i].reportedX;
          *out++ = resolutions[i].reportedY;
        }
      });
      return static_cast<DWORD>(resolutions.size());
    case DC_NUP:
      FillGuarded(output, [&] { memcpy(output, kPagesPerSheet, sizeof kPagesPerSheet); });
      return 5;
    // These slots are 64 bytes of narrow characters, unlike the wide paper and bin names.
    case DC_RESOLUTION_NAMES:
      FillGuarded(output, [&] {
        memset(output, 0, 64);
        for (size_t i = 0; i < resolutions.size(); ++i)
          memcpy(static_cast<char*>(output) + i * 64, resolutions[i].name, 64);
      });
      return static_cast<DWORD>(resolutions.size());
    case DC_RESOLUTION_MASKS:
      FillGuarded(output, [&] {
        for (size_t i = 0; i < resolutions.size(); ++i) static_cast<DWORD*>(output)[i] = resolutions[i].halftoneMask;
      });
      return static_cast<DWORD>(resolutions.size());
    case DC_MEDIA_CODES:
      FillGuarded(output, [&] {
        for (size_t i = 0; i < media.size(); ++i) static_cast<DWORD*>(output)[i] = media[i].code;
      });
      return static_cast<DWORD>(media.size());
    case DC_MEDIA_NAMES:
      FillGuarded(output, [&] {
        for (size_t i = 0; i < media.size(); ++i) memcpy(static_cast<char*>(output) + i * 64, media[i].name, 64);
      });
      return static_cast<DWORD>(media.size());
    default: return kNotAnswered;
  }
}

}  // namespace driverui
