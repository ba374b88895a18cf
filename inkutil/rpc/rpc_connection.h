// The ink library's link to the ink library on the machine that shares the
// printer: one per process. Every call of the interface made through it runs
// inside the structured-exception guard, so a server that dies or a network
// that fails marks the link failed instead of ending the process; the failed
// mark holds for the rest of the process and no RPC is tried again.
#pragma once

#include <windows.h>
#include <rpc.h>

// Where the printer connection keeps the protocol sequence that last reached
// its server (the printer-data value "Protocol", REG_SZ of at most 32 bytes).
class InkRpcProtocolStore {
 public:
  virtual ~InkRpcProtocolStore() = default;
  virtual bool Read(char* text, DWORD size) = 0;
  virtual void Write(const char* text) = 0;
};

class InkRpcConnection {
 public:
  // The printer this link serves: server name without backslashes, share
  // name, and the file name of the ink library module the server is asked to
  // load. An empty server name means the printer is not shared.
  struct Target {
    const char* serverName;
    const char* shareName;
    const char* libraryName;
    InkRpcProtocolStore* protocol;
  };

  // Nonzero when connected (a context on the server with its ink library
  // loaded for the printer).
  int Connect(const Target& target);
  // The forwarding rule: the printer is shared, the link has not failed, and
  // it holds a context already or Connect succeeds now.
  bool Usable(const Target& target);
  // Closes the server's context and releases the binding.
  void Disconnect();

  bool Failed() const { return m_bFailed != 0; }
  bool Connected() const { return m_nContext != 0; }
  long Context() const { return m_nContext; }
  const unsigned char* StringBinding() const { return m_pszStringBinding; }
  // Tests give the server's endpoint where no endpoint mapper answers.
  void SetEndpointForTests(const char* endpoint) { m_endpoint = endpoint; }

  // The forwarded operations. A call that fails in the RPC run time yields 0
  // and marks the link failed; one the server refuses to this caller yields 0
  // and leaves the link as it was.
  long OpenServerPrinter(const char* shareName);
  void CloseServerPrinter();
  long InitInkCart(const char* libraryName);
  long GetInkInfo(BYTE inkInfo[156]);
  long GetCachedInkInfo(BYTE inkInfo[156]);
  long UpdateInkUsage(const long dotUsage[7]);
  long ReplaceInkCartridge(long slot, long type, long newCartridge);
  long GetAlignmentInfo(BYTE alignInfo[10]);
  long SetAlignmentInfo(const BYTE alignInfo[10]);
  long GetAlignmentSettings(BYTE settings[2176], long count);
  long SetAlignmentSettings(const BYTE settings[2176], long count);

 private:
  template <class Call>
  long Guarded(Call call);

  int m_bFailed = 0;
  long m_nContext = 0;
  unsigned char* m_pszStringBinding = nullptr;
  const char* m_endpoint = nullptr;
};
