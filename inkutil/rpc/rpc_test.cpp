/*
 * Runs the RPC client against a separate test server process and checks the access rules and
 * context table directly. The connection tests go through InkRpcConnection, where failures show up
 * as zero answers and the failed mark. The caller test uses raw stubs on two bindings instead, so
 * that it can see the exact status a refusal raises. Those stubs travel over g_hInkRpcBinding, so
 * that test must set the global before each group of calls.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <rpc.h>

#include <cstdio>
#include <cstring>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "common/rpc/InkCartRpc.h"
#include "common/seh_guard.h"
#include "inkutil/rpc/rpc_access.h"
#include "inkutil/rpc/rpc_binding.h"
#include "inkutil/rpc/rpc_connection.h"
#include "inkutil/rpc/testing/test_server.h"

namespace {

// Stands in for the printer's stored "Protocol" value and counts writes, so tests can tell a
// rewritten value from an untouched one.
class MemoryProtocol : public InkRpcProtocolStore {
 public:
  explicit MemoryProtocol(std::string value = "") : value(std::move(value)) {}
  bool Read(char* text, DWORD size) override {
    // An empty value reads as absent, which sends Connect straight to trying every sequence. The
    // size test keeps room for the terminator: with size 32, at most 31 characters fit.
    if (value.empty() || value.size() >= size) return false;
    std::strcpy(text, value.c_str());
    return true;
  }
  void Write(const char* text) override {
    value = text;
    ++writes;
  }
  std::string value;
  int writes = 0;
};

std::string SequenceOf(const unsigned char* stringBinding) {
  std::string s = reinterpret_cast<const char*>(stringBinding);
  return s.substr(0, s.find(':'));
}

// Calls one operation on the implicit handle; the RPC status it raised, or 0.
template <class Call>
DWORD RaisedBy(Call call) {
  // Keeps a raised status apart from an answer of 0, a difference that InkRpcConnection hides from
  // its callers.
  DWORD code = 0;
  return SehGuard(call, &code) ? 0 : code;
}

}  // namespace

TEST(InkRpc, RoundTripKeepsTheRecordOverLocalAndTcp) {
  TestServer server("all");
  ASSERT_TRUE(server.Running());
  std::string host = ComputerName();
  for (const char* sequence : {"ncalrpc", "ncacn_ip_tcp"}) {
    SCOPED_TRACE(sequence);
    MemoryProtocol protocol(sequence);
    InkRpcConnection link;
    // No endpoint mapper answers on TCP under this test's machine: give the port.
    if (std::strcmp(sequence, "ncacn_ip_tcp") == 0) link.SetEndpointForTests(server.Endpoint(sequence));
    const char* address = std::strcmp(sequence, "ncalrpc") == 0 ? host.c_str() : "127.0.0.1";
    // The share is written in capitals on purpose of the comparison: the test server matches names
    // without regard to case.
    ASSERT_EQ(1, link.Connect({address, "INKSHARE", "CVInkUtl.dll", &protocol}));
    EXPECT_EQ(sequence, SequenceOf(link.StringBinding()));
    EXPECT_EQ(sequence, protocol.value);

    BYTE info[156];
    // The filler differs from what the server sends first (3), so a buffer that never crossed the
    // wire cannot pass.
    std::memset(info, 0xEE, sizeof info);
    ASSERT_EQ(1, link.GetInkInfo(info));
    // The pattern wraps at a byte: index 36 gives 255 and index 37 gives 262, which is stored as
    // 6.
    for (int i = 0; i < 156; ++i) ASSERT_EQ(static_cast<BYTE>(i * 7 + 3), info[i]) << "byte " << i;

    // A change over TCP comes from an anonymous caller here: refused, and
    // the link goes on serving reads.
    const BYTE align[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(std::strcmp(sequence, "ncalrpc") == 0 ? 1 : 0, link.SetAlignmentInfo(align));
    EXPECT_FALSE(link.Failed());

    BYTE settings[2176] = {};
    ASSERT_EQ(1, link.GetAlignmentSettings(settings, 3));
    // The buffer is 8 records of 272 bytes. With a count of 3 the server puts the index in the
    // first byte of records 0 to 2 and 0xFF in records 3 to 7, so offset 544 holds 2 and offset
    // 1904 holds 0xFF.
    EXPECT_EQ(2, settings[2 * 272]);
    EXPECT_EQ(0xFF, settings[7 * 272]);
    EXPECT_FALSE(link.Failed());
    link.Disconnect();
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(nullptr, link.StringBinding());
    link.Disconnect();  // nothing held: nothing happens
  }
}

// Connect must fall back from a useless remembered sequence to the full list and then store the
// one that worked, so the next connection starts with it.
TEST(InkRpc, RememberedSequenceThatFailsIsReplaced) {
  struct Case {
    const char* served;      // what the server listens on
    const char* remembered;  // the printer's "Protocol" value
    bool giveTcpPort;
  } cases[] = {
      {"ncacn_ip_tcp", "ncacn_np", true},  // the remembered one is not served: TCP answers
      {"all", "ncacn_spx", false},         // a sequence this machine lacks
  };
  std::string host = ComputerName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    TestServer server(c.served);
    ASSERT_TRUE(server.Running());
    MemoryProtocol protocol(c.remembered);
    InkRpcConnection link;
    // The endpoint applies to every sequence tried, the remembered one included; that one still
    // fails because the server listens on TCP alone.
    if (c.giveTcpPort) link.SetEndpointForTests(server.Endpoint("ncacn_ip_tcp"));
    ASSERT_EQ(1, link.Connect({host.c_str(), "InkShare", "CVInkUtl.dll", &protocol}));
    std::string reached = SequenceOf(link.StringBinding());
    EXPECT_NE(c.remembered, reached);
    EXPECT_EQ(reached, protocol.value);
    // One write, although two binding rounds ran: Connect stores the sequence only after a ping
    // has succeeded.
    EXPECT_EQ(1, protocol.writes);
    if (c.giveTcpPort) {
      EXPECT_EQ("ncacn_ip_tcp", reached);
    }
    link.Disconnect();
  }
}

TEST(InkRpc, ConnectFailsForUnsharedOrUnknownPrinters) {
  TestServer server("ncalrpc");
  ASSERT_TRUE(server.Running());
  std::string host = ComputerName();
  {
    MemoryProtocol protocol("ncalrpc");
    InkRpcConnection link;
    // Connect returns before it binds or reads the store, so the link stays unfailed and nothing
    // is written.
    EXPECT_EQ(0, link.Connect({"", "InkShare", "CVInkUtl.dll", &protocol}));  // a local printer
    EXPECT_FALSE(link.Usable({"", "InkShare", "CVInkUtl.dll", &protocol}));
    EXPECT_FALSE(link.Failed());
    EXPECT_EQ(0, protocol.writes);
  }
  // In these cases the server is reached but answers 0. An unknown share yields context 0, which
  // the library call then finds no record for; a wrong library name, or the right one with a path
  // in front, fails the server's comparison of the whole string.
  struct Case {
    const char* share;
    const char* library;
  } cases[] = {{"NoSuchShare", "CVInkUtl.dll"}, {"InkShare", "C:\\x\\CVInkUtl.dll"}, {"InkShare", "Other.dll"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.share) + " " + c.library);
    MemoryProtocol protocol("ncalrpc");
    InkRpcConnection link;
    EXPECT_EQ(0, link.Connect({host.c_str(), c.share, c.library, &protocol}));
    EXPECT_TRUE(link.Failed());
    EXPECT_FALSE(link.Connected());
    // The target is now a good one, which shows that the failed mark belongs to the link and not
    // to the target that caused it.
    EXPECT_FALSE(link.Usable({host.c_str(), "InkShare", "CVInkUtl.dll", &protocol}));  // never again
  }
}

// With nothing remembered, Connect goes directly to the list of eight and fails on each. It
// returns before the store is written and leaves no string binding behind.
TEST(InkRpc, NoServerMarksTheLinkFailed) {
  MemoryProtocol protocol;
  InkRpcConnection link;
  link.SetEndpointForTests("1");  // nothing listens there on any sequence
  EXPECT_EQ(0, link.Connect({"127.0.0.1", "InkShare", "CVInkUtl.dll", &protocol}));
  EXPECT_TRUE(link.Failed());
  EXPECT_EQ(nullptr, link.StringBinding());
  EXPECT_EQ(0, protocol.writes);
}

TEST(InkRpc, ServerEndedMidRunFailsTheNextCallAndLaterCallsStayLocal) {
  TestServer server("ncalrpc");
  ASSERT_TRUE(server.Running());
  std::string host = ComputerName();
  MemoryProtocol protocol("ncalrpc");
  InkRpcConnection link;
  ASSERT_EQ(1, link.Connect({host.c_str(), "InkShare", "CVInkUtl.dll", &protocol}));
  BYTE info[156];
  ASSERT_EQ(1, link.GetInkInfo(info));

  server.Kill();
  // The call raises inside the RPC run time; Guarded catches it, answers 0 and sets the failed
  // mark.
  EXPECT_EQ(0, link.GetInkInfo(info));
  EXPECT_TRUE(link.Failed());

  // The time limit proves that no network attempt is made: the three calls and Disconnect must
  // return on the failed mark alone, within half a second together.
  DWORD start = GetTickCount();
  BYTE align[10] = {};
  EXPECT_EQ(0, link.GetAlignmentInfo(align));
  EXPECT_EQ(0, link.UpdateInkUsage(std::array<long, 7>{}.data()));
  EXPECT_FALSE(link.Usable({host.c_str(), "InkShare", "CVInkUtl.dll", &protocol}));
  link.Disconnect();
  EXPECT_LT(GetTickCount() - start, 500u);
}

TEST(InkRpc, ServerChecksTheCallerAndTheContext) {
  TestServer server("all");
  ASSERT_TRUE(server.Running());
  std::string host = ComputerName();
  RPC_BINDING_HANDLE local = nullptr, tcp = nullptr;
  unsigned char *localText = nullptr, *tcpText = nullptr;
  // Each successful bind leaves its own handle as the implicit one, so after both the global names
  // the TCP binding and has to be set back for local calls.
  ASSERT_EQ(1, BindRpcClient(&local, "ncalrpc", host.c_str(), nullptr, &localText));
  ASSERT_EQ(1, BindRpcClient(&tcp, "ncacn_ip_tcp", "127.0.0.1", nullptr, &tcpText,
                             server.Endpoint("ncacn_ip_tcp")));

  // One context, opened locally, used over both transports.
  g_hInkRpcBinding = local;
  long context = 0;
  ASSERT_EQ(0u, RaisedBy([&] { context = TSYOpenPrinterRpc((unsigned char*)"InkShare"); }));
  ASSERT_NE(0, context);
  long answer = 0;
  ASSERT_EQ(0u, RaisedBy([&] { answer = TSYInitInkCartRpc(context, (unsigned char*)"CVInkUtl.dll"); }));
  ASSERT_EQ(1, answer);

  BYTE align[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  BYTE info[156];
  long dots[7] = {1, 2, 3, 4, 5, 6, 7};
  // raised is the status expected as an exception, with 0 for a call that goes through. The
  // lambdas capture by reference and so share one context and the same buffers.
  struct Case {
    const char* name;
    bool overTcp;
    DWORD raised;
    std::function<void()> call;
  } cases[] = {
      // Anyone may read; changes need a local or authenticated caller. This
      // machine's RPC has no network authentication, so the TCP caller is
      // anonymous here.
      {"read over tcp", true, 0, [&] { answer = INKCART_GetInkInfoRpc(context, info); }},
      {"align over tcp", true, RPC_S_ACCESS_DENIED, [&] { INKCART_SetAlignmentInfoRpc(context, align); }},
      {"usage over tcp", true, RPC_S_ACCESS_DENIED, [&] { INKCART_UpdateInkUsageRpc(context, dots); }},
      {"replace over tcp", true, RPC_S_ACCESS_DENIED, [&] { INKCART_ReplaceInkCartridgeRpc(context, 0, 2, 1); }},
      {"park over tcp", true, RPC_S_ACCESS_DENIED, [&] { INKCART_ParkInkCartridgeRpc(context); }},
      {"unpark over tcp", true, RPC_S_ACCESS_DENIED, [&] { INKCART_UnParkInkCartridgeRpc(context); }},
      {"settings over tcp", true, RPC_S_ACCESS_DENIED,
       [&] { INKCART_SetAlignmentSettingsRpc(context, std::array<BYTE, 2176>{}.data(), 1); }},
      {"stop over tcp", true, RPC_S_ACCESS_DENIED, [&] { TSYStopServerRpc(); }},
      {"align locally", false, 0, [&] { answer = INKCART_SetAlignmentInfoRpc(context, align); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_hInkRpcBinding = c.overTcp ? tcp : local;
    // Only the status is compared here: a refused call never reaches the server routine, so there
    // is no answer to look at.
    EXPECT_EQ(c.raised, RaisedBy(c.call));
  }
  // The refused change left the value the local caller set; reads still work over TCP.
  g_hInkRpcBinding = tcp;
  // Starts as zeros, so a match with align shows that the bytes came from the server.
  BYTE read[10] = {};
  ASSERT_EQ(0u, RaisedBy([&] { answer = INKCART_GetAlignmentInfoRpc(context, read); }));
  EXPECT_EQ(1, answer);
  EXPECT_EQ(0, std::memcmp(read, align, 10));

  // A number the server never handed out, or one it has taken back, names nothing.
  g_hInkRpcBinding = local;
  // A bad number is not an RPC error: the call completes without raising and the server answers 0.
  for (long bad : {0L, context + 1000, -context}) {
    std::memset(info, 0xEE, sizeof info);
    ASSERT_EQ(0u, RaisedBy([&] { answer = INKCART_GetInkInfoRpc(bad, info); }));
    EXPECT_EQ(0, answer);
    // The server clears the buffer before it looks up the context, so the 0xEE filler must be gone
    // even though the answer is 0.
    EXPECT_EQ(0, info[0]);
  }
  ASSERT_EQ(0u, RaisedBy([&] { TSYClosePrinterRpc(context); }));
  // The number worked until the close, so this shows that closing takes it out of the table.
  ASSERT_EQ(0u, RaisedBy([&] { answer = INKCART_GetInkInfoRpc(context, info); }));
  EXPECT_EQ(0, answer);

  // The local caller may stop the server.
  ASSERT_EQ(0u, RaisedBy([&] { TSYStopServerRpc(); }));
  // After a stop, the server process waits up to 10 seconds for its "-answered" event before it
  // unregisters and exits, so that the stop call's reply can still get out.
  server.StopAnswered();
  EXPECT_TRUE(server.Ended(10000));

  g_hInkRpcBinding = nullptr;
  // Releasing a binding is local work and succeeds although the server has ended.
  EXPECT_EQ(1, FreeRpcBinding(&local, &localText));
  EXPECT_EQ(1, FreeRpcBinding(&tcp, &tcpText));
}

TEST(InkRpcAccess, OperationsByCaller) {
  using C = InkRpcCaller;
  // Each row gives an operation number and who may run it. Number 2 is the one row closed to
  // authenticated remote callers; rows such as 8 and 14 shut out anonymous callers alone. Numbers
  // 10 to 12 are not covered.
  struct Case {
    unsigned opnum;
    bool local, authenticated, anonymous;
  } cases[] = {
      {0, true, true, true},     {1, true, true, true},     {2, true, false, false},   {3, true, true, true},
      {4, true, true, true},     {5, true, true, true},     {6, true, true, true},     {7, true, true, true},
      {8, true, true, false},    {9, true, true, true},     {13, true, true, true},    {14, true, true, false},
      {15, true, true, false},   {16, true, true, false},   {17, true, true, true},    {18, true, true, false},
      {19, true, true, true},    {20, true, true, true},    {21, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opnum);
    EXPECT_EQ(c.local, InkRpcAccessFor(C::Local, c.opnum) == RPC_S_OK);
    EXPECT_EQ(c.authenticated, InkRpcAccessFor(C::RemoteAuthenticated, c.opnum) == RPC_S_OK);
    EXPECT_EQ(c.anonymous, InkRpcAccessFor(C::RemoteAnonymous, c.opnum) == RPC_S_OK);
    // A caller that cannot be classified is refused every listed operation, even those open to
    // anonymous callers.
    EXPECT_EQ(RPC_S_ACCESS_DENIED, InkRpcAccessFor(C::Unknown, c.opnum));
  }
}

// The records are addresses of local variables, which the table only stores and hands back.
TEST(InkRpcAccess, ContextTableHandsOutNumbersThatNameOnlyLiveRecords) {
  InkRpcContextTable table;
  int a = 0, b = 0;
  long first = table.Add(&a), second = table.Add(&b);
  EXPECT_NE(0, first);
  EXPECT_NE(0, second);
  EXPECT_NE(first, second);
  EXPECT_EQ(0, table.Add(nullptr));
  EXPECT_EQ(&b, table.Find(second));
  EXPECT_EQ(nullptr, table.Find(0));
  EXPECT_EQ(&a, table.Remove(first));
  EXPECT_EQ(nullptr, table.Find(first));
  // A second Remove gives null, so a caller that deletes what Remove returns, as the test server
  // does, cannot delete a record twice.
  EXPECT_EQ(nullptr, table.Remove(first));
}
