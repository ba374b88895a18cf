// The working record: model defaults, the printer's own device mode, a
// caller's device mode merged field by field, and validation.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <utility>
#include <vector>

#include "common/seh_guard.h"
#include "driverui/devmode_ops.h"
#include "platform/engine/ddi/ddi.h"

namespace driverui {

namespace {

// A fresh record names its paper by code, so it doesn't announce explicit dimensions, although
// TakePaper still fills them in.
constexpr DWORD kFieldsNotDefaulted = DM_PAPERLENGTH | DM_PAPERWIDTH;
// Programs whose resolutions are stored as print-quality values.
constexpr const char* kQualityOnlyPrograms[] = {"CORELDRW.EXE", "PHOTOPNT.EXE"};

bool Landscape(const EXTDEVMODEW& dm) { return dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE; }

// Codes 1 to 3 are the standard Windows media types; 257 to 260 lie above DMMEDIA_USER (256),
// which is itself refused.
bool IsMediaCode(DWORD code) { return (code >= 1 && code <= 3) || (code >= 257 && code <= 260); }

// The path is upper-cased because strstr is case sensitive and the table is in capitals. If the
// path can't be obtained the buffer stays empty and nothing matches.
bool RunningQualityOnlyProgram() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  CharUpperA(path);
  for (const char* name : kQualityOnlyPrograms)
    if (strstr(path, name)) return true;
  return false;
}

// Sets name, code and size together so that they can't disagree. An entry of 210000 by 297000
// gives 2100 by 2970, or 2970 by 2100 with swapSize.
void TakePaper(EXTDEVMODEW* dm, const PaperEntry& p, bool swapSize = false) {
  PublicDevModeW& w = dm->dmPublic;
  memset(w.dmFormName, 0, sizeof w.dmFormName);
  lstrcpynW(w.dmFormName, p.name, 32);
  w.dmPaperSize = p.code;
  short width = static_cast<short>(p.width / 100), length = static_cast<short>(p.length / 100);
  w.dmPaperWidth = swapSize ? length : width;
  w.dmPaperLength = swapSize ? width : length;
}

// The merge's reading of a caller's record: a field counts only when its
// dmFields bit is set and it lies inside the caller's own dmSize (an older,
// shorter DEVMODE stops before the newer fields).
class CallerRecord {
 public:
  // Keeps only a pointer to the caller's memory, so reads through this object can fault and belong
  // inside SehGuard.
  explicit CallerRecord(const DEVMODEW* dm) : dm_(dm), private_(IsPrivateRecord(dm)) {}
  const PublicDevModeW& p() const { return *reinterpret_cast<const PublicDevModeW*>(dm_); }
  const EXTDEVMODEW& ext() const { return *reinterpret_cast<const EXTDEVMODEW*>(dm_); }
  bool isPrivate() const { return private_; }
  template <class T>
  bool Has(DWORD bit, const T& field) const {
    // The offset comes from the field's address, so the argument must be a reference into the
    // caller's record, not a copy. For example, dmOrientation occupies bytes 76 and 77, so it
    // counts only from a dmSize of 78.
    size_t end = reinterpret_cast<const BYTE*>(&field) - reinterpret_cast<const BYTE*>(dm_) + sizeof(T);
    // dmFields itself lies inside the record only when dmSize reaches it.
    return end <= p().dmSize && (p().dmFields & bit);
  }

 private:
  const DEVMODEW* dm_;
  bool private_;
};

// Lives outside the guarded call, so both flags survive a fault halfway through the merge.
struct MergeState {
  const ModelData* model;
  EXTDEVMODEW* dm;
  const DEVMODEW* caller;
  // Set when a public field takes a new value; the graphics block and the quality word must then
  // be rebuilt.
  bool changed = false;
  // Kept apart from changed because a taken colour block calls for a new quality word but no
  // graphics update.
  bool colourTaken = false;
};

// Writes straight into the working record, so fields merged before a fault remain. Orientation
// goes first because the resolution check and the form-name fallback read the merged value.
void MergeFields(MergeState* s) {
  const ModelData& model = *s->model;
  EXTDEVMODEW* dm = s->dm;
  PublicDevModeW& w = dm->dmPublic;
  CallerRecord c(s->caller);
  const PublicDevModeW& p = c.p();

  if (c.isPrivate() && (c.ext().dmGraphicsBlock.dgFlags & kGraphicsBackEndBanding)) ApplyBackEndBanding(dm);
  bool network = p.dmDeviceName[0] == L'\\' && p.dmDeviceName[1] == L'\\';
  if (p.dmSize > w.dmSize && p.dmSize <= dm->dmPrivateOffset && p.dmSpecVersion > w.dmSpecVersion)
    w.dmSpecVersion = p.dmSpecVersion;

  if (c.Has(DM_ORIENTATION, p.dmOrientation) &&
      (p.dmOrientation == DMORIENT_PORTRAIT || p.dmOrientation == DMORIENT_LANDSCAPE) &&
      p.dmOrientation != w.dmOrientation) {
    w.dmOrientation = p.dmOrientation;
    s->changed = true;
    // Turning the page exchanges the axes, so 600 by 300 becomes 300 by 600. A negative DMRES
    // level has no axes and stays put.
    if (w.dmPrintQuality > 0) std::swap(w.dmPrintQuality, w.dmYResolution);
  }

  if (c.Has(DM_DUPLEX, p.dmDuplex)) {
    // For a network device name the caller's duplex value is ignored and the working record goes
    // to simplex.
    if (network) {
      if (w.dmDuplex != DMDUP_SIMPLEX) w.dmDuplex = DMDUP_SIMPLEX, s->changed = true;
    } else if (p.dmDuplex >= DMDUP_SIMPLEX && p.dmDuplex <= DMDUP_HORIZONTAL && p.dmDuplex != w.dmDuplex) {
      w.dmDuplex = p.dmDuplex;
      s->changed = true;
    }
  }

  if (c.Has(DM_PRINTQUALITY, p.dmPrintQuality)) {
    bool landscape = Landscape(*dm);
    // A y of 0 means that no vertical resolution is known; a DMRES value without DM_YRESOLUTION
    // stays in that form.
    int x = p.dmPrintQuality, y = 0;
    if (c.Has(DM_YRESOLUTION, p.dmYResolution)) {
      const ResolutionEntry* e = x >= -4 && x <= -1 ? model.ResolutionByDmres(x) : nullptr;
      if (e) {
        x = e->reportedX;
        y = e->reportedY;
      } else {
        y = p.dmYResolution;
      }
    } else if (x > 0) {
      // With only a horizontal dpi, the vertical one comes from the first level, draft to high,
      // whose reportedX matches. If none does, y stays 0.
      for (int dmres : {DMRES_DRAFT, DMRES_LOW, DMRES_MEDIUM, DMRES_HIGH}) {
        const ResolutionEntry* e = model.ResolutionByDmres(dmres);
        if (e && e->reportedX == x) {
          y = e->reportedY;
          break;
        }
      }
    }
    // A pair that fails is tried for the other orientation and swapped if it fits there, so a
    // caller who gave the axes the other way round keeps the resolution. Otherwise the model's
    // default, if it has one, replaces it.
    if (!CheckResolution(model, x, y, landscape)) {
      if (CheckResolution(model, x, y, !landscape)) {
        std::swap(x, y);
      } else if (model.defaultResolution() >= 0) {
        const ResolutionEntry& d = model.resolutions()[model.defaultResolution()];
        x = d.reportedX;
        y = d.reportedY;
      }
    }
    // For these programs the pair collapses into the single value from ResolveQuality, and the
    // zero y marks it as having no second axis.
    if (RunningQualityOnlyProgram()) {
      x = ResolveQuality(model, x, y, landscape);
      y = 0;
    }
    // Equal resolutions count as no change, yet a private record may still carry a different
    // dmQuality for the same dpi, so that is taken over.
    if (x == w.dmPrintQuality && y == w.dmYResolution) {
      if (c.isPrivate()) dm->dmQuality = c.ext().dmQuality;
    } else {
      w.dmPrintQuality = static_cast<short>(x);
      w.dmYResolution = static_cast<short>(y);
      // A negative x already is a DMRES level; a dpi pair has to be mapped to a quality first.
      dm->dmQuality = static_cast<short>(x < 0 ? x : ResolveQuality(model, x, y, landscape));
      s->changed = true;
    }
  }

  // Copies below 1 are no copy count: the working value stays.
  if (c.Has(DM_COPIES, p.dmCopies) && p.dmCopies > 0) w.dmCopies = p.dmCopies;
  // A collation other than on or off is none: the working value stays.
  if (c.Has(DM_COLLATE, p.dmCollate) && (p.dmCollate == DMCOLLATE_FALSE || p.dmCollate == DMCOLLATE_TRUE))
    w.dmCollate = p.dmCollate;

  if (c.Has(DM_COLOR, p.dmColor) && (p.dmColor == DMCOLOR_MONOCHROME || p.dmColor == DMCOLOR_COLOR) &&
      p.dmColor != w.dmColor) {
    w.dmColor = p.dmColor;
    // ValidateExtDevmodeW refuses a colour record whose depth isn't 24, so the depth moves
    // together with the colour mode.
    w.dmBitsPerPel = p.dmColor == DMCOLOR_COLOR ? 24 : 8;
    s->changed = true;
  }

  if (c.Has(DM_DEFAULTSOURCE, p.dmDefaultSource) && p.dmDefaultSource != w.dmDefaultSource) {
    short source = p.dmDefaultSource;
    // A bin the model lacks is replaced by the default bin, or by the working one if there is no
    // default. The second comparison then avoids flagging a change when the replacement is already
    // set.
    if (!model.HasBin(source)) {
      const BinEntry* bin = model.DefaultBin();
      source = bin ? bin->code : w.dmDefaultSource;
    }
    if (source != w.dmDefaultSource) {
      w.dmDefaultSource = source;
      s->changed = true;
    }
  }

  if (c.Has(DM_MEDIATYPE, p.dmMediaType) && p.dmMediaType != w.dmMediaType && IsMediaCode(p.dmMediaType)) {
    w.dmMediaType = p.dmMediaType;
    s->changed = true;
  }

  // The paper code takes precedence: the form name is consulted only when the code doesn't count.
  if (c.Has(DM_PAPERSIZE, p.dmPaperSize)) {
    if (const PaperEntry* e = model.PaperByCode(p.dmPaperSize)) {
      // The size is compared too, so a record with the right code but other dimensions is brought
      // back to the model's figures.
      if (e->code != w.dmPaperSize || e->width / 100 != w.dmPaperWidth || e->length / 100 != w.dmPaperLength) {
        TakePaper(dm, *e);
        s->changed = true;
      }
    } else if (const PaperEntry* d = model.DefaultPaper(); d && d->code != w.dmPaperSize) {
      TakePaper(dm, *d);
      s->changed = true;
    }
  } else if (c.Has(DM_FORMNAME, p.dmFormName)) {
    // A name may fill all 32 characters without a terminator; the extra element leaves room for
    // one.
    wchar_t form[33], own[33];
    lstrcpynW(form, p.dmFormName, 33);
    lstrcpynW(own, w.dmFormName, 33);
    if (lstrcmpiW(form, own)) {
      if (const PaperEntry* e = model.PaperByName(form)) {
        TakePaper(dm, *e);
        s->changed = true;
      } else if (const PaperEntry* d = model.DefaultPaper(); d && d->code != w.dmPaperSize) {
        // The fallback for an unknown form name is the one use of TakePaper that exchanges width
        // and length for landscape.
        TakePaper(dm, *d, Landscape(*dm));
        s->changed = true;
      }
    }
  }

  if (c.isPrivate()) {
    // Validation takes a writable pointer, so it runs on a local copy and leaves the caller's
    // record alone.
    DevLayoutBlock layout = c.ext().dmLayoutBlock;
    if (ValidateLayoutBlock(&layout.dlLayout)) {
      dm->dmLayoutBlock = c.ext().dmLayoutBlock;
      if (network) ApplyNetworkLayoutRule(&dm->dmLayoutBlock.dlLayout, &w.dmDuplex);
    }
    // Taken only when in range; its quality word still describes the caller's paper and source,
    // which is why colourTaken asks for an update afterwards.
    if (ColorBlockInRange(c.ext().dmColorBlock)) {
      dm->dmColorBlock = c.ext().dmColorBlock;
      s->colourTaken = true;
    }
  }
}

}  // namespace

void SetExtDevmodeWSizes(EXTDEVMODEW* dm) {
  PublicDevModeW& w = dm->dmPublic;
  // The low byte of GetVersion is the major version, and the top bit is set on Windows 95, 98 and
  // Me. Only NT 4 passes both tests and gets its own public size and specification version.
  if (LOBYTE(LOWORD(GetVersion())) == 4 && !(GetVersion() & 0x80000000u)) {
    w.dmSize = kExtDevModeWPublicSizeNT4;
    w.dmSpecVersion = 0x400;
    w.dmDriverExtra = kExtDevModeWDriverExtraNT4;
  } else {
    w.dmSize = kExtDevModeWPublicSize;
    w.dmSpecVersion = 0x401;
    w.dmDriverExtra = kExtDevModeWDriverExtra;
  }
  w.dmDriverVersion = 0x400;
}

void InitExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm) {
  InitLayoutBlock(model, &dm->dmLayoutBlock);
  InitGraphicsBlock(&dm->dmGraphicsBlock);
  InitColorBlock(&dm->dmColorBlock);
  // Clears only the bytes ahead of the private offset. All assignments to public fields must
  // follow, or they would be wiped.
  memset(dm, 0, kExtDevModeWPrivateOffset);
  const ModelDefaults& d = model.defaults();
  PublicDevModeW& w = dm->dmPublic;
  w.dmFields = d.dwDefaultFields & ~kFieldsNotDefaulted;
  SetExtDevmodeWSizes(dm);
  w.dmOrientation = DMORIENT_PORTRAIT;
  w.dmCopies = 1;
  w.dmColor = static_cast<short>(d.wDefaultColor);
  w.dmCollate = static_cast<short>(d.wDefaultCollate);
  w.dmMediaType = d.wDefaultMedia;
  w.dmDuplex = static_cast<short>(d.wDefaultDuplex);
  w.dmScale = static_cast<short>(d.wDefaultScale);
  w.dmDefaultSource = static_cast<short>(d.wDefaultSource);
  w.dmBitsPerPel = w.dmColor == DMCOLOR_COLOR ? 24 : 8;
  memcpy(dm->dmEngineId, d.szEngineId, 2);
  const PaperEntry* paper = model.DefaultPaper();
  if (paper) TakePaper(dm, *paper);
  if (model.defaultResolution() >= 0) {
    const ResolutionEntry& r = model.resolutions()[model.defaultResolution()];
    // dmFields must be set by now, since it decides the form: with DM_YRESOLUTION the record holds
    // a dpi pair, without it a DMRES level and a zero y. dmQuality gets the level either way.
    if (w.dmFields & DM_YRESOLUTION) {
      w.dmPrintQuality = static_cast<short>(r.reportedX);
      w.dmYResolution = static_cast<short>(r.reportedY);
    } else {
      w.dmPrintQuality = r.dmres;
      w.dmYResolution = 0;
    }
    dm->dmQuality = r.dmres;
  }
  dm->dmPrivateOffset = kExtDevModeWPrivateOffset;
  if (paper) InitDefaultPaperFields(*paper, &dm->dmGraphicsBlock);
  // The quality word's classes follow the defaults (its fixed default names
  // letter paper, which an A4 locale's record would then contradict).
  UpdateQualityWord(model, dm);
}

// A null caller leaves the record as it is. dm must already hold a complete record, because the
// merge compares against it and keeps whatever the caller doesn't supply.
void MergeIntoExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm, const DEVMODEW* caller) {
  if (!caller) return;
  MergeState state{&model, dm, caller};
  // A fault in the caller's record ends the merge; what changed before it is
  // still brought up to date.
  SehGuard([&] { MergeFields(&state); });
  if (state.changed) {
    UpdateGraphicsBlock(model, dm);
    UpdateQualityWord(model, dm);
  } else if (state.colourTaken) {
    // A taken colour block brings the caller's quality word: its paper,
    // source and media classes and quality index must say what the record
    // says, or the printer gets another paper or quality than the record.
    UpdateQualityWord(model, dm);
  }
}

bool ReadPrinterExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm, HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and only reports the size required; a size still at zero means
  // the printer can't be queried.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  // pDevMode points into the buffer, so the merge has to finish while the vector is alive. A
  // printer without a device mode leaves the defaults in place.
  MergeIntoExtDevmodeW(model, dm, info->pDevMode);
  // The merge doesn't take over the device name, so it is set here from the printer itself.
  CopyDeviceName(dm, info->pPrinterName);
  return true;
}

// More than a check: it resets a bad duplex and rewrites the paper fields, and such edits remain
// even when a later test returns FALSE. Pass a copy if the record must not change.
BOOL ValidateExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm) {
  PublicDevModeW& w = dm->dmPublic;
  if (static_cast<DWORD>(w.dmSize) + w.dmDriverExtra != kExtDevModeWSize) return FALSE;
  if (w.dmCopies < 1 || w.dmCopies > 99) return FALSE;
  if (w.dmOrientation != DMORIENT_PORTRAIT && w.dmOrientation != DMORIENT_LANDSCAPE) return FALSE;
  if (w.dmColor == DMCOLOR_COLOR) {
    if (w.dmBitsPerPel != 24) return FALSE;
  } else if (w.dmColor == DMCOLOR_MONOCHROME) {
    if (w.dmBitsPerPel != 8 && w.dmBitsPerPel != 1) return FALSE;
  } else {
    return FALSE;
  }
  if (w.dmCollate != 0 && w.dmCollate != 1) return FALSE;
  if (w.dmDuplex < DMDUP_SIMPLEX || w.dmDuplex > DMDUP_HORIZONTAL) w.dmDuplex = DMDUP_SIMPLEX;
  // Code 0 stands for a free size, which must lie within the model's limits. Any other code must
  // be known, and its name and dimensions are then refreshed from the model.
  if (w.dmPaperSize == 0) {
    if (w.dmPaperWidth < model.minWidth() || w.dmPaperWidth > model.maxWidth() ||
        w.dmPaperLength < model.minLength() || w.dmPaperLength > model.maxLength())
      return FALSE;
  } else {
    const PaperEntry* e = model.PaperByCode(w.dmPaperSize);
    if (!e) return FALSE;
    TakePaper(dm, *e);
  }
  if (!CheckResolution(model, w.dmPrintQuality, w.dmYResolution, Landscape(*dm))) return FALSE;
  if (!model.HasBin(w.dmDefaultSource)) return FALSE;
  if (!IsMediaCode(w.dmMediaType)) return FALSE;
  return ValidateGraphicsBlock(model, *dm) && ValidateLayoutBlock(&dm->dmLayoutBlock.dlLayout) &&
         ValidateColorBlock(dm);
}

// The flag is set after the memcpy, so a fault partway through gives false; the copy may then be
// half filled and must not be used.
bool ReadPrivateRecord(const DEVMODEW* dm, EXTDEVMODEW* copy) {
  bool whole = false;
  SehGuard([&] {
    if (!IsPrivateRecord(dm)) return;
    memcpy(copy, dm, sizeof *copy);
    whole = true;
  });
  return whole;
}

// Validation edits what it is given, so it works on a local copy and the caller's record isn't
// altered.
bool PassesValidation(const ModelData& model, const DEVMODEW* dm) {
  EXTDEVMODEW copy;
  return ReadPrivateRecord(dm, &copy) && ValidateExtDevmodeW(model, &copy);
}

// Copies the full EXTDEVMODEW, so the caller's buffer must have room for the private part as well
// as the DEVMODEW.
bool WriteCallerRecord(DEVMODEW* dm, const EXTDEVMODEW& record) {
  // The first byte tells: memory that cannot be written refuses it.
  return dm && SehGuard([&] { memcpy(dm, &record, sizeof record); });
}

void ClearCallerBackEndBanding(DEVMODEW* dm) {
  EXTDEVMODEW copy;
  // Testing a copy first means that the caller's memory is written only when the flag is really
  // set.
  if (!ReadPrivateRecord(dm, &copy) || !(copy.dmGraphicsBlock.dgFlags & kGraphicsBackEndBanding)) return;
  auto* record = reinterpret_cast<EXTDEVMODEW*>(dm);
  SehGuard([&] { record->dmGraphicsBlock.dgFlags &= ~kGraphicsBackEndBanding; });
}

// The flag alone isn't enough: the GDIINFO and DEVINFO kept in the graphics block must also stop
// announcing the capabilities removed here.
void ApplyBackEndBanding(EXTDEVMODEW* dm) {
  dm->dmGraphicsBlock.dgFlags |= kGraphicsBackEndBanding;
  auto* g = reinterpret_cast<GDIINFO*>(dm->dmGraphicsBlock.dgGdiInfo);
  g->flTextCaps &= ~TC_VA_ABLE;
  reinterpret_cast<DEVINFO*>(dm->dmGraphicsBlock.dgDevInfo)->flGraphicsCaps = 0;
}

}  // namespace driverui
