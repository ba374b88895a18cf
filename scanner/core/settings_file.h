// Settings files: bvds32.ini (session values, jobs and preferences), the
// quick-settings slots bvnew01.ini to bvnew05.ini and bvdef32.ini, and the
// user's ".twn" files, all of one INI layout: [Fotivo] names the file,
// [system] holds the session values, [job] and [user] one set of keys a job
// (the key followed by the job's number). A bare file name is a file of the
// Windows directory.
#pragma once

#include <windows.h>

#include <string>

#include "scanner/core/session_settings.h"

struct ScanJob;

inline constexpr char kMainSettingsFile[] = "bvds32.ini";
inline constexpr char kDefaultSlotFile[] = "bvdef32.ini";
inline constexpr UINT kSettingVersion = 300;
inline constexpr int kMaxJobsInFile = 100;

// The key followed by n in decimal.
char* MakeKeyName(char* buffer, const char* key, int n);
// A bare name resolved into the Windows directory; a path stays.
std::string SettingsFilePath(const std::string& file);

int ReadSettingsFile(const char* file, BOOL append, SessionSettings* settings);
int WriteSettingsFile(const char* file, BOOL allJobs, SessionSettings* settings);
int ReadUserSettings(const char* file, int n, SessionSettings* settings);
BOOL ReadCurveKnots(const char* file, int n, ScanJob* job);
void WriteCurveKnots(const char* file, int n, const ScanJob* job);
void WriteWindowPlacement(const char* file);
void ReadPreferences();
void WritePreferences();
int ReadSettingSlot(SessionSettings* settings, int slot);
int WriteSettingSlot(SessionSettings* settings, int slot);
// Whether the last user part read was of the current version.
BOOL SettingsAreCurrent();

// The settings file last loaded or saved through the dialogs.
const char* CurrentSettingsFile();
void SetCurrentSettingsFile(const char* file);

// The device checks of a stored original (the feeder and the transparency
// adapter ready); test seam, null goes back to asking the device.
void SetOriginalReadyChecks(int (*feederReady)(), int (*adapterReady)());

// The settings menu's commands with their file dialogs.
int LoadSettingsDialog();
int SaveSettings();
int SaveSettingsAs();
// The drive and first folder of a path ("C:\Scans\" of "C:\Scans\a\b.twn").
void UI_PathHead(const char* path, char* head);
