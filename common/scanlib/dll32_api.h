// The scanner library DLL32.DLL, as the data source binds it by name from the
// Windows folder. The data source calls it; the stand-in in outside/scanlib/
// implements it over the simulated scanner. Both sides include this header.
//
// Calling convention: every entry is __stdcall and exported under its plain
// name. ND_Open, ND_Close, ND_Read and ND_Command return 0 for success and
// nonzero for failure, with the status block's condition word telling why;
// NaloNetCommand returns nonzero for success.
//
// Records travel by address. Every record that the caller hands in begins
// with its own 32-bit size, which the caller writes; the directories of the
// information and window commands hold the addresses of their blocks.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#define DLL32_CALL WINAPI

inline constexpr char kScannerLibraryFile[] = "DLL32.DLL";

#pragma pack(push, 1)

// Filled by every call; the caller sets `size` to 24 before the first one.
struct ScannerStatus {
  DWORD size;
  DWORD condition;      // of the last call: see the kCondition values
  BYTE library[16];     // the library's own: see kStatus* below
};
static_assert(sizeof(ScannerStatus) == 24);

// Input of NDCMD_GET_IMAGE_SIZE.
struct DeviceWindow {
  DWORD size;           // 24
  BYTE zero;
  BYTE pixelCode;       // 0 line art, 1 dithered, 2 grey, 5 one colour a pass, 6 RGB
  BYTE bitsPerSample;   // 1, 8, 10 or 12
  BYTE zero2;
  WORD xResolution;     // dpi
  WORD yResolution;
  WORD left, top, right, bottom;  // device units, inclusive
  BYTE lens;            // 1 or 2
  BYTE unused[3];
};
static_assert(sizeof(DeviceWindow) == 24);
static_assert(offsetof(DeviceWindow, xResolution) == 8 && offsetof(DeviceWindow, left) == 12);
static_assert(offsetof(DeviceWindow, lens) == 20);

// Output of NDCMD_GET_IMAGE_SIZE.
struct DeviceImageSize {
  DWORD pixelsPerLine;  // the library's own
  DWORD reserved;
  DWORD bytesPerLine;   // one line as the device delivers it (one pass)
  DWORD lines;
};
static_assert(sizeof(DeviceImageSize) == 16);

// Output of NDCMD_IDENTIFY: two zero-terminated texts.
struct DeviceIdentity {
  char vendor[64];
  char product[64];
};
static_assert(sizeof(DeviceIdentity) == 128);

#pragma pack(pop)

// Output of NDCMD_GET_INFO: the directory of five blocks.
struct ScannerInfoDirectory {
  DWORD size;           // 32
  BYTE* blocks[5];      // identification, capabilities, areas, fourth, fifth
  BYTE tail[8];
};
static_assert(sizeof(ScannerInfoDirectory) == 32);

// Input of NDCMD_SET_WINDOW.
struct ScanWindowDirectory {
  DWORD size;           // 32
  DWORD value;          // the data source sends 1000
  BYTE* lookupTable;    // null without a table
  BYTE* window;         // the 79-byte window block
  BYTE* mode;           // the 36-byte mode block
  BYTE tail[12];
};
static_assert(sizeof(ScanWindowDirectory) == 32);

namespace dll32 {

inline constexpr DWORD kStatusSize = sizeof(ScannerStatus);

// Command codes of ND_Command.
inline constexpr DWORD kCmdReserve = 1;
inline constexpr DWORD kCmdTestReady = 3;
inline constexpr DWORD kCmdGetInfo = 4;
inline constexpr DWORD kCmdGetImageSize = 5;
inline constexpr DWORD kCmdSetWindow = 33;
inline constexpr DWORD kCmdStartScan = 49;
inline constexpr DWORD kCmdEndScan = 50;
inline constexpr DWORD kCmdRelease = 65;
inline constexpr DWORD kCmdIdentify = 84;
// The entries' own codes in the network record forms.
inline constexpr DWORD kNetOpen = 80;
inline constexpr DWORD kNetClose = 81;
inline constexpr DWORD kNetRead = 83;

// Units of NDCMD_TEST_READY and original codes of the window block.
inline constexpr DWORD kUnitFlatbed = 0;
inline constexpr DWORD kUnitFeeder = 1;
inline constexpr DWORD kUnitAdapter = 2;
inline constexpr DWORD kUnitNegative = 3;

// Conditions (status word at offset 4).
inline constexpr DWORD kConditionBusy = 50;
inline constexpr DWORD kConditionPaperJam = 0x3D00;
inline constexpr DWORD kConditionSilent = 0x3E00;   // a condition no message shows
inline constexpr DWORD kConditionCoverOpen = 0x3F00;

// The library's part of the status block: a 32-bit word at offset 20 is 1
// while the document feeder is empty; the word at offset 8 holds the error
// of a failed channel open.
inline constexpr size_t kStatusChannelErrorOffset = 8;
inline constexpr size_t kStatusFeederEmptyOffset = 20;

// Block sizes of the information directory.
inline constexpr DWORD kInfoBlockSizes[5] = {48, 72, 52, 16, 64};
inline constexpr DWORD kWindowBlockSize = 79;
inline constexpr DWORD kModeBlockSize = 36;
inline constexpr DWORD kLookupHeaderSize = 8;

// Fields of the 79-byte window block (little-endian, words unaligned where
// the offset is odd) that the library reads.
namespace window {
inline constexpr size_t kLens = 5;          // byte
inline constexpr size_t kOriginal = 6;      // byte, a unit code above
inline constexpr size_t kPixelCode = 7;     // byte
inline constexpr size_t kChannel = 8;       // byte: 0x80 red, 0x40 green, 0x20 blue, else 0
inline constexpr size_t kBits = 9;          // byte
inline constexpr size_t kXResolution = 10;  // word
inline constexpr size_t kYResolution = 12;  // word
inline constexpr size_t kLeft = 14;         // words 14, 16, 18, 20: left, top, right, bottom
inline constexpr size_t kContrast = 26;     // word
inline constexpr size_t kThreshold = 28;    // word, signed: the brightness level
inline constexpr size_t kLevels = 30;       // four pairs of words (highlight, shadow): master, red, green, blue
inline constexpr size_t kQuality = 47;      // byte
inline constexpr size_t kLampLow = 49;      // word
inline constexpr size_t kLamp = 51;         // word
inline constexpr size_t kSource = 53;       // byte: 0 normal, 1 temporary file, 2 frame-by-frame batch
inline constexpr size_t kNextFrame = 55;    // word
}  // namespace window

// Actions of NaloNetCommand.
inline constexpr DWORD kNetConnect = 0;     // text: the product name
inline constexpr DWORD kNetDisconnect = 1;  // text: null
inline constexpr DWORD kNetExchange = 2;    // text: a NetExchange

}  // namespace dll32

// The exchange of one network record (NaloNetCommand action 2): the record
// holds the request form of `code` and receives its reply form, at most
// `replyLength` bytes. For a read (code 83) `readBuffer` is the caller's
// buffer, whose first 8 bytes carry the handle and the wanted byte count and
// which receives the data.
struct NetExchange {
  DWORD size;           // 24
  DWORD code;
  BYTE* record;
  DWORD requestLength;
  DWORD replyLength;
  BYTE* readBuffer;
};
static_assert(sizeof(NetExchange) == 24);

typedef DWORD(DLL32_CALL* ND_OpenProc)(DWORD* handle, DWORD port, ScannerStatus* status);
typedef DWORD(DLL32_CALL* ND_CloseProc)(DWORD handle, ScannerStatus* status);
typedef DWORD(DLL32_CALL* ND_ReadProc)(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status);
typedef DWORD(DLL32_CALL* ND_CommandProc)(DWORD handle, DWORD code, void* input, void* output,
                                          ScannerStatus* status);
typedef DWORD(DLL32_CALL* NaloNetCommandProc)(DWORD action, void* text);
