// The simulated device's cost per operation, and of the system calls it is
// made of, on this machine: data blocks of 264 bytes (8-byte header and 256
// data bytes) into one job, a register query, the device mutex, a file's
// attributes and an append that opens and closes the file.
//   devicebench.exe [--blocks=N]
// One "RESULT key=value" line per figure (microseconds per call).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/core/sim_device.h"

namespace {

double Seconds() {
  // The counter frequency is fixed while the system runs, so one query is enough. Only differences
  // between two results are meaningful, as the counter's zero point is arbitrary.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Prints the mean over count calls, loop and callback overhead included: 0.5 s for 2000 calls
// gives 250.0 us. The count must be at least 1 because it divides the total. f gets the call's
// index.
template <class F>
void Measure(const char* key, const char* what, int count, F&& f) {
  double start = Seconds();
  for (int i = 0; i < count; ++i) f(i);
  double us = (Seconds() - start) * 1e6 / count;
  std::printf("%-44s %10.1f us\n", what, us);
  std::printf("RESULT %s_us=%.1f\n", key, us);
}

}  // namespace

int main(int argc, char** argv) {
  int blocks = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--blocks=", 9) == 0) blocks = std::atoi(argv[i] + 9);
  }
  // atoi gives 0 for text that isn't a number, so this also catches a malformed --blocks and keeps
  // Measure() from dividing by zero.
  if (blocks < 1) blocks = 1;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  // The process id gives each running benchmark its own folder, so their device states don't mix.
  std::string folder = std::string(temp) + "devicebench-" + std::to_string(GetCurrentProcessId());
  bool ok = true;
  {
    simdevice::Device device(folder);
    device.Reset();
    DWORD handle = 0;
    // Exit code 2 means the channel didn't open and nothing was measured; 1 at the end means that
    // a block write or the job check failed.
    if (device.OpenChannel("USB", "PRINTDATA", "K940", &handle) != 0) return 2;
    const BYTE begin[8] = {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0};
    device.WriteChannel(handle, sizeof begin, begin);
    // The header overwrites the first 8 of the 264 bytes, leaving 256 bytes of 0x5A as data.
    std::vector<BYTE> block(264, 0x5A);
    const BYTE header[8] = {0x1B, 0x70, 0x77, 0x00, 0x01, 0, 0, 0};
    std::memcpy(block.data(), header, sizeof header);
    // A failed write clears ok but doesn't stop the loop, so the figures are still printed and the
    // failure shows in device_ok.
    Measure("device_block", "data block of 264 bytes (WriteChannel)", blocks,
            [&](int) { ok &= device.WriteChannel(handle, static_cast<DWORD>(block.size()), block.data()) == 0; });
    // Runs a quarter as often as the blocks; the + 1 keeps the count above zero when blocks is
    // under 4.
    Measure("device_query", "register query (RegisterValue)", blocks / 4 + 1,
            [&](int) { device.RegisterValue(simdevice::kRegPrinterId); });
    const BYTE end[8] = {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0};
    // Timed by hand as a single call, since the one job can end only once.
    double start = Seconds();
    device.WriteChannel(handle, sizeof end, end);
    std::printf("%-44s %10.1f us\n", "job end (ESC P E)", (Seconds() - start) * 1e6);
    std::vector<simdevice::ReceivedJob> jobs = device.Jobs();
    // The job must hold the data without the block headers: 2000 blocks give 512000 bytes, not
    // 528000.
    ok &= jobs.size() == 1 && jobs[0].bytes.size() == static_cast<size_t>(blocks) * 256;
    device.CloseChannel(handle);
  }

  // Unnamed and used by this thread alone, so the wait never blocks and the figure is the cost of
  // the calls without contention.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  Measure("mutex", "mutex wait and release", blocks, [&](int) {
    WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
  });
  CloseHandle(mutex);
  std::string path = folder + "\\bench.bin";
  std::vector<BYTE> data(264, 0x5A);
  Measure("append", "open, append 264 bytes, close", blocks, [&](int) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes each write land at the end of the file.
    // OPEN_ALWAYS creates the file on the first pass and opens it on later ones.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(file);
  });
  // Same write with the handle kept open, so the gap between this figure and the previous one is
  // the cost of opening and closing.
  HANDLE held = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  Measure("append_held", "append 264 bytes to a held handle", blocks, [&](int) {
    DWORD written = 0;
    WriteFile(held, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  });
  CloseHandle(held);
  Measure("attributes", "file attributes (GetFileAttributesEx)", blocks, [&](int) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info);
  });
  // RemoveDirectoryA only removes an empty folder, so the files have to go first.
  DeleteFileA(path.c_str());
  simdevice::Device(folder).Reset();
  std::string state = folder + "\\state.txt";
  DeleteFileA(state.c_str());
  RemoveDirectoryA(folder.c_str());
  std::printf("RESULT device_ok=%d\n", ok ? 1 : 0);
  return ok ? 0 : 1;
}
