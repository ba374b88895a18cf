// twainscan: scans through the TWAIN source manager as an application does
// and prints what came, for the tests and the main job. Never shipped.
//
//   twainscan [--install] [--xfer native|memory|memhandle|file]
//             [--pixel bw|gray|rgb|palette] [--res DPI] [--frame L,T,R,B]
//             [--identity] [--brightness V] [--highlight V] [--shadow V]
//             [--gamma V] [--feeder] [--out FILE.bmp] [--check-chart]
//             [--answer yes|no|ok]
//
// --install copies the data source and its files from beside this program
// into the Windows directory first. Every message box is logged as
// "message box: caption | text" and answered. Exit code 0 only when every
// image came (and matched the chart when asked).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/scanner/test_chart.h"
#include "tools/twainscan/scanned_image.h"
#include "tools/twainscan/twain_app.h"

namespace {

struct Options {
  bool install = false;
  bool checkChart = false;
  std::string out;
  std::string answer = "ok";
  ScanRequest request;
};

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return folder;
}

bool Install() {
  std::string from = ProgramFolder(), windows = WindowsFolder();
  std::string sources = windows + "\\twain_32";
  CreateDirectoryA(sources.c_str(), nullptr);
  CreateDirectoryA((sources + "\\Corvane").c_str(), nullptr);
  struct Copy {
    const char* name;
    std::string to;
  } copies[] = {{"Fotivo32.ds", sources + "\\Corvane\\Fotivo32.ds"},
                {"DLL32.DLL", windows + "\\DLL32.DLL"},
                {"NFILE32.DLL", windows + "\\NFILE32.DLL"},
                {"Fotivo.loc", windows + "\\Fotivo.loc"},
                {"BvndMSG.loc", windows + "\\BvndMSG.loc"}};
  bool ok = true;
  for (const Copy& c : copies) {
    std::string source = from + "\\" + c.name;
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // not built yet
    if (!CopyFileA(source.c_str(), c.to.c_str(), FALSE)) {
      printf("install: cannot copy %s to %s (%lu)\n", c.name, c.to.c_str(), GetLastError());
      ok = false;
    }
  }
  std::string ini = windows + "\\bvds32.ini";
  WritePrivateProfileStringA("Fotivo", "SettingVer", "300", ini.c_str());
  WritePrivateProfileStringA("Fotivo", "Version", "Corvane K940 Scanner", ini.c_str());
  return ok;
}

// Message boxes: logged and answered so that nothing waits for a person.
const char* g_answer = "ok";
HHOOK g_hook = nullptr;

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char cls[32] = {};
    GetClassNameA(box, cls, sizeof cls);
    const int kButtons[] = {IDOK, IDYES, IDNO, IDCANCEL};
    bool isBox = false;
    for (int id : kButtons) isBox = isBox || GetDlgItem(box, id) != nullptr;
    if (strcmp(cls, "#32770") == 0 && isBox) {
      char caption[256] = {}, text[1024] = {};
      GetWindowTextA(box, caption, sizeof caption);
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      printf("message box: %s | %s\n", caption, text);
      fflush(stdout);
      int wanted = strcmp(g_answer, "yes") == 0 ? IDYES : strcmp(g_answer, "no") == 0 ? IDNO : IDOK;
      int press = 0;
      HWND button = GetDlgItem(box, wanted);
      if (button && IsWindowVisible(button)) press = wanted;
      for (int id : kButtons) {
        HWND b = GetDlgItem(box, id);
        if (press == 0 && b && IsWindowVisible(b)) press = id;
      }
      if (press) PostMessageA(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

bool ParseFrame(const char* text, double frame[4]) {
  return sscanf(text, "%lf,%lf,%lf,%lf", &frame[0], &frame[1], &frame[2], &frame[3]) == 4;
}

bool Parse(int argc, char** argv, Options* o) {
  ScanRequest& r = o->request;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto next = [&]() { return v ? (++i, true) : false; };
    if (a == "--install") {
      o->install = true;
    } else if (a == "--check-chart") {
      o->checkChart = true;
    } else if (a == "--feeder") {
      r.feeder = true;
    } else if (a == "--identity") {
      r.setHighlight = r.setShadow = r.setGamma = true;
      r.highlight = 255;
      r.shadow = 0;
      r.gamma = 1.0;
    } else if (a == "--xfer" && next()) {
      std::string t = v;
      if (t == "native") r.transfer = Transfer::kNative;
      else if (t == "memory") r.transfer = Transfer::kMemory;
      else if (t == "memhandle") r.transfer = Transfer::kMemoryHandle;
      else if (t == "file") r.transfer = Transfer::kFile;
      else return false;
    } else if (a == "--pixel" && next()) {
      std::string t = v;
      if (t == "bw") r.pixelType = TWPT_BW;
      else if (t == "gray") r.pixelType = TWPT_GRAY;
      else if (t == "rgb") r.pixelType = TWPT_RGB;
      else if (t == "palette") r.pixelType = TWPT_PALETTE;
      else return false;
    } else if (a == "--res" && next()) {
      r.resolution = atof(v);
    } else if (a == "--frame" && next()) {
      if (!ParseFrame(v, r.frame)) return false;
      r.frameGiven = true;
    } else if (a == "--brightness" && next()) {
      r.setBrightness = true;
      r.brightness = atof(v);
    } else if (a == "--highlight" && next()) {
      r.setHighlight = true;
      r.highlight = atof(v);
    } else if (a == "--shadow" && next()) {
      r.setShadow = true;
      r.shadow = atof(v);
    } else if (a == "--gamma" && next()) {
      r.setGamma = true;
      r.gamma = atof(v);
    } else if (a == "--out" && next()) {
      o->out = v;
    } else if (a == "--answer" && next()) {
      o->answer = v;
    } else {
      return false;
    }
  }
  return true;
}

// The first pixel that differs from the chart, or "match". Only RGB and grey
// images are compared (line art and palettes depend on the device's
// threshold and table).
std::string CheckChart(const ScannedImage& image, const TW_IMAGELAYOUT& layout, int page) {
  if (image.pixelType != TWPT_RGB && image.pixelType != TWPT_GRAY) {
    return std::string("not checked for ") + PixelTypeName(image.pixelType);
  }
  const int base = simdevice::chart::kUnitsPerInch;
  int left = static_cast<int>(FromFix32(layout.Frame.Left) * base + 0.5);
  int top = static_cast<int>(FromFix32(layout.Frame.Top) * base + 0.5);
  int xres = static_cast<int>(image.xDpi + 0.5), yres = static_cast<int>(image.yDpi + 0.5);
  if (xres <= 0 || yres <= 0) return "no resolution";
  for (int y = 0; y < image.Height(); ++y) {
    int cy = simdevice::chart::SamplePosition(top, y, base, yres);
    for (int x = 0; x < image.Width(); ++x) {
      int cx = simdevice::chart::SamplePosition(left, x, base, xres);
      simdevice::chart::Rgb want = simdevice::chart::At(cx, cy, page);
      RGBQUAD got = image.Pixel(x, y);
      bool same;
      if (image.pixelType == TWPT_GRAY) {
        same = got.rgbRed == simdevice::chart::Grey(want, 0);
      } else {
        same = got.rgbRed == want.r && got.rgbGreen == want.g && got.rgbBlue == want.b;
      }
      if (!same) {
        char text[160];
        snprintf(text, sizeof text, "mismatch at %d,%d: got %d/%d/%d, chart %d/%d/%d", x, y, got.rgbRed,
                 got.rgbGreen, got.rgbBlue, want.r, want.g, want.b);
        return text;
      }
    }
  }
  return "match";
}

std::string OutName(const std::string& out, int index) {
  if (out.empty() || index == 1) return out;
  size_t dot = out.find_last_of('.');
  std::string stem = dot == std::string::npos ? out : out.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : out.substr(dot);
  return stem + "-" + std::to_string(index) + ext;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    fprintf(stderr, "usage: twainscan [--install] [--xfer native|memory|memhandle|file] [--pixel bw|gray|rgb|palette]"
                    " [--res DPI] [--frame L,T,R,B] [--identity] [--brightness V] [--highlight V] [--shadow V]"
                    " [--gamma V] [--feeder] [--out FILE] [--check-chart] [--answer yes|no|ok]\n");
    return 2;
  }
  if (options.install && !Install()) return 1;
  g_answer = options.answer.c_str();
  g_hook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
  if (!options.out.empty()) options.request.filePattern = options.out + ".%d.bmp";

  int images = 0;
  bool allMatched = true;
  TwainApp app;
  bool ok = app.Scan(options.request, [&](ScannedImage& image) {
    ++images;
    const BYTE* bits = image.Bits0();
    size_t size = static_cast<size_t>(image.Stride()) * image.Height();
    printf("image %d: %d x %d, %d bits, %s, %.0f/%.0f dpi, %u bytes, crc32 %08x\n", images, image.Width(),
           image.Height(), image.Bits(), PixelTypeName(image.pixelType), image.xDpi, image.yDpi,
           static_cast<unsigned>(size), Crc32(bits, size));
    std::string name = OutName(options.out, images);
    if (!name.empty() && !WriteBmp(image, name)) printf("cannot write %s\n", name.c_str());
    if (options.checkChart) {
      std::string verdict = CheckChart(image, app.layout(), options.request.feeder ? images : 0);
      printf("chart: %s\n", verdict.c_str());
      if (verdict != "match") allMatched = false;
    }
    fflush(stdout);
  });
  if (!ok) printf("scan failed: %s\n", app.error().c_str());
  if (g_hook) UnhookWindowsHookEx(g_hook);
  return ok && images > 0 && allMatched ? 0 : 1;
}
