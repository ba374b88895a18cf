// twainscan: scans through the TWAIN source manager as an application does
// and prints what came, for the tests and the main job. Never shipped.
//
//   twainscan [--install] [--xfer native|memory|memhandle|file]
//             [--pixel bw|gray|rgb|palette] [--res DPI] [--frame L,T,R,B]
//             [--identity] [--brightness V] [--highlight V] [--shadow V]
//             [--gamma V] [--feeder] [--out FILE.bmp] [--check-chart]
//             [--answer yes|no|ok] [--ui [--images N] [--script FILE]]
//
// --install copies the data source and its files from beside this program
// into the Windows directory first. Every message box is logged as
// "message box: caption | text" and answered. Exit code 0 only when every
// image came (and matched the chart when asked). --ui opens the source's own
// window and takes the images its Scan button makes (N, default 1), waiting
// up to ten minutes for each; closing the window ends the session. --script
// drives that window from a helper thread with real input (ui_script.h) and
// then prints "preview scans: N" from the simulated scanner's log.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/twainscan/box_answerer.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/scanned_image.h"
#include "tools/twainscan/source_install.h"
#include "tools/twainscan/twain_app.h"
#include "tools/twainscan/ui_script.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

struct Options {
  bool install = false;
  bool checkChart = false;
  std::string out;
  std::string answer = "ok";
  std::string script;
  ScanRequest request;
};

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
    } else if (a == "--ui") {
      r.showUi = true;
      r.readyTimeoutMs = 600000;
    } else if (a == "--images" && next()) {
      r.images = atoi(v);
      if (r.images < 1) return false;
    } else if (a == "--script" && next()) {
      o->script = v;
    } else if (a == "--out" && next()) {
      o->out = v;
    } else if (a == "--answer" && next()) {
      o->answer = v;
    } else {
      return false;
    }
  }
  return o->script.empty() || r.showUi;
}

// The folder part of a path ("" for a bare name).
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "" : path.substr(0, slash);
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
                    " [--gamma V] [--feeder] [--out FILE] [--check-chart] [--answer yes|no|ok] [--ui [--images N] [--script FILE]]\n");
    return 2;
  }
  std::string installError;
  if (options.install && !InstallDataSource(&installError)) {
    printf("install: %s", installError.c_str());
    return 1;
  }
  BoxAnswerer boxes(options.answer, true);
  if (!options.out.empty()) options.request.filePattern = options.out + ".%d.bmp";

  // The script's helper thread, with help requests caught before anything can reach help.
  std::vector<ScriptStep> steps;
  std::string scriptError;
  if (!options.script.empty() && !LoadScript(options.script, &steps, &scriptError)) {
    printf("script: %s\n", scriptError.c_str());
    return 2;
  }
  std::unique_ptr<wkit::HelpCatcher> help;
  std::unique_ptr<ScriptRunner> runner;
  const size_t logStart = options.script.empty() ? 0 : ScanLogSize();
  if (!options.script.empty()) {
    help = std::make_unique<wkit::HelpCatcher>();
    runner = std::make_unique<ScriptRunner>(steps, FolderOf(options.out));
    runner->Start();
  }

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
    if (options.request.showUi) {
      const TW_FRAME& f = app.layout().Frame;
      printf("frame: %.2f,%.2f,%.2f,%.2f in\n", FromFix32(f.Left), FromFix32(f.Top), FromFix32(f.Right),
             FromFix32(f.Bottom));
    }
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
  if (ok && app.closeRequested()) printf("closed by the source after %d image(s)\n", images);
  bool scripted = true;
  if (runner) {
    runner->Finish();
    scripted = runner->done() && runner->ok();
    printf("script: %s\n", scripted ? "done" : runner->done() ? runner->failure().c_str() : "not finished");
    printf("preview scans: %d\n", CountPreviewScans(logStart));
    if (help && !help->Requests().empty()) printf("help requests: %u\n", static_cast<unsigned>(help->Requests().size()));
  }
  return ok && images > 0 && allMatched && scripted ? 0 : 1;
}
