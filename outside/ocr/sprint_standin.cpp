// Sprint.exe stand-in: the OCR program the settings utility runs as
//   Sprint.exe "<image>" /out "<text file>"
// It "recognises" the image as one line, "Page n: <image file name> <w>x<h>",
// appended to the text file (.txt plain, .rtf as a minimal RTF document),
// n counting the pages already there. Exit code 0, or 2 when the command
// line or the image is bad. Never shipped.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <wincodec.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The arguments as the C run time splits them (quotes removed).
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) {
    int n = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
    args.push_back(arg);
  }
  LocalFree(argv);
  return args;
}

bool ImageSize(const std::string& path, UINT* width, UINT* height) {
  bool ok = false;
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  std::wstring wide(path.begin(), path.end());
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(width, height))) {
    ok = true;
  }
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return ok;
}

int CountPages(const std::string& text) {
  int pages = 0;
  for (size_t at = text.find("Page "); at != std::string::npos; at = text.find("Page ", at + 5)) ++pages;
  return pages;
}

}  // namespace

int main() {
  std::vector<std::string> args = Arguments();
  if (args.size() != 3 || lstrcmpiA(args[1].c_str(), "/out") != 0) return 2;
  const std::string& image = args[0];
  const std::string& out = args[2];
  UINT width = 0, height = 0;
  if (!ImageSize(image, &width, &height)) return 2;
  std::string text;
  {
    std::ifstream in(out, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  std::string name = image.substr(image.find_last_of("\\/") + 1);
  std::string line = "Page " + std::to_string(CountPages(text) + 1) + ": " + name + " " + std::to_string(width) + "x" +
                     std::to_string(height);
  bool rtf = out.size() > 4 && lstrcmpiA(out.c_str() + out.size() - 4, ".rtf") == 0;
  if (rtf) {
    size_t end = text.rfind('}');
    if (text.empty() || end == std::string::npos) {
      text = "{\\rtf1\\ansi\r\n";
    } else {
      text.resize(end);
    }
    text += line + "\\par\r\n}";
  } else {
    text += line + "\r\n";
  }
  std::ofstream write(out, std::ios::binary | std::ios::trunc);
  write << text;
  return write ? 0 : 2;
}
