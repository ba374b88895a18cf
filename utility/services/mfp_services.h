// MFPServices: the settings utility's one device-services object. It owns
// the channel port that every device command goes through, keeps the
// registry cache and the lists in step with the device, and holds the flags
// that keep exchanges and refreshes from overlapping.
//
// Device operations return Windows error numbers (0 success; 5 an exchange
// already running or the channel not opened, 8 no memory, 1117 a reply that
// is not a device packet, others from the channel library). Everything runs
// on the user-interface thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "utility/services/event_poller.h"
#include "utility/services/fax_forward.h"
#include "utility/services/mfp_port.h"
#include "utility/services/registry_store.h"
#include "utility/services/scan_to_menu.h"
#include "utility/services/settings_block.h"
#include "utility/services/speed_dial.h"

namespace utility {

// Commands of the settings utility; every one but the firmware query goes
// on "STATUS".
inline constexpr BYTE kCommandFirmware = 0x06;  // on "PRINTDATA", in a data block
inline constexpr BYTE kCommandReadEvent = 0xC0;
inline constexpr BYTE kCommandRead = 0xC1;
inline constexpr BYTE kCommandWrite = 0xC2;
inline constexpr BYTE kCommandFaxSend = 0xC4;
inline constexpr BYTE kCommandSpeedDialMode = 0xC5;

inline constexpr char kStatusChannel[] = "STATUS";
inline constexpr char kPrintDataChannel[] = "PRINTDATA";

inline constexpr DWORD kPacketHeaderSize = 7;
inline constexpr DWORD kDataBlockHeaderSize = 8;

inline constexpr DWORD kBusyOrClosed = ERROR_ACCESS_DENIED;  // 5
inline constexpr DWORD kNotADevicePacket = ERROR_IO_DEVICE;  // 1117
inline constexpr DWORD kNoMemory = ERROR_NOT_ENOUGH_MEMORY;  // 8
inline constexpr DWORD kPageNotSaved = ERROR_WRITE_FAULT;    // 29: a scanned page's file could not be written

inline constexpr DWORD kFirmwareReplySize = 18;     // 8 bytes of block header, then the packet
inline constexpr DWORD kFirmwareDigitsOffset = 15;  // three ASCII digits: 102 is version 1.02
inline constexpr UINT kLargestFirmwareVersion = 999;  // 9.99, the largest that three digits say
inline constexpr char kFirmwareInfoFile[] = "fwinfo.ini";
inline constexpr char kUpdaterFile[] = "Tarnel32.exe";
inline constexpr char kServicesInitialized[] = "ServicesInitialized";
inline constexpr UINT kIdsPrinterName = 523;
inline constexpr UINT kIdsFirmwareSection = 537;

// A PC copy as the device asks for it (the contrast already 4 - the
// device's value).
struct COPYREQUEST {
  int Copies = 1;
  int Mode = 0;
  int Contrast = 0;
  BYTE Reverse = 0;
  int Scale = 100;  // percent
};

class MFPServices {
 public:
  MFPServices() = default;
  // Stops the poller and closes the stop event.
  virtual ~MFPServices();
  MFPServices(const MFPServices&) = delete;
  MFPServices& operator=(const MFPServices&) = delete;

  // ---- Device command packets (device_commands.cpp)
  // One exchange: writes the header (and for the firmware query the data
  // block header) in front of the command data at offset 7 of `packet`,
  // sends `length` bytes on `channel` and reads `replyLength` bytes. The
  // firmware query needs room for 15 bytes and closes the channel after.
  DWORD SendPacket(BYTE command, BYTE* packet, DWORD length, BYTE* reply, DWORD replyLength,
                   const char* channel = kStatusChannel);
  // Offsets 0 to 6: A5, length - 3 (big-endian), flags 0x50, E0 82, command.
  static void BuildPacketHeader(BYTE command, BYTE* packet, DWORD length);

  // ---- Settings block and synchronisation (settings_block.cpp)
  DWORD ReadSettingsBlock(BYTE reply[kSettingsReplySize]);
  DWORD WriteSettingsBlock(BYTE packet[kSettingsPacketSize]);
  // Fills the given records from the device, or from the registry cache when
  // the device does not answer (the result then says so).
  DWORD ReadSettings(FAXSETTINGS* fax, COPYSETTINGS* copy, SCANSETTINGS* scan);
  DWORD ReadFaxSettings(FAXSETTINGS& fax) { return ReadSettings(&fax, nullptr, nullptr); }
  DWORD ReadCopySettings(COPYSETTINGS& copy) { return ReadSettings(nullptr, &copy, nullptr); }
  DWORD ReadScanSettings(SCANSETTINGS& scan) { return ReadSettings(nullptr, nullptr, &scan); }
  // Stores the given records and writes them into the device's block; the
  // other bytes go back as the device gave them.
  DWORD WriteSettings(const FAXSETTINGS* fax, const COPYSETTINGS* copy, const SCANSETTINGS* scan, BYTE trailer);
  DWORD WriteFaxSettings(const FAXSETTINGS& fax) { return WriteSettings(&fax, nullptr, nullptr, 0); }
  DWORD WriteCopySettings(const COPYSETTINGS& copy) { return WriteSettings(nullptr, &copy, nullptr, 0); }
  DWORD WriteScanSettings(const SCANSETTINGS& scan) { return WriteSettings(nullptr, nullptr, &scan, 0); }
  // Registry cache; Load is true when the key opened. `syncTimeOnly` reads
  // only SyncTime.
  bool LoadFaxSettings(FAXSETTINGS& fax, bool syncTimeOnly = false);
  bool SaveFaxSettings(const FAXSETTINGS& fax);
  bool LoadCopySettings(COPYSETTINGS& copy);
  bool SaveCopySettings(const COPYSETTINGS& copy);
  bool LoadScanSettings(SCANSETTINGS& scan);
  bool SaveScanSettings(const SCANSETTINGS& scan);
  static void GetDefaultFaxSettings(FAXSETTINGS& fax);
  static void GetDefaultCopySettings(COPYSETTINGS& copy);
  static void GetDefaultScanSettings(SCANSETTINGS& scan);
  void SetRefreshPending(bool pending);
  bool IsRefreshPending();
  // Pushes the registry to the device when changes wait or `force`, else
  // pulls the device's values into the registry.
  void Refresh(bool force);

  // ---- Scan To menu (scan_to_menu.cpp)
  // 0 when the entry was found, 1 when not.
  int ReadScanToEntry(SCANTOENTRY& entry, int number);
  DWORD SendScanToMenu();
  DWORD SendScanToMenuItems(const SCANTOENTRY* entries, int count);
  DWORD SendScanToMenuItem(const SCANTOENTRY& entry, int number);
  DWORD ClearScanToMenuItem(int number);
  bool CreateDefaultScanTo();
  static std::string GetUserFolder();

  // ---- Speed dial (speed_dial.cpp)
  DWORD SendSpeedDial();
  DWORD SendSpeedDialRecords(const SPEEDDIALRECORD* rows, int count);
  DWORD SetSpeedDialMode(BYTE mode);
  static int FindGroup(CRegRecordList& groups, int number);
  static bool IsGroupMember(int entry, const BYTE members[kGroupMemberBytes]);
  static void SetGroupMember(int entry, BYTE members[kGroupMemberBytes], bool on);

  // ---- Fax forwarding record and cover-page logo (fax_forward.cpp)
  DWORD WriteFaxForward(const FAXFORWARD& record);
  DWORD ReadFaxForward(FAXFORWARD& record);
  static void GetDefaultFaxForward(FAXFORWARD& record);
  bool SaveFaxForward(const FAXFORWARD& record);
  bool LoadFaxForward(FAXFORWARD& record);
  std::string GetFormLogo();
  void SetFormLogo(const std::string& path);

  // ---- Device events and the poller (event_poller.cpp)
  // The waiting event's record (command 0xC0); untouched on failure.
  DWORD ReadEvent(MFPEVENT& event);
  // Starts a poller thread; its handle, or null.
  HANDLE StartEventThread();
  static unsigned __stdcall EventThreadProc(void* stopEvent);
  // true: stops the poller (waits up to 20 s) and closes the services
  // port, 0 without a poller. false: starts the poller unless one runs.
  DWORD SuspendEvents(bool suspend);
  HANDLE pollerThread() const { return poller_; }

  // ---- Start-up, firmware and clock (mfp_services.cpp)
  // Once at program start: first-run defaults, the registry pushed to the
  // device, the poller started.
  void Initialize();
  // "STATUS" opens: the poller runs (true); else it is stopped (false).
  bool TestConnection();
  // True when the device's firmware is older than fwinfo.ini's File_Ver
  // (section string 537) in the program's folder; versions as 1.02. A
  // File_Ver outside 1 to 999 names no newest version.
  bool CheckFirmware(bool& communicationFailed, double* deviceVersion, double* newestVersion);
  // Starts the updater from the program's folder; the poller stays stopped.
  void UpdateFirmware();
  static bool RunProgram(const std::string& commandLine, const std::string& folder, int show);
  static std::string GetPrinterName();
  // The file name and extension of `fileName` in the program's own folder.
  static std::string GetProgramPath(const std::string& fileName);
  // 0 unknown, 1 Win32s, 2 Windows 95, 3 98, 4 Me, 5 NT 4.0 or older,
  // 6 Windows 2000, 7 XP.
  static int GetOSKind();
  // Sets the device clock to `when`, or without it to the computer's clock
  // when the registry's SyncTime says so (0 and nothing sent otherwise).
  DWORD SetDeviceClock(const DEVICEDATETIME* when = nullptr);
  static std::string GetSettingsKeyName();

  // ---- TWAIN acquisition (acquire_page.cpp)
  // Scans up to *count pages (at most 42) with the device's data source,
  // without its user interface: *page gets a fixed block of bitmap handles
  // (the first is the page; null when none came), *count the pages taken.
  // 0 on success; 1 when the source manager or the source is missing or
  // the source asked to be closed.
  DWORD AcquirePage(int mode, HGLOBAL* page, int* count, int contrast, bool trim);

  // ---- Scan delivery (scan_delivery.cpp)
  // "<folder>\<Mon>_<dd>_<NNN>.<ext>", NNN the lowest number today's files
  // of any extension leave free.
  static std::string MakeImageFileName(const std::string& folder, int fileType);
  // JPEG at least 8 bits; quality -1: 127 for JPEG, 0 for the others.
  static bool SaveImage(HGLOBAL page, const std::string& path, int format, int quality);
  // Up to *count pages (42 without a count) into the folder of Scan To
  // entry 1, as `fileType` (-1: entry 1's); the files go to *files. A page
  // whose file cannot be written ends the scan with kPageNotSaved and is
  // neither counted nor listed.
  DWORD ScanPages(int fileType, int mode, int contrast, int quality, int* count, std::vector<std::string>* files);
  // Scans and delivers to Scan To entry `entry`. With `files` the images
  // are the caller's and stay; 13 when a text type finds no OCR program.
  DWORD DoScanTo(int entry, int fileType, int mode, int contrast, int quality, int* pageCount,
                 std::vector<std::string>* files);

  // ---- Fax-to-Email (fax_to_email.cpp)
  // Mails `files` to each entry of speed-dial number `number` (an entry
  // below 60, else a group); false when the number resolves to nothing.
  bool DoFaxSend(int number, int kind, BYTE byte8, BYTE byte9, BYTE contrast, const std::vector<std::string>& files);
  static bool ResolveSpeedDialTarget(int number, std::vector<int>& entries);
  static bool ReadSpeedDialEntry(int number, std::string& name, std::string& fax, std::string& email);

  // ---- Printer properties (printer_properties.cpp)
  // The document properties of `printerName` (empty: GetPrinterName) owned
  // by `owner` (null: the main window), asking the driver for its "Control"
  // pages; OK stores the user's default device mode. A second call while
  // the dialog is up brings it forward. Nothing happens without the printer.
  void ShowPrinterProperties(HWND owner, const std::string& printerName);

  // ---- PC copy (pc_copy.cpp)
  // Scans the stack as JPEG into the user folder, prints it on the suite's
  // printer and deletes the files; the scan's result.
  DWORD DoCopy(const COPYREQUEST& request);
  // Prints each image file (the last first with `reverse`) at `scale` (1.0
  // is 100 %) through CurrentPrintTarget(); 0.
  DWORD PrintImages(const std::vector<std::string>& files, int copies, int mode, double scale, bool reverse);

  MFPPort& port() { return port_; }
  bool busy() const { return busy_ != 0; }
  bool refreshing() const { return refreshing_ != 0; }

 protected:
  MFPPort port_;
  BYTE busy_ = 0;        // an exchange is running
  BYTE refreshing_ = 0;  // Refresh is running
  BYTE propertiesShown_ = 0;
  HANDLE stopEvent_ = nullptr;  // "MFPEvents"
  HANDLE poller_ = nullptr;
};

}  // namespace utility
