// The call contract between the print side and the device maker's imaging
// library qzvjicur.dll: the job block IPCJobInfo, the output pair and the
// seven entries. Both the interface (CDIPCInterface) and the imaging library
// stand-in include this header, so the two sides cannot drift apart.
//
// Calling convention: every entry of the imaging library and the output
// callback it calls are __cdecl (IPCAPI). The entries are exported under
// their plain names ("IPCcreate_job", ...), found with GetProcAddress.
#pragma once

#include <windows.h>
#include <cstddef>

#define IPCAPI __cdecl

// Called by the imaging library with printer data, on the thread that called
// the entry: callback(context, data, size). The result is the owner's; the
// library does not act on it.
typedef DWORD(IPCAPI* IPCOutputCallback)(void* context, const BYTE* data, DWORD size);

struct IPCOutput {
  IPCOutputCallback callback;
  void* context;
};

// Counters of IPCJobInfo::dot_counts as the library fills them.
enum : int {
  kDotCyan = 0,
  kDotMagenta = 1,
  kDotYellow = 2,
  kDotBlack = 3,  // photo black with ink set 3
  kDotPhotoMagenta = 4,  // ink set 3 only
  kDotPhotoCyan = 5,  // ink set 3 only
  kDotCounterCount = 6,
};

#pragma pack(push, 4)
struct IPCJobInfo {
  BYTE reserved0[16];  // the imaging library's own; 0 before IPCcreate_printer
  DWORD reserved16;
  DWORD reserved20;
  IPCOutput* output;
  const BYTE* Image_data;
  DWORD Number_of_rows;
  DWORD Number_of_columns;
  DWORD Padded_Row_length;
  DWORD x_position;
  DWORD y_position;
  DWORD print_quality;
  DWORD job_number;
  DWORD paper_size;
  DWORD paper_type;
  DWORD paper_source;
  DWORD ink_set;
  DWORD color_quality;
  DWORD half_tone_algorithm;
  DWORD top_margin;
  DWORD left_margin;
  BYTE reserved92[8];
  DWORD resolution;
  DWORD shingle_intent;
  DWORD dot_counts[kDotCounterCount];
  const BYTE* alignment;  // six bytes
  const char* color_library;  // full path of qzvjclr.dll
};
#pragma pack(pop)

static_assert(sizeof(void*) == 4, "the job block is a 32-bit record");
static_assert(sizeof(IPCJobInfo) == 140);
static_assert(offsetof(IPCJobInfo, reserved16) == 16);
static_assert(offsetof(IPCJobInfo, output) == 24);
static_assert(offsetof(IPCJobInfo, Image_data) == 28);
static_assert(offsetof(IPCJobInfo, Number_of_rows) == 32);
static_assert(offsetof(IPCJobInfo, Number_of_columns) == 36);
static_assert(offsetof(IPCJobInfo, Padded_Row_length) == 40);
static_assert(offsetof(IPCJobInfo, x_position) == 44);
static_assert(offsetof(IPCJobInfo, y_position) == 48);
static_assert(offsetof(IPCJobInfo, print_quality) == 52);
static_assert(offsetof(IPCJobInfo, job_number) == 56);
static_assert(offsetof(IPCJobInfo, paper_size) == 60);
static_assert(offsetof(IPCJobInfo, paper_type) == 64);
static_assert(offsetof(IPCJobInfo, paper_source) == 68);
static_assert(offsetof(IPCJobInfo, ink_set) == 72);
static_assert(offsetof(IPCJobInfo, color_quality) == 76);
static_assert(offsetof(IPCJobInfo, half_tone_algorithm) == 80);
static_assert(offsetof(IPCJobInfo, top_margin) == 84);
static_assert(offsetof(IPCJobInfo, left_margin) == 88);
static_assert(offsetof(IPCJobInfo, reserved92) == 92);
static_assert(offsetof(IPCJobInfo, resolution) == 100);
static_assert(offsetof(IPCJobInfo, shingle_intent) == 104);
static_assert(offsetof(IPCJobInfo, dot_counts) == 108);
static_assert(offsetof(IPCJobInfo, alignment) == 132);
static_assert(offsetof(IPCJobInfo, color_library) == 136);

// The entries, in the order the interface resolves them.
typedef int(IPCAPI* PFN_IPCcreate_job)(int printQuality, IPCJobInfo* info);
typedef int(IPCAPI* PFN_IPCcreate_printer)(int resolution, IPCJobInfo* info);
typedef int(IPCAPI* PFN_IPCdestroy_printer)(IPCJobInfo* info);
typedef int(IPCAPI* PFN_IPCend_job)(IPCJobInfo* info);
typedef BYTE(IPCAPI* PFN_IPCend_page)(IPCJobInfo* info);
typedef BYTE(IPCAPI* PFN_IPCsend_rgb_image)(IPCJobInfo* info);
typedef int(IPCAPI* PFN_IPCstart_page)(IPCJobInfo* info);

inline constexpr char kImagingLibraryName[] = "qzvjicur.dll";
inline constexpr char kColorLibraryName[] = "qzvjclr.dll";
