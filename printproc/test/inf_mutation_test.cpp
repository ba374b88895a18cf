// The INF a Windows 9x installation of the suite reads, damaged as a copy
// from a network share or a worn disk may be: a seeded run over an INF with
// every section the installer reads ([Version], [Data9x], [Driver9xFiles],
// [ADD_REG], [DestinationDirs], [ImageFiles]). Each damaged INF goes through
// the installer's readers: finding it, its print processor, the renamed
// driver files, the file-in-use check, the registry lines and the status
// pictures. Nothing may fail, hang, or reach a file outside the folders the
// INF names.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/testing/mutation.h"
#include "common/testing/test_files.h"
#include "printproc/driver_installer.h"

namespace {

constexpr uint32_t kSeed = 0xC07091F1;
const std::string kPid = std::to_string(GetCurrentProcessId());
constexpr char kRegistryRoot[] = "Software\\K940 INF mutation";

std::string System() { return installer9x::SystemFolder() + "\\"; }
std::string Windows() { return installer9x::WindowsFolder() + "\\"; }
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string SoundInf() {
  return "[Version]\r\n"
         "Signature=\"$Windows 95$\"\r\n"
         "Class=Printer\r\n"
         "\r\n"
         "[Data9x]\r\n"
         "PrintProcessor=\"TSY Print Processor\",k940src" + kPid + ".dll\r\n"
         "\r\n"
         "[Driver9xFiles]\r\n"
         "k940dst" + kPid + ".dll,k940src" + kPid + ".dll\r\n"
         "k940dst" + kPid + ".hlp , k940src" + kPid + ".hlp,,\r\n"
         "\r\n"
         "[ADD_REG]\r\n"
         "HKCU,\"" + kRegistryRoot + "\\Status\",\"ImagePath\",0,\"%11%\\K940status\"\r\n"
         "HKLM,\"" + kRegistryRoot + "\",\"Level\",1,0x20\r\n"
         "HKCR,\"" + kRegistryRoot + "\",\"Name\",0,\"Corvane, K940\"\r\n"
         "\r\n"
         "[DestinationDirs]\r\n"
         "ImageFiles=11,k940img" + kPid + "\r\n"
         "\r\n"
         "[ImageFiles]\r\n"
         "k940pic" + kPid + ".bmp\r\n"
         "k940pic" + kPid + "b.bmp\r\n";
}

// A file outside the folders the INF names, which no damaged INF may reach.
struct Sentinel {
  std::string path = Windows() + "k940src" + kPid + ".dll";
  std::string bytes = "sentinel";
  Sentinel() { WriteBytes(path, bytes.data(), bytes.size()); }
  ~Sentinel() { DeleteFileA(path.c_str()); }
  bool Intact() const { return ReadText(path) == bytes; }
};

// Catches: an INF value or line that a reader takes past its buffer, a
// renamed driver file or a
// status picture copied from or to a place outside the system folder, the
// file-in-use check or a registry line that fails on a damaged line.
TEST(InfMutation, DamagedInfsAreReadWithinTheirFolders) {
  const std::string name = "k940mut" + kPid + ".inf";
  const std::string path = Windows() + "inf\\" + name;
  CreateDirectoryA((Windows() + "inf").c_str(), nullptr);
  for (const std::string& file : {"k940src" + kPid + ".dll", "k940src" + kPid + ".hlp", "k940pic" + kPid + ".bmp",
                                  "k940pic" + kPid + "b.bmp"})
    ASSERT_TRUE(WriteBytes(System() + file, file.data(), file.size()));
  // A restart list that names none of the INF's files: the check reads it all.
  const std::string winInit = Windows() + "wininit.ini";
  const bool hadWinInit = Exists(winInit);
  if (!hadWinInit) WritePrivateProfileStringA("rename", "C:\\k940\\other.dll", "C:\\k940\\other.001", winInit.c_str());
  Sentinel sentinel;

  const std::string sound = SoundInf();
  MutationRun run(sound, kSeed);
  const size_t count = MutationCaseCount(350, 15);
  size_t found = 0;
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
    const std::string inf = installer9x::GetInfFile(name);
    if (c.bytes == MutationBytes(sound.begin(), sound.end())) {
      ASSERT_EQ(path, inf) << where;
    }
    if (inf.empty()) continue;
    ++found;
    std::string processor, file;
    if (installer9x::ReadPrintProcessor(inf, &processor, &file)) {
      ASSERT_LT(processor.size(), 260u) << where;
      ASSERT_LT(file.size(), 260u) << where;
    }
    installer9x::RenameFiles(inf);
    installer9x::CheckFileInUse(inf, "K940 mutation model");
    installer9x::WriteInfRegistry(inf, "ADD_REG");
    installer9x::InstallStatusImageFiles(inf);
    ASSERT_TRUE(sentinel.Intact()) << where << ": a file outside the system folder was written";
  }
  EXPECT_GT(found, count / 4) << "the damage leaves too few INFs of class printer to say anything";
  DeleteFileA(path.c_str());
  if (!hadWinInit) DeleteFileA(winInit.c_str());
}

// The fault the run's reasoning found, as rows: a driver file named with a
// folder in it was written out of the system folder, and a status picture
// so named was copied from outside it.
TEST(InfMutation, FileNamesWithFoldersAreLeftAlone) {
  const std::string name = "k940rows" + kPid + ".inf";
  const std::string path = Windows() + "inf\\" + name;
  CreateDirectoryA((Windows() + "inf").c_str(), nullptr);
  const std::string source = "k940row" + kPid + ".dll", outside = "k940outside" + kPid + ".bmp";
  ASSERT_TRUE(WriteBytes(System() + source, source.data(), source.size()));
  ASSERT_TRUE(WriteBytes(Windows() + outside, outside.data(), outside.size()));
  const std::string escaped = "k940escaped" + kPid + ".dll";
  const std::string inf = "[Version]\r\nClass=Printer\r\n[Driver9xFiles]\r\n..\\" + escaped + "," + source +
                          "\r\n[DestinationDirs]\r\nImageFiles=11,k940rowimg" + kPid + "\r\n[ImageFiles]\r\n..\\" +
                          outside + "\r\n";
  ASSERT_TRUE(WriteBytes(path, inf.data(), inf.size()));
  ASSERT_EQ(path, installer9x::GetInfFile(name));
  installer9x::RenameFiles(path);
  EXPECT_FALSE(Exists(Windows() + escaped)) << "a driver file written out of the system folder";
  EXPECT_FALSE(installer9x::InstallStatusImageFiles(path));
  EXPECT_FALSE(Exists(System() + outside)) << "a picture copied from outside the system folder";
  for (const std::string& file : {Windows() + escaped, System() + outside, Windows() + outside, System() + source, path})
    DeleteFileA(file.c_str());
  RemoveDirectoryA((System() + "k940rowimg" + kPid).c_str());
}

}  // namespace
