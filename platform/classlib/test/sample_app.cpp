// A program on the static library whose InitInstance refuses: the library's
// entry must still run ExitInstance, whose result is the exit code (40 and
// the number of arguments the parser was handed).
#include "platform/classlib/classlib.h"

class CCountingInfo : public CCommandLineInfo {
 public:
  void ParseParam(LPCSTR, BOOL, BOOL) override { ++m_calls; }
  int m_calls = 0;
};

class CSampleApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CCountingInfo info;
    ParseCommandLine(info);
    m_calls = info.m_calls;
    return FALSE;
  }
  int ExitInstance() override { return 40 + m_calls; }

 private:
  int m_calls = 0;
};

CSampleApp theSampleApp;
