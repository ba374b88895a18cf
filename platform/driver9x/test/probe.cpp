// driver9x_probe.dll: a tiny module that prints through gdi32 the way a
// print processor does. Its gdi32 imports are what Driver9xAttach rewrites;
// the tests drive the printer driver stand-in through these wrappers.
#include <windows.h>

extern "C" HDC WINAPI gdiPlaySpoolStream(LPSTR, LPSTR, LPSTR, DWORD, LPDWORD, HDC);

#define PROBE extern "C" __declspec(dllexport)

PROBE HDC WINAPI ProbeCreateDC(LPCSTR driver, LPCSTR device, const DEVMODEA* devMode) {
  return CreateDCA(driver, device, nullptr, devMode);
}
PROBE HDC WINAPI ProbeCreateDCW(LPCWSTR device, const DEVMODEW* devMode) {
  return CreateDCW(nullptr, device, nullptr, devMode);
}
PROBE HDC WINAPI ProbeResetDC(HDC dc, const DEVMODEA* devMode) { return ResetDCA(dc, devMode); }
PROBE BOOL WINAPI ProbeDeleteDC(HDC dc) { return DeleteDC(dc); }
PROBE int WINAPI ProbeCaps(HDC dc, int index) { return GetDeviceCaps(dc, index); }
PROBE int WINAPI ProbeEscape(HDC dc, int code, int inSize, LPCSTR in, LPVOID out) {
  return Escape(dc, code, inSize, in, out);
}
PROBE int WINAPI ProbeExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out) {
  return ExtEscape(dc, code, inSize, in, outSize, out);
}
PROBE int WINAPI ProbeStartDoc(HDC dc, LPCSTR name) {
  DOCINFOA info = {sizeof(info), name, nullptr, nullptr, 0};
  return StartDocA(dc, &info);
}
PROBE int WINAPI ProbeStartPage(HDC dc) { return StartPage(dc); }
PROBE int WINAPI ProbeEndPage(HDC dc) { return EndPage(dc); }
PROBE int WINAPI ProbeEndDoc(HDC dc) { return EndDoc(dc); }
PROBE HDC WINAPI ProbePlaySpoolStream(LPSTR printer, LPSTR output, LPSTR data, DWORD job, LPDWORD count, HDC dc) {
  return gdiPlaySpoolStream(printer, output, data, job, count, dc);
}
