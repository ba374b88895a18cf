// The separator page a printer's separator file asks for, printed before the
// job on a DC of its own through the same bands as a job page: the
// spooler's text separator, the system's standard metafile or a metafile file
// of the user's choice (what each draws: separator_drawing.h). A file that
// does not hold together prints no separator.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "printproc/job_functions.h"
#include "printproc/print_processor.h"
#include "printproc/separator_drawing.h"

using namespace separators;

namespace {

constexpr WORD kSeparatorSignature = 0x4E53;

std::string SystemFile(const char* name) {
  char folder[MAX_PATH];
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(folder) + "\\" + name;
}

}  // namespace

void CPrintProcessor::PrintSeparatorPage(print9x::DocumentData* data) {
  if (!data) return;
  EXTDEVMODE* const savedDM = m_lpDM;
  const WORD savedOrientation = m_wDCOrientation;
  const HDC savedDC = m_hDC;

  Separator separator;
  const char* name = data->separatorFile;
  if (name && *name) {
    if (lstrcmpiA(name, SpoolerString(kBannerName, kNameChars).c_str()) == 0) {
      separator.kind = kStandardMetafile;
      separator.Load(SystemFile("spbanner.wmf"));
    } else if (lstrcmpiA(name, SpoolerString(kTextName, kNameChars).c_str()) == 0) {
      separator.kind = kTextSeparator;
    } else {
      separator.kind = kMetafileFile;
      separator.Load(name);
    }
  }
  if (!separator.metafile && separator.kind != kTextSeparator) return;

  std::vector<BYTE> jobInfo;
  if (ReadJobRecord(m_hPrinter, data->jobId, &jobInfo) != JobRead::kRead) return;
  const auto* info = reinterpret_cast<const JOB_INFO_2A*>(jobInfo.data());
  const JobText job = {info->pDocument ? info->pDocument : "", info->pUserName ? info->pUserName : "",
                       SubmittedText(info->Submitted)};

  EXTDEVMODE* dm = new (std::nothrow) EXTDEVMODE;
  if (!dm) return;
  memset(dm, 0, sizeof(*dm));
  dm->dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
  bool haveDevmode = false;
  if (savedDM) {
    *dm = *savedDM;
    haveDevmode = true;
  } else {
    // Only a devmode of the driver's own size fits the working copy.
    const LONG size = DocumentPropertiesA(nullptr, m_hPrinter, m_JobStatus.szPrinterName, nullptr, nullptr, 0);
    haveDevmode = size == static_cast<LONG>(sizeof(EXTDEVMODE)) &&
                  DocumentPropertiesA(nullptr, m_hPrinter, m_JobStatus.szPrinterName,
                                      reinterpret_cast<DEVMODEA*>(dm), nullptr, DM_OUT_BUFFER) == IDOK;
  }
  if (haveDevmode) {
    dm->dmSignature = kSeparatorSignature;
    dm->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    if (separator.kind != kMetafileFile && SupportsMono1bpp()) {
      dm->dmPublic.dmColor = 0;
      dm->dmPublic.dmBitsPerPel = 1;
    }
    // On the job's printer, like the job's own DC: the devmode's device name
    // may be the model's rather than the printer's.
    HDC dc = CreateDCA(nullptr, m_JobStatus.szPrinterName, nullptr, reinterpret_cast<DEVMODEA*>(dm));
    if (dc) {
      m_lpDM = dm;
      m_wDCOrientation = DMORIENT_PORTRAIT;
      m_hDC = dc;
      DOCINFOA doc = {sizeof(DOCINFOA), data->document, data->outputFile, nullptr, 0x10000};
      if (PlayStartDoc(&doc)) {
        if (StartPhysicalPage(FALSE)) {
          while (PlayNextBand()) {
            const BOOL drawn = separator.kind == kTextSeparator ? DrawTextSeparator(dc, job)
                                                                : DrawMetafileSeparator(dc, separator, job);
            if (!drawn) break;
          }
          EndPhysicalPage();
        }
        PlayEndDoc();
      } else {
        m_bDocStarted = FALSE;
      }
      DeleteDC(dc);
    }
  }
  delete dm;
  m_lpDM = savedDM;
  m_wDCOrientation = savedOrientation;
  m_hDC = savedDC;
}
