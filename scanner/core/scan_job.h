// Scan jobs: one frame on the scanner glass with every setting that applies
// to it. Jobs live in zero-filled movable global memory, locked for their
// whole life, in a singly linked list with one current job; coordinates are
// in 1/1200 inch. Also the order in which a multi-frame batch is scanned,
// a job's resolution in dpi, the union job and the preview job.
#pragma once

#include <windows.h>

#include <cstddef>

// The job's curves: knot counts, then x[4][25], then y[4][25].
struct CurveKnots {
  BYTE count[4];  // master, red, green, blue
  BYTE x[4][25];
  BYTE y[4][25];
};
static_assert(sizeof(CurveKnots) == 204);

// Master, red, green, blue.
struct Quad {
  LONG v[4];
};

// The job's settings block: copied as one unit when a job is derived from
// another, and read whole as ATTR_JOB_SETTINGS.
struct JobSettings {
  Quad UH;             // highlight 0-255
  Quad US;             // shadow
  Quad UG;             // gamma x 100
  LONG UCustomRes[9];  // UCdpi1-3, UClpi1-3, UCdp21-23
  LONG UCustom2[9];    // further custom values (descreen mapping)
  LONG UCnt;
  LONG UBrt;
  LONG UBls[12];       // colour balance {M,R,G,B}{H,M,L}
  LONG UAdj[12];       // colour adjust
  CurveKnots curves;
  LONG USat;
  LONG UHue;
  LONG UScaleId;       // 2241-2249; 2245 = 100 %
  LONG UWidthUnitId;
  LONG UHeightUnitId;
  LONG ULock;
  LONG scaleWidthLeads;
  float UXScale;
  float UYScale;
  LONG UScMd;          // scan mode 2081-2098
  LONG UOrg;           // original 2101...
  LONG URes[3];        // resolution choice for each resolution unit
  LONG resUnit;        // 2206 dpi, 2207 lpi, 2208 third unit
  LONG URotFlip;
  LONG spare;
  LONG UDsc;
  LONG documentType;
  LONG UFlt;
  LONG UUSMAmt, UUSMRad, UUSMThd;
  LONG UMatch;
  LONG UAAdj;
  LONG UInv;
  LONG UMBit;
  LONG UCalLamp;
  LONG UScanLamp;
  LONG UAutoLamp;
  LONG UWheel[8];      // {M,R,G,B}Pt{X,Y}
  LONG ULenId;         // 0 automatic, 1 second lens, 2 first lens
  Quad URangeMax;
  Quad URangeMin;
  WORD spareWord;
};
static_assert(offsetof(JobSettings, curves) == 224);
static_assert(offsetof(JobSettings, URangeMin) == 600);
static_assert(sizeof(JobSettings) == 620);

struct ScanJob {
  HGLOBAL memory;      // the block that holds the record
  LONG position;       // 0-based place in the list
  LONG number;         // unique job number
  char fileName[32];   // JJNm: 8.3 name with extension
  char folder[260];    // JJPh: ends with a backslash
  LONG status;         // 0 waiting, 1 in process, 2 done, 3 error, 4 and 5 aborted
  LONG toFile;         // JToF
  RECT frame;          // JFrmL, JFrmT, JFrmR, JFrmB
  JobSettings settings;
  LONG fileFormat;     // JFmt: 0 BMP, 1 TIF, 2 PCX, 3 PSD, 4 TGA, 5 JPG
  LONG jpegOption;     // JJPGOpt
  ScanJob* next;
};

inline constexpr LONG kScale100 = 2245;
inline constexpr LONG kScaleCustom = 2249;
inline constexpr LONG kResUnitDpi = 2206;
inline constexpr LONG kResCustomDpi1 = 2146;
inline constexpr LONG kModeRgb = 2081;
inline constexpr LONG kModeGray = 2083;
inline constexpr LONG kModeLineart = 2084;
inline constexpr LONG kOriginalReflective = 2101;
inline constexpr LONG kOriginalFeeder = 2104;
inline constexpr LONG kDescreenNone = 2211;

ScanJob* AllocJob();
void FreeJob(ScanJob* job);
void SetFrameDefaults(ScanJob* job);
// Tone defaults of a new job (highlights of the mode's channels, master gamma).
void ApplyToneDefaults(ScanJob* job);
ScanJob* NewJob(BOOL fresh);
int DeleteCurrentJob();
void FreeJobs(BOOL all);
ScanJob* SelectJobAtPoint(LONG x, LONG y);
int GetJobNumberAt(LONG* number, LONG position);
int FindJob(ScanJob** job, LONG number);
// Gives the job a file name no file in its folder and no other job has.
// Returns 1, or 0 when every counter is taken (the name is then unchanged).
int MakeUniqueJobName(ScanJob* job);
void SetJobFileExtension(char* name, LONG format);
int IsJobFileTaken(LONG jobNumber, const char* folder, const char* name);
char* GetDefaultJobFolder(char* buffer);
ScanJob* JobListHead();
ScanJob* CurrentJob();

void BuildBatchOrder();
void FreeBatchOrder();
ScanJob* NextInBatchOrder(ScanJob* job);
// The first job of the batch order; null without one.
ScanJob* FirstInBatchOrder();
// Set by the acquisition code: whether the batch runs frame by frame.
void SetFrameByFrameBatch(BOOL on);
BOOL LensChangesAfter(ScanJob* job);

LONG GetJobResolution(ScanJob* job);
ScanJob* MergeFrames();
ScanJob* NewFrameFromSettings();
