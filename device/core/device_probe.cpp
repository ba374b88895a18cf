// Another process of the device tests: reads a register of the device in the
// folder it is given and sends one print job whose data is that value; with
// "keep-open", opens the PRINT channel and ends without closing it; with
// "current", ends with the current job's byte count plus 1000 times the
// count of bytes the host wrote on "PRINTDATA"; with "killed", begins a job,
// sends the data blocks 1, 2, 3 / 4, 5 / 6 and is ended at once (no cleanup).
//   device_probe.exe <device folder> [keep-open|current|killed]
#include <windows.h>

#include <cstring>

#include "device/core/sim_device.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  simdevice::Device device(argv[1]);
  DWORD handle = 0;
  if (argc > 2 && std::strcmp(argv[2], "keep-open") == 0)
    return device.OpenChannel("USB", "PRINT", "K940", &handle) == 0 ? 0 : 3;
  if (argc > 2 && std::strcmp(argv[2], "current") == 0) {
    return static_cast<int>(device.CurrentJobBytes().size() + 1000 * device.HostBytes("PRINTDATA").size());
  }
  if (argc > 2 && std::strcmp(argv[2], "killed") == 0) {
    if (device.OpenChannel("USB", "PRINTDATA", "K940", &handle) != 0) return 3;
    const BYTE begin[8] = {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0};
    const BYTE blocks[3][11] = {{0x1B, 0x70, 0x77, 3, 0, 0, 0, 0, 1, 2, 3},
                                {0x1B, 0x70, 0x77, 2, 0, 0, 0, 0, 4, 5},
                                {0x1B, 0x70, 0x77, 1, 0, 0, 0, 0, 6}};
    DWORD failed = device.WriteChannel(handle, sizeof begin, begin);
    for (int i = 0; i < 3; ++i) failed |= device.WriteChannel(handle, 11 - i, blocks[i]);
    TerminateProcess(GetCurrentProcess(), failed ? 4 : 0);
  }
  uint32_t value = device.RegisterValue(0x0010);
  if (device.OpenChannel("USB", "PRINTDATA", "K940", &handle) != 0) return 3;
  const BYTE begin[8] = {0x1B, 0x50, 0x42, 0, 0, 0, 0, 0};
  BYTE block[12] = {0x1B, 0x70, 0x77, 4, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) block[8 + i] = static_cast<BYTE>(value >> (8 * i));
  const BYTE end[8] = {0x1B, 0x50, 0x45, 0, 0, 0, 0, 0};
  DWORD failed = device.WriteChannel(handle, sizeof begin, begin) | device.WriteChannel(handle, sizeof block, block) |
                 device.WriteChannel(handle, sizeof end, end);
  device.CloseChannel(handle);
  return failed ? 4 : 0;
}
