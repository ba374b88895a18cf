// The simulated scanner's calls: open and close over the device's "SCAN"
// channel, the device commands with their records, and reads of the scan
// image; each call loads scanner.txt, acts, saves it and logs one line.
#include "device/scanner/scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "common/scanlib/raw_scan_file.h"
#include "device/scanner/raw_file_source.h"
#include "device/scanner/reply_damage.h"
#include "device/scanner/scan_image.h"
#include "device/scanner/scanner_state.h"
#include "device/scanner/test_chart.h"

namespace simdevice {

namespace {

// The result of a call that sets a condition; the reason is in the status record's condition.
constexpr DWORD kFailed = 1;
// Open opens the channel under this name and later calls ask the device about the same name to
// notice an unplug.
constexpr char kScanChannel[] = "SCAN";
constexpr char kModelName[] = "K940";
constexpr char kBus[] = "USB";

// Block 1 text fields: offset and width.
constexpr size_t kVendorAt = 8, kVendorWidth = 12;
// The three fields adjoin: 8 + 12 = 20, 20 + 20 = 40, and the last ends at 48.
constexpr size_t kProductAt = 20, kProductWidth = 20;
constexpr size_t kRevisionAt = 40, kRevisionWidth = 8;
// Block 2 feature byte bits.
constexpr uint8_t kFeatureAdapterReady = 0x01;
constexpr uint8_t kFeatureFeederReady = 0x02;

// A file that can't be opened reads as an empty text, which WithState takes as a fresh scanner.
// Binary mode keeps line ends unchanged, so the text can be compared with a newly serialised one.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Low byte first, unlike the entries of a lookup table: 0x2C 0x01 is 300.
uint16_t WordAt(const uint8_t* p, size_t offset) { return static_cast<uint16_t>(p[offset] | p[offset + 1] << 8); }

// Stores the low 16 bits, low byte first; higher bits of the value are dropped.
void PutWord(uint8_t* p, size_t offset, int value) {
  p[offset] = static_cast<uint8_t>(value);
  p[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Copies the first four bytes of a record, which need not be aligned. The pointer must not be
// null. Besides size fields it also reads the reservation number and the unit that some commands
// take as input.
DWORD SizeWord(const void* record) {
  DWORD size = 0;
  std::memcpy(&size, record, sizeof size);
  return size;
}

// A text in a fixed field: zero-padded, not terminated when it fills it.
void PutText(uint8_t* field, size_t width, const std::string& text) {
  // Clearing first gives the padding; a text longer than the field is cut at its width.
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Expects a status that passed StatusUsable and leaves its size field alone. The library area is
// cleared first, then the two words are put at their byte offsets, so this order must stay if
// those offsets lie inside that area.
void FillStatus(ScannerStatus* status, DWORD condition, int feederSheets, DWORD channelError = 0) {
  status->condition = condition;
  std::memset(status->library, 0, sizeof status->library);
  // The flag is the inverse of the count: 1 when no sheet is left.
  DWORD empty = feederSheets > 0 ? 0 : 1;
  std::memcpy(reinterpret_cast<BYTE*>(status) + dll32::kStatusFeederEmptyOffset, &empty, 4);
  std::memcpy(reinterpret_cast<BYTE*>(status) + dll32::kStatusChannelErrorOffset, &channelError, 4);
}

// The entries test this before taking the lock. A call with an unusable status therefore fails
// without loading the state, using up a fault or leaving a log line.
bool StatusUsable(const ScannerStatus* status) { return status && status->size == dll32::kStatusSize; }

// The fields of a window, from the set-window block or the image-size record.
struct WindowFields {
  // Both functions that fill this struct list the values by position, and the members are all int,
  // so a changed order here would compile and mix up the fields.
  int lens, original, pixelCode, channel, bits, xResolution, yResolution, left, top, right, bottom;
};

// Returns 0 or the condition to report. The order of the tests decides which condition wins when
// several fields are wrong: an unknown pixel code is reported before an unsupported lens.
DWORD CheckWindow(const ScannerValues& v, const WindowFields& w, bool knowsOriginal) {
  switch (w.pixelCode) {
    case kPixelLineArt:
    case kPixelDithered:
      if (w.bits != 1) return kConditionBadRecord;
      break;
    case kPixelGrey:
    case kPixelOneChannel:
    case kPixelRgb:
      // Eight bits are accepted on any model; deeper samples need bit (bits - 1) of word12: 10
      // bits need 0x200, 12 bits need 0x800.
      if (w.bits != 8 && !(w.bits == 10 && (v.word12 & 0x200)) && !(w.bits == 12 && (v.word12 & 0x800))) {
        return kConditionBadRecord;
      }
      break;
    default:
      return kConditionBadRecord;
  }
  if (w.xResolution < 1 || w.yResolution < 1 || w.xResolution > v.maxResolution || w.yResolution > v.maxResolution) {
    return kConditionBadRecord;
  }
  // Lens 2 is a known value the scanner doesn't offer, so it gets a condition of its own; other
  // values make the record itself bad.
  if (w.lens == 2) return kConditionNotSupported;
  if (w.lens != 1) return kConditionBadRecord;
  int width = v.bedWidth, height = v.bedHeight;
  // The image-size record doesn't say where the original lies, so the window may reach the larger
  // of bed and feeder in each direction. The set-window command is stricter, as it knows the
  // original.
  if (!knowsOriginal) {
    width = std::max(v.bedWidth, v.feederWidth);
    height = std::max(v.bedHeight, v.feederHeight);
  } else if (w.original == int(dll32::kUnitFeeder)) {
    width = v.feederWidth, height = v.feederHeight;
  } else if (w.original > int(dll32::kUnitNegative)) {
    return kConditionBadRecord;
  }
  // Right and bottom are the last units inside the window, so they must stay below the width and
  // height: a bed 10200 wide allows right up to 10199. Left equal to right is valid and means one
  // unit.
  if (w.left > w.right || w.top > w.bottom || w.right >= width || w.bottom >= height) return kConditionBadRecord;
  return 0;
}

WindowFields FieldsOfBlock(const uint8_t* block) {
  namespace win = dll32::window;
  // The values follow the member order of WindowFields. The four edges are consecutive words from
  // kLeft on: left, top, right, bottom.
  return {block[win::kLens],        block[win::kOriginal],          block[win::kPixelCode],
          block[win::kChannel],     block[win::kBits],              WordAt(block, win::kXResolution),
          WordAt(block, win::kYResolution), WordAt(block, win::kLeft), WordAt(block, win::kLeft + 2),
          WordAt(block, win::kLeft + 4),    WordAt(block, win::kLeft + 6)};
}

// This record has neither original nor channel, so both become 0. CheckWindow must then be called
// with knowsOriginal false, or the 0 would be taken as a real choice of original.
WindowFields FieldsOfDeviceWindow(const DeviceWindow& w) {
  return {w.lens, 0, w.pixelCode, 0, w.bitsPerSample, w.xResolution, w.yResolution, w.left, w.top, w.right, w.bottom};
}

// Rebuilds the image description for each read from the stored block and table. The window must
// not be empty, which kCmdStartScan ensures before it sets scanning. The raw pointer stays null
// here; Read sets it when a raw file is in use.
ScanImage ImageOf(const ScannerValues& v, const std::vector<uint8_t>& window, const std::vector<uint8_t>& lut,
                  int page) {
  namespace win = dll32::window;
  ScanImage image;
  WindowFields f = FieldsOfBlock(window.data());
  image.pixelCode = f.pixelCode;
  image.bits = f.bits;
  image.channel = f.channel;
  image.xResolution = f.xResolution;
  image.yResolution = f.yResolution;
  image.left = f.left, image.top = f.top, image.right = f.right, image.bottom = f.bottom;
  // The cast makes the threshold signed: the word 0xFFFF becomes -1, not 65535.
  image.threshold = static_cast<int16_t>(WordAt(window.data(), win::kThreshold));
  // A pair takes four bytes, highlight before shadow, so green (pair 2) is read from kLevels + 8
  // and kLevels + 10.
  for (int pair = 0; pair < 4; ++pair) {
    image.levels[pair][0] = WordAt(window.data(), win::kLevels + 4 * pair);
    image.levels[pair][1] = WordAt(window.data(), win::kLevels + 4 * pair + 2);
  }
  image.base = v.baseResolution;
  image.page = page;
  // The stored bytes already passed Parse when the window was set, so the result isn't tested.
  // Without a table, image.lut keeps its default of 0 tables.
  if (!lut.empty()) image.lut.Parse(lut.data());
  return image;
}

// Builds the log fields of a window as key=value words. Values must not contain spaces, because
// ReadScanLog splits the line at white space; that is why lists use commas and slashes.
std::string WindowLogFields(const std::vector<uint8_t>& block, const LookupTable& lut) {
  namespace win = dll32::window;
  const uint8_t* b = block.data();
  WindowFields f = FieldsOfBlock(b);
  char text[512];
  std::snprintf(text, sizeof text,
                "lens=%d original=%d pixel=%d channel=%d bits=%d xres=%d yres=%d window=%d,%d,%d,%d "
                "contrast=%d threshold=%d levels=%d/%d,%d/%d,%d/%d,%d/%d quality=%d lamp=%d source=%d",
                f.lens, f.original, f.pixelCode, f.channel, f.bits, f.xResolution, f.yResolution, f.left, f.top,
                f.right, f.bottom, WordAt(b, win::kContrast), static_cast<int16_t>(WordAt(b, win::kThreshold)),
                WordAt(b, win::kLevels), WordAt(b, win::kLevels + 2), WordAt(b, win::kLevels + 4),
                WordAt(b, win::kLevels + 6), WordAt(b, win::kLevels + 8), WordAt(b, win::kLevels + 10),
                WordAt(b, win::kLevels + 12), WordAt(b, win::kLevels + 14), b[win::kQuality], WordAt(b, win::kLamp),
                b[win::kSource]);
  std::string fields = text;
  if (lut.tables == 0) return fields + " lut=none";
  // The checksum covers the block as sent, header included, so a test can tell which table arrived
  // without the entries being logged.
  std::snprintf(text, sizeof text, " lut=%d/%d/%d/%d crc=%08lX", lut.tables, lut.channel, lut.indexBits,
                lut.entryBits, static_cast<unsigned long>(Crc32(lut.bytes.data(), lut.bytes.size())));
  return fields + text;
}

// The directory must have passed InformationDirectoryUsable. Later blocks are cleared from byte 4
// on, which keeps the size word the caller put in front and gives zero to the fields not set here.
void FillInformation(const ScannerValues& v, int feederSheets, ScannerInfoDirectory* directory) {
  uint8_t* id = directory->blocks[0];
  PutText(id + kVendorAt, kVendorWidth, v.vendor);
  PutText(id + kProductAt, kProductWidth, v.product);
  PutText(id + kRevisionAt, kRevisionWidth, v.revision);

  uint8_t* caps = directory->blocks[1];
  std::memset(caps + 4, 0, dll32::kInfoBlockSizes[1] - 4);
  PutWord(caps, 4, v.maxResolution);
  PutWord(caps, 6, 1);
  PutWord(caps, 8, v.word8);
  PutWord(caps, 10, v.baseResolution);
  PutWord(caps, 12, v.word12);
  caps[14] = static_cast<uint8_t>(v.lenses);
  // The feeder bit follows the sheets loaded at this moment, so it goes out once the last sheet is
  // taken; the adapter bit is a fixed value of the model.
  caps[15] = static_cast<uint8_t>((v.adapter ? kFeatureAdapterReady : 0) | (feederSheets > 0 ? kFeatureFeederReady : 0));
  PutWord(caps, 16, v.opticsX);
  PutWord(caps, 18, v.opticsY);
  // Optics and bed size are written twice, the second set 12 bytes after the first: 16 and 28 for
  // the optics, 24 and 36 for the bed.
  PutWord(caps, 24, v.bedWidth);
  PutWord(caps, 26, v.bedHeight);
  PutWord(caps, 28, v.opticsX);
  PutWord(caps, 30, v.opticsY);
  PutWord(caps, 36, v.bedWidth);
  PutWord(caps, 38, v.bedHeight);
  caps[40] = static_cast<uint8_t>(v.colourFlags);
  caps[42] = static_cast<uint8_t>(v.byte42);
  caps[44] = static_cast<uint8_t>(v.byte44);

  // Areas: transparency (first optics, second lens), feeder (first optics,
  // second lens); 12 bytes each from offset 4, the last four words the area.
  uint8_t* areas = directory->blocks[2];
  std::memset(areas + 4, 0, dll32::kInfoBlockSizes[2] - 4);
  // Without an adapter the transparency area stays all zero. With one, the first area starts at 4
  // and its last four words at 8, so width and height land at 12 and 14, after a zero left and
  // top.
  if (v.adapter) {
    PutWord(areas, 4 + 8, v.bedWidth);
    PutWord(areas, 4 + 10, v.bedHeight);
  }
  // The feeder's first area is the third of the 12-byte entries: 4 + 2 * 12 = 28.
  PutWord(areas, 28 + 8, v.feederWidth);
  PutWord(areas, 28 + 10, v.feederHeight);

  uint8_t* fourth = directory->blocks[3];
  std::memset(fourth + 4, 0, dll32::kInfoBlockSizes[3] - 4);
  fourth[4] = 1, fourth[5] = 1;
  PutWord(fourth, 6, 127);
  fourth[9] = 3;
  std::memset(directory->blocks[4] + 4, 0, dll32::kInfoBlockSizes[4] - 4);
  std::memset(directory->tail, 0, sizeof directory->tail);
}

// Checks the directory and its five blocks before anything is written, so a bad block leaves the
// others unchanged. The null test must come before SizeWord, which reads through the pointer.
bool InformationDirectoryUsable(const ScannerInfoDirectory* d) {
  if (!d || d->size != sizeof(ScannerInfoDirectory)) return false;
  for (int i = 0; i < 5; ++i) {
    if (!d->blocks[i] || SizeWord(d->blocks[i]) != dll32::kInfoBlockSizes[i]) return false;
  }
  return true;
}

std::string FolderPath(const std::string& folder, const char* name) { return folder + "\\" + name; }

}  // namespace

// The common reflected CRC-32, computed bit by bit without a table: "123456789" gives CBF43926 and
// empty input gives 0. It serves both the table checksum in the log and the mutex name, so a
// change here alters both.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The term 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// ---------------------------------------------------------------- locking

class Scanner::Lock {
 public:
  // The mutex is named, so the wait also holds back other processes that use the same folder. The
  // destructor releases it on each way out of the scope.
  explicit Lock(HANDLE mutex) : mutex_(mutex) { WaitForSingleObject(mutex_, INFINITE); }
  ~Lock() { ReleaseMutex(mutex_); }

 private:
  HANDLE mutex_;
};

// Runs f on the state freshly loaded from scanner.txt, under the lock, and saves what f changed.
// No state is kept in the object, so several Scanners on one folder see each other's changes. f
// must not call WithState again: the mutex lets the same thread in, but the outer copy would not
// see the inner changes.
template <class F>
auto Scanner::WithState(F&& f) {
  Lock lock(mutex_);
  std::string path = FolderPath(folder_, "scanner.txt");
  std::string before = ReadText(path);
  State state;
  // A missing or empty file leaves the default State.
  if (!before.empty()) state.Parse(before);
  auto result = f(state);
  std::string after = state.Serialise();
  // Calls that change nothing leave the file untouched.
  if (after != before) WriteText(path, after);
  return result;
}

// device_ is built from folder_, so folder_ has to be declared before it in the class. Trailing
// slashes are removed because FolderPath adds its own separator.
Scanner::Scanner(std::string folder) : folder_(std::move(folder)), device_(folder_) {
  while (!folder_.empty() && (folder_.back() == '\\' || folder_.back() == '/')) folder_.pop_back();
  // One mutex a folder: the device folder's full path, lower-cased and hashed.
  char full[MAX_PATH];
  // The call returns 0 on failure and the needed size when the buffer is too small. In both cases
  // the folder text as given serves as the key.
  DWORD n = GetFullPathNameA(folder_.c_str(), sizeof full, full, nullptr);
  std::string key = n > 0 && n < sizeof full ? std::string(full) : folder_;
  uint32_t hash = 0;
  // Windows paths ignore case, so two spellings of one folder must give the same hash. The cast
  // keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  hash = Crc32(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  char name[64];
  std::snprintf(name, sizeof name, "K940SimulatedScanner_%08lx", static_cast<unsigned long>(hash));
  // Opens the existing mutex if another Scanner on this folder has already created it. FALSE
  // leaves it unowned, so that Lock alone takes it.
  mutex_ = CreateMutexA(nullptr, FALSE, name);
}

Scanner::~Scanner() {
  if (mutex_) CloseHandle(mutex_);
}

// ---------------------------------------------------------------- entries

DWORD Scanner::Open(DWORD* handle, DWORD port, ScannerStatus* status) {
  if (!StatusUsable(status)) return kFailed;
  return WithState([&](State& s) -> DWORD {
    DWORD condition = 0, channelError = 0;
    if (!handle) {
      condition = kConditionBadRecord;
    } else if (const ScanFault* fault = s.Strike(kCallOpen, ScanFaultKind::Condition)) {
      // A fault without a value stands for a missing device here; Read and Command pass the value
      // on as it is.
      condition = fault->value ? fault->value : kConditionNoDevice;
    } else if (port != s.values.acceptedPort) {
      condition = kConditionBadPort;
    } else {
      // This has to come before the test for an open handle, or a scanner that was unplugged while
      // open would answer with a sequence condition for good.
      if (s.handle != 0 && !device_.IsOpen(kScanChannel)) s.handle = 0;  // lost with an unplug
      DWORD channel = 0;
      if (s.handle != 0) {
        condition = kConditionSequence;
      } else if ((channelError = device_.OpenChannel(kBus, kScanChannel, kModelName, &channel)) != 0) {
        if (channel) device_.CloseChannel(channel);  // a half-open handle
        condition = kConditionNoDevice;
      } else {
        // A new open starts with no scan running, but a window set earlier remains in the state.
        s.handle = channel;
        s.scanning = false;
        *handle = channel;
      }
    }
    // The reply is completed first and then handed to DamageIfDue, which changes it in place. The
    // log line comes last, so it shows the result as the caller gets it.
    FillStatus(status, condition, s.feederSheets, channelError);
    DWORD result = condition ? kFailed : 0;
    char fields[96];
    std::snprintf(fields, sizeof fields, "port=%lu handle=%lu channel_error=%lu", static_cast<unsigned long>(port),
                  static_cast<unsigned long>(condition ? 0 : s.handle), static_cast<unsigned long>(channelError));
    const std::string damage = DamageIfDue(s, kCallOpen, &result, status, nullptr, nullptr, 0);
    // Result and condition differ only when damage has turned a success into a failure. The caller
    // then has no reason to call Close, and the channel would block the next open.
    if (result != 0 && condition == 0) {  // an open that says it failed holds nothing
      device_.CloseChannel(s.handle);
      s.handle = 0;
    }
    AppendScanLog("open", result, condition, fields + damage);
    return result;
  });
}

DWORD Scanner::Close(DWORD handle, ScannerStatus* status) {
  if (!StatusUsable(status)) return kFailed;
  return WithState([&](State& s) -> DWORD {
    DWORD condition = 0;
    // The test for 0 is needed because s.handle is 0 while nothing is open, so a handle of 0 would
    // otherwise match.
    if (handle == 0 || handle != s.handle) {
      condition = kConditionBadHandle;
    } else {
      device_.CloseChannel(handle);  // gone already after an unplug
      s.handle = 0;
      s.scanning = false;
      // A reservation ends with the handle, so the next session can reserve without a release.
      s.reserved = false;
    }
    FillStatus(status, condition, s.feederSheets);
    DWORD result = condition ? kFailed : 0;
    const std::string damage = DamageIfDue(s, kCallClose, &result, status, nullptr, nullptr, 0);
    AppendScanLog("close", result, condition, "handle=" + std::to_string(handle) + damage);
    return result;
  });
}

// Delivers the next bytes of the running scan from s.position on. The image is not stored: each
// call rebuilds it from the state and renders just the part asked for, so reads of any size join
// up to the same image.
DWORD Scanner::Read(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status) {
  if (!StatusUsable(status)) return kFailed;
  return WithState([&](State& s) -> DWORD {
    DWORD condition = 0, delivered = 0, reported = 0;
    // Set before the checks, so a refused read reports 0 bytes.
    if (got) *got = 0;
    if (!got || (wanted && !buffer)) {
      condition = kConditionBadRecord;
    } else if (handle == 0 || handle != s.handle) {
      condition = kConditionBadHandle;
    } else if (!device_.IsOpen(kScanChannel)) {
      // Forgetting the handle makes further calls with it fail as a bad handle until the scanner
      // is opened again.
      s.handle = 0;
      condition = kConditionNoDevice;
    } else if (const ScanFault* fault = s.Strike(kCallRead, ScanFaultKind::Condition)) {
      condition = fault->value;
    } else if (!s.scanning) {
      condition = kConditionSequence;
    } else if (s.page >= 0) {
      ScanImage image = ImageOf(s.values, s.window, s.lookupTable, s.page);
      // image.raw points to this local, so it must live until Render is done. The file is loaded
      // again in each read.
      RawFileImage raw;
      if (s.rawFile) {
        if (!raw.Load(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(s.rawFile)))) {
          condition = kConditionBadRecord;
        } else {
          image.raw = &raw;
        }
      }
      DWORD total = condition ? 0 : image.TotalBytes();
      // The inner min keeps the unsigned subtraction from wrapping when the position is past the
      // end. With total 900, position 850 and wanted 100 this gives 50; at position 900 it gives
      // 0.
      delivered = std::min(wanted, total - std::min(total, s.position));
      if (const ScanFault* fault = s.Strike(kCallRead, ScanFaultKind::ShortRead)) {
        delivered = std::min(delivered, fault->value);
      }
      image.Render(s.position, delivered, static_cast<uint8_t*>(buffer));
      // The position moves by the bytes really written. An over-report fault raises just the count
      // told to the caller, for example 104 for 100 bytes, so the next read still continues at the
      // right place.
      s.position += delivered;
      reported = delivered;
      if (const ScanFault* fault = s.Strike(kCallRead, ScanFaultKind::OverReport)) reported += fault->value;
      *got = reported;
    }
    FillStatus(status, condition, s.feederSheets);
    DWORD result = condition ? kFailed : 0;
    char fields[96];
    std::snprintf(fields, sizeof fields, "wanted=%lu got=%lu position=%lu", static_cast<unsigned long>(wanted),
                  static_cast<unsigned long>(reported), static_cast<unsigned long>(s.position));
    // Without a count pointer there is no complete reply to damage, so no damage fault is asked
    // for.
    const std::string damage = got ? DamageIfDue(s, kCallRead, &result, status, nullptr, got, wanted) : "";
    AppendScanLog("read", result, condition, fields + damage);
    return result;
  });
}

// Wraps CommandLocked with the steps common to the commands: fill the status, apply damage, log.
// The log line's call name is the decimal command code.
DWORD Scanner::Command(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status) {
  if (!StatusUsable(status)) return kFailed;
  return WithState([&](State& s) -> DWORD {
    std::string fields;
    DWORD condition = CommandLocked(s, handle, code, input, output, status, fields);
    FillStatus(status, condition, s.feederSheets);
    DWORD result = condition ? kFailed : 0;
    fields += DamageIfDue(s, static_cast<int>(code), &result, status, output, nullptr, 0);
    AppendScanLog(std::to_string(code), result, condition, fields);
    return result;
  });
}

// One command on the loaded state; returns the condition (0 success) and
// the log line's fields.
DWORD Scanner::CommandLocked(State& s, DWORD handle, DWORD code, void* input, void* output, ScannerStatus*,
                             std::string& fields) {
  using namespace dll32;
  fields = "handle=" + std::to_string(handle);
  // Identify works without an open handle; the other commands need the current one and a device
  // that is still plugged in.
  if (code != kCmdIdentify) {
    if (handle == 0 || handle != s.handle) return kConditionBadHandle;
    if (!device_.IsOpen(kScanChannel)) {
      s.handle = 0;
      return kConditionNoDevice;
    }
  }
  // Asked after the handle checks, so a call with a stale handle doesn't reach the planned faults.
  // The command itself has not acted yet when this returns.
  if (const ScanFault* fault = s.Strike(static_cast<int>(code), ScanFaultKind::Condition)) return fault->value;
  // These three commands are refused while the device is locked or has a transfer open; the rest
  // go through.
  bool movesHead = code == kCmdTestReady || code == kCmdSetWindow || code == kCmdStartScan;
  if (movesHead && (device_.locked() || device_.transferOpen())) return kConditionBusy;

  switch (code) {
    case kCmdIdentify: {
      if (!output) return kConditionBadRecord;
      auto* identity = static_cast<DeviceIdentity*>(output);
      PutText(reinterpret_cast<uint8_t*>(identity->vendor), sizeof identity->vendor, s.values.identityVendor);
      PutText(reinterpret_cast<uint8_t*>(identity->product), sizeof identity->product, s.values.identityProduct);
      return 0;
    }
    case kCmdReserve: {
      if (!output) return kConditionBadRecord;
      if (s.reserved) return kConditionSequence;
      s.reserved = true;
      // Numbers count upwards, so a release with the number of an earlier reservation is refused.
      s.reservation = s.nextReservation++;
      std::memcpy(output, &s.reservation, 4);
      fields += " reservation=" + std::to_string(s.reservation);
      return 0;
    }
    case kCmdRelease: {
      if (!input) return kConditionBadRecord;
      DWORD reservation = SizeWord(input);
      fields += " reservation=" + std::to_string(reservation);
      if (!s.reserved || reservation != s.reservation) return kConditionSequence;
      s.reserved = false;
      return 0;
    }
    case kCmdTestReady: {
      if (!input) return kConditionBadRecord;
      DWORD unit = SizeWord(input);
      fields += " unit=" + std::to_string(unit);
      if (unit > kUnitNegative) return kConditionBadRecord;
      // The adapter and the negative unit both depend on the adapter. The feeder is ready even
      // without sheets; its state is told by the status record.
      if ((unit == kUnitAdapter || unit == kUnitNegative) && !s.values.adapter) return kConditionNoAdapter;
      return 0;
    }
    case kCmdGetInfo: {
      auto* directory = static_cast<ScannerInfoDirectory*>(output);
      if (!InformationDirectoryUsable(directory)) return kConditionBadRecord;
      FillInformation(s.values, s.feederSheets, directory);
      return 0;
    }
    case kCmdGetImageSize: {
      auto* window = static_cast<const DeviceWindow*>(input);
      auto* size = static_cast<DeviceImageSize*>(output);
      if (!window || !size || window->size != sizeof(DeviceWindow)) return kConditionBadRecord;
      WindowFields f = FieldsOfDeviceWindow(*window);
      char text[160];
      std::snprintf(text, sizeof text, " pixel=%d bits=%d xres=%d yres=%d window=%d,%d,%d,%d lens=%d", f.pixelCode,
                    f.bits, f.xResolution, f.yResolution, f.left, f.top, f.right, f.bottom, f.lens);
      // Added before the check, so the log also shows the values of a refused record.
      fields += text;
      if (DWORD c = CheckWindow(s.values, f, false)) return c;
      // Edges are in device units, so the base resolution is needed to turn them into samples:
      // 0..1199 at 1200 units an inch and 300 dpi is one inch, or 300 pixels.
      int pixels = chart::SampleCount(f.left, f.right, s.values.baseResolution, f.xResolution);
      size->pixelsPerLine = static_cast<DWORD>(pixels);
      size->reserved = 0;
      size->bytesPerLine = LineBytes(f.pixelCode, f.bits, pixels);
      size->lines = static_cast<DWORD>(chart::SampleCount(f.top, f.bottom, s.values.baseResolution, f.yResolution));
      fields += " bytes=" + std::to_string(size->bytesPerLine) + " lines=" + std::to_string(size->lines);
      return 0;
    }
    // Checks the whole request before it stores anything: s is changed in the last three
    // assignments, so a refused window leaves the previous one in force.
    case kCmdSetWindow: {
      auto* directory = static_cast<const ScanWindowDirectory*>(input);
      if (!directory || directory->size != sizeof(ScanWindowDirectory) || !directory->window || !directory->mode ||
          SizeWord(directory->window) != kWindowBlockSize || SizeWord(directory->mode) != kModeBlockSize) {
        return kConditionBadRecord;
      }
      // The copy lets the caller free or reuse its block after the command; later scans work from
      // the state.
      std::vector<uint8_t> block(directory->window, directory->window + kWindowBlockSize);
      LookupTable lut;
      // Parsed ahead of the other checks because the log fields describe the table, also for a
      // window that is refused below.
      if (directory->lookupTable && !lut.Parse(directory->lookupTable)) return kConditionBadRecord;
      fields += " " + WindowLogFields(block, lut);
      if (s.scanning) return kConditionSequence;
      // A scanner whose information says it takes no table refuses one.
      if (directory->lookupTable && !(s.values.byte42 & kTakesLookupTable)) return kConditionNotSupported;
      WindowFields f = FieldsOfBlock(block.data());
      if (DWORD c = CheckWindow(s.values, f, true)) return c;
      // CheckWindow has already refused unknown originals; what is left is whether this model has
      // the adapter the original needs.
      if ((f.original == int(kUnitAdapter) || f.original == int(kUnitNegative)) && !s.values.adapter) {
        return kConditionNoAdapter;
      }
      // Lines from the raw scan file the mode block's record hands over.
      DWORD rawFile = 0;
      if (block[window::kSource] == 1) {
        // The mode block holds a pointer to the record at this offset, not the record itself,
        // hence the pointer to a pointer.
        const auto* record = reinterpret_cast<const TemporaryFileRecord* const*>(
            directory->mode + kModeTemporaryFileRecord);
        if (!*record || (*record)->size != sizeof(TemporaryFileRecord) || !(*record)->file) {
          return kConditionBadRecord;
        }
        // The state is saved as text, so the handle is kept as a number, and Read turns it back
        // into a HANDLE. The file has to stay open until the last read, since each read loads from
        // it.
        rawFile = static_cast<DWORD>(reinterpret_cast<uintptr_t>((*record)->file));
        fields += " raw_file=" + std::to_string(rawFile);
      }
      // Without a raw file or a table these store 0 and an empty vector, which clears what an
      // earlier window had set.
      s.rawFile = rawFile;
      s.window = std::move(block);
      s.lookupTable = std::move(lut.bytes);
      return 0;
    }
    case kCmdStartScan: {
      if (s.window.empty() || s.scanning) return kConditionSequence;
      s.page = 0;
      // A sheet is used up when the scan starts, not when it ends. With one sheet loaded, the
      // reply to this command already reports an empty feeder while that sheet is being read.
      // Pages count from 1 over the sheets taken; 0 is the glass.
      if (s.window[window::kOriginal] == kUnitFeeder) {
        if (s.feederSheets > 0) {
          --s.feederSheets;
          s.page = ++s.sheetsTaken;
        } else {
          // Starting on an empty feeder is no error; the caller learns of it from the status and
          // from reads that bring 0 bytes.
          s.page = -1;
        }
      }
      s.scanning = true;
      s.position = 0;
      fields += " page=" + std::to_string(s.page);
      return 0;
    }
    case kCmdEndScan: {
      // The input byte is optional and just logged, with -1 for none. Ending is accepted without a
      // running scan too. The window stays, so another scan can start without setting it again.
      int end = input ? *static_cast<const uint8_t*>(input) : -1;
      fields += " end=" + std::to_string(end) + " read=" + std::to_string(s.position);
      s.scanning = false;
      return 0;
    }
    default:
      return kConditionUnknownCommand;
  }
}

std::string Scanner::DamageIfDue(State& s, int call, DWORD* result, ScannerStatus* status, void* output, DWORD* count,
                                 DWORD wanted) {
  // A null fault is the normal case and adds nothing to the log line.
  const ScanFault* fault = s.Strike(call, ScanFaultKind::DamagedReply);
  if (!fault) return "";
  ReplyView view;
  view.call = call;
  view.result = result;
  view.status = status;
  view.output = static_cast<BYTE*>(output);
  // Codes below kCallOpen are device commands, and those have an output record of known size. For
  // open, close and read the size is 0, and the output pointer is dropped below so that it can't
  // be used without a size.
  view.outputSize = output && call < kCallOpen ? OutputRecordSize(static_cast<DWORD>(call)) : 0;
  view.count = count;
  view.wanted = wanted;
  if (view.outputSize == 0) view.output = nullptr;
  // The counter is part of the state and moves on with each damaged reply, so repeated faults of
  // value 10 pass 10, 11, 12 and so on, and a given sequence of calls can be repeated.
  return " damage=" + DamageReply(fault->value + s.repliesDamaged++, view);
}

// ---------------------------------------------------------------- tests

void Scanner::Reset() {
  WithState([&](State& s) {
    // The channel must be closed before the state is replaced, as the new state no longer knows
    // its handle.
    if (s.handle) device_.CloseChannel(s.handle);
    s = State();
    return 0;
  });
  // Runs after WithState has released the lock; ClearScanLog takes it itself.
  ClearScanLog();
}

ScannerValues Scanner::Values() {
  return WithState([&](State& s) { return s.values; });
}

void Scanner::SetValues(const ScannerValues& values) {
  // WithState keeps the result of the function in a variable, so functions with nothing to return
  // give back 0.
  WithState([&](State& s) {
    s.values = values;
    return 0;
  });
}

void Scanner::LoadFeeder(int sheets) {
  // Sets the number of sheets and doesn't add to it. The count of sheets taken goes on, so page
  // numbers continue after a refill.
  WithState([&](State& s) {
    s.feederSheets = sheets;
    return 0;
  });
}

int Scanner::FeederSheets() {
  return WithState([&](State& s) { return s.feederSheets; });
}

void Scanner::AddFault(const ScanFault& fault) {
  WithState([&](State& s) {
    s.faults.push_back(fault);
    return 0;
  });
}

void Scanner::ClearFaults() {
  WithState([&](State& s) {
    s.faults.clear();
    return 0;
  });
}

bool Scanner::IsOpen() {
  // Tells what the state holds, without asking the device: after an unplug it stays true until a
  // call notices the loss and clears the handle.
  return WithState([&](State& s) { return s.handle != 0; });
}

bool Scanner::Reserved() {
  return WithState([&](State& s) { return s.reserved; });
}

// Called from inside WithState, so the lock is held and lines of different processes don't mix.
// The line is the call name followed by key=value words, the form ReadScanLog takes apart.
void Scanner::AppendScanLog(const std::string& call, DWORD result, DWORD condition, const std::string& fields) {
  std::ofstream out(FolderPath(folder_, "scan.log"), std::ios::binary | std::ios::app);
  out << call << " result=" << result << " condition=" << condition << " " << fields << "\n";
}

std::vector<ScanLogEntry> Scanner::ReadScanLog() {
  std::string text;
  {
    // The lock covers just the reading of the file; the text is then parsed without holding up
    // other callers.
    Lock lock(mutex_);
    text = ReadText(FolderPath(folder_, "scan.log"));
  }
  std::vector<ScanLogEntry> entries;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ScanLogEntry e;
    e.line = line;
    std::istringstream words(line);
    words >> e.call;
    std::string word;
    while (words >> word) {
      // The word is split at its first equals sign, and words without one are skipped. If a key
      // comes twice, the later value stays.
      size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      e.fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    e.result = std::strtoul(e.Field("result").c_str(), nullptr, 10);
    e.condition = std::strtoul(e.Field("condition").c_str(), nullptr, 10);
    entries.push_back(std::move(e));
  }
  return entries;
}

void Scanner::ClearScanLog() {
  // Taken so that the file isn't deleted while another call is appending to it.
  Lock lock(mutex_);
  DeleteFileA(FolderPath(folder_, "scan.log").c_str());
}

// Keeps one Scanner for each folder text until the process ends. The map holds pointers, so a
// returned reference stays valid when more folders are added. The guard protects the map between
// threads; the files are protected by the named mutex.
Scanner& ScannerFromEnvironment() {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<Scanner>> scanners;
  std::string folder = Device::FolderFromEnvironment();
  std::lock_guard<std::mutex> lock(guard);
  auto& scanner = scanners[folder];
  if (!scanner) scanner = std::make_unique<Scanner>(folder);
  return *scanner;
}

}  // namespace simdevice
