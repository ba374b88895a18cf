// Helpers of the job flow and monitor command tests: what the host sent the
// simulated device, and the language monitor's message boxes.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/packets/device_packet.h"
#include "common/testing/patience.h"
#include "device/core/sim_device.h"
#include "device/testing/device_folder.h"

namespace flow_testing {

using simdevice::Bytes;

// This program's own device folder and a clock 20 times faster, set before
// CVTSYMON and the channel library are first used. Where the tests' patience
// is stretched (a slow machine), the clock runs that much less fast, so the
// monitor's own time-outs still leave the device room to answer.
inline std::string SetUpEnvironment(const char* name) {
  std::string folder = simdevice::UseDeviceFolder(name);
  DWORD scale = 20 / TestPatience();
  SetEnvironmentVariableA("K940_CLOCK_SCALE", std::to_string(scale > 1 ? scale : 1).c_str());
  return folder;
}

// The packets the host wrote on "PRINTDATA" that the device took, in order.
inline std::vector<Bytes> HostPackets(simdevice::Device& device) {
  std::vector<Bytes> packets;
  for (const auto& e : device.ReadLog()) {
    if (e.kind != simdevice::LogKind::HostWrite || e.channel != "PRINTDATA" || e.result != 0) continue;
    if (e.bytes.size() < 8 + 6 || e.bytes[0] != 0x1B || e.bytes[2] != 'w' || e.bytes[8] != 0xA5) continue;
    for (size_t pos = 8; pos + 6 <= e.bytes.size();) {
      size_t total = (size_t(e.bytes[pos + 1]) << 8 | e.bytes[pos + 2]) + 3;
      if (pos + total > e.bytes.size()) break;
      packets.emplace_back(e.bytes.begin() + pos, e.bytes.begin() + pos + total);
      pos += total;
    }
  }
  return packets;
}

inline std::vector<int> Codes(const std::vector<Bytes>& packets) {
  std::vector<int> codes;
  for (const auto& p : packets) codes.push_back(p[4] | p[5] << 8);
  return codes;
}

// The letters of the ESC P commands the host wrote on "PRINT" ("LFIU...").
inline std::string PrintCommands(simdevice::Device& device) {
  std::string letters;
  for (const auto& e : device.ReadLog()) {
    if (e.kind == simdevice::LogKind::HostWrite && e.channel == "PRINT" && e.bytes.size() >= 3 &&
        e.bytes[0] == 0x1B && e.bytes[1] == 'P')
      letters += char(e.bytes[2]);
  }
  return letters;
}

// Watches for the monitor's message box, titled with the printer name,
// keeps its text and, unless it is left to close by itself, presses a button.
class MessageWatcher {
 public:
  // button 0: only watch (the box is closed by someone else).
  MessageWatcher(const std::wstring& printer, int button, DWORD limitMs = 30000) {
    PrinterMessageTitle(printer.c_str(), title_);
    thread_ = std::thread([this, button, limitMs] {
      DWORD start = GetTickCount(), limit = Patient(limitMs);
      HWND box = nullptr;
      while (!stop_ && GetTickCount() - start < limit && !(box = FindWindowA(nullptr, title_))) Sleep(10);
      if (!box) return;
      char text[512] = "";
      // The box's text is its static control 0xFFFF.
      for (DWORD i = 0; i < Patient(100) && !text[0]; ++i, Sleep(10)) GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      text_ = text;
      seen_ = true;
      if (button) PostMessageA(box, WM_COMMAND, button, reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
      while (!stop_ && IsWindow(box)) Sleep(10);
      closed_ = !IsWindow(box);
    });
  }
  ~MessageWatcher() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  void Stop() {
    stop_ = true;
    Join();
  }
  bool seen() const { return seen_; }
  bool closed() const { return closed_; }
  const std::string& text() const { return text_; }

 private:
  char title_[MAX_PATH] = {};
  std::thread thread_;
  std::atomic<bool> stop_{false}, seen_{false}, closed_{false};
  std::string text_;
};

}  // namespace flow_testing
