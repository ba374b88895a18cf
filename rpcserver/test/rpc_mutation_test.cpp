// The ink RPC server as a careless or hostile client meets it, through the
// real RPC run time on this machine: a seeded run of calls of every operation
// with out-of-range contexts, colours, slots, cartridge types, counts, dot
// counts, alignment records and names; then requests whose marshalled bytes
// themselves are damaged (strings whose counts disagree, arrays cut short,
// operation numbers past the interface). Each call is answered or refused,
// and after each stretch of them the server still serves a sound client: it
// answers the ping and reads the shared printer's cartridges.
#include <gtest/gtest.h>
#include <windows.h>
#include <rpc.h>
#include <rpcndr.h>
#include <winspool.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/ink/ink_records.h"
#include "common/rpc/InkCartRpc.h"
#include "common/seh_guard.h"
#include "common/testing/mutation.h"
#include "common/testing/patience.h"
#include "rpcserver/test/server_fixture.h"

namespace {

constexpr uint32_t kSeed = 0xC07B9C01;
constexpr unsigned kOperations = 22;
constexpr unsigned kStopOperation = 2;


// The shared printer on the simulated device, and the server serving it.
class RpcMutation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ink_ = new SharedInkPrinter("K940Mutation");
    share_ = ink_->share();
    server_ = &ink_->server();
  }
  static void TearDownTestSuite() { delete ink_; }
  void SetUp() override { ASSERT_TRUE(ink_->ready()); }

  // A sound client: a context with the ink library, its cartridges read.
  static long SoundContext() {
    long context = 0, init = 0;
    Called([&] { context = TSYOpenPrinterRpc(Text(share_)); });
    if (!context) return 0;
    Called([&] { init = TSYInitInkCartRpc(context, Text("CVInkUtl.dll")); });
    return init == 1 ? context : 0;
  }
  static std::string ServerServes(long context) {
    long ping = -1, answer = 0;
    if (!Called([&] { ping = TSYPingServerRpc(); }) || ping != 0) return "no ping";
    _INKINFO info = {};
    if (!Called([&] { answer = INKCART_GetInkInfoRpc(context, reinterpret_cast<byte*>(&info)); })) return "fault";
    if (answer != 1 || info.nCartridges != 2) return "ink info " + std::to_string(answer);
    if (server_->Ended(0)) return "the server ended";
    return {};
  }

  static SharedInkPrinter* ink_;
  static std::string share_;
  static ServerProcess* server_;
};

SharedInkPrinter* RpcMutation::ink_;
std::string RpcMutation::share_;
ServerProcess* RpcMutation::server_;

// Catches: an out-of-range value handed on unchecked to the ink library (a
// slot, colour or type indexing its tables, a count writing past the eight
// alignment records, dot counts or alignment records it cannot take), a
// made-up or closed context taken for a record, a name that the server
// takes past its buffer; any of them ending the server or leaving it unable
// to serve the next sound call.
TEST_F(RpcMutation, OutOfRangeCallsLeaveTheServerServing) {
  const long good = SoundContext();
  ASSERT_NE(0, good);
  ASSERT_EQ("", ServerServes(good));
  long closed = SoundContext();
  Called([&] { TSYClosePrinterRpc(closed); });
  const long contexts[] = {0, -1, LONG_MAX, LONG_MIN, good, good + 1, closed, 0x00010000};
  const long values[] = {-1, 0, 1, 2, 3, 7, 8, 9, 100, 1000, SHRT_MAX, 0x10000, LONG_MAX, LONG_MIN};
  const std::string names[] = {"", std::string(300, 'N'), std::string(20000, 'x'), share_ + "\\..\\" + share_,
                               "\xFF\xFE\x80", "CVInkUtl.dll\\..\\CVInkUtl.dll", "%s%n%s%n"};
  std::mt19937 random(kSeed);
  auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
  auto bytes = [&](size_t size) {
    std::vector<byte> out(size);
    for (byte& b : out) b = static_cast<byte>(random() % 3 == 0 ? 0xFF : random());
    return out;
  };
  const size_t calls = MutationCaseCount(300, 40);
  for (size_t i = 0; i < calls; ++i) {
    unsigned operation = random() % kOperations;
    if (operation == kStopOperation) operation = 0;
    const long context = pick(contexts), a = pick(values), b = pick(values), c = pick(values);
    const std::string name = pick(names);
    std::vector<byte> in = bytes(2176);
    std::vector<byte> out(2176, 0xEE);
    long dots[7];
    for (long& d : dots) d = pick(values);
    const bool called = Called([&] {
      switch (operation) {
        case 0: TSYPingServerRpc(); break;
        case 1: TSYServerTraceRpc(Text(name)); break;
        case 3: {
          const long opened = TSYOpenPrinterRpc(Text(name));
          if (opened) TSYClosePrinterRpc(opened);
          break;
        }
        case 4: if (context != good) TSYClosePrinterRpc(context); break;
        case 5: if (context != good) TSYInitInkCartRpc(context, Text(name)); break;
        case 6: INKCART_GetInkInfoRpc(context, out.data()); break;
        case 7: INKCART_GetCachedInkInfoRpc(context, out.data()); break;
        case 8: INKCART_UpdateInkUsageRpc(context, dots); break;
        case 9: INKCART_GetInkRemainingRpc(context, a); break;
        case 10: INKCART_GetInkCapacityRpc(context, a); break;
        case 11: INKCART_IsInkLowRpc(context, a); break;
        case 12: INKCART_IsInkEmptyRpc(context, a); break;
        case 13: INKCART_IsInkInstalledRpc(context, a); break;
        case 14: INKCART_ReplaceInkCartridgeRpc(context, a, b, c); break;
        case 15: INKCART_UnParkInkCartridgeRpc(context); break;
        case 16: INKCART_ParkInkCartridgeRpc(context); break;
        case 17: INKCART_GetAlignmentInfoRpc(context, out.data()); break;
        case 18: INKCART_SetAlignmentInfoRpc(context, in.data()); break;
        case 19: INKCART_GetAlignmentRangeRpc(context, out.data()); break;
        case 20: INKCART_GetAlignmentSettingsRpc(context, out.data(), a); break;
        default: INKCART_SetAlignmentSettingsRpc(context, in.data(), a); break;
      }
    });
    const std::string where = "call " + std::to_string(i) + " (operation " + std::to_string(operation) +
                              ", context " + std::to_string(context) + ", values " + std::to_string(a) + " " +
                              std::to_string(b) + " " + std::to_string(c) + ")";
    ASSERT_TRUE(called) << where << ": the run time raised an exception";
    if (i % 25 == 24) {
      ASSERT_EQ("", ServerServes(good)) << where;
    }
  }
  ASSERT_EQ("", ServerServes(good));
  Called([&] { TSYClosePrinterRpc(good); });
}

// One request of the interface as raw marshalled bytes; the status of the
// exchange (RPC_S_OK when the server answered).
RPC_STATUS SendRaw(unsigned operation, const MutationBytes& body) {
  RPC_MESSAGE message = {};
  message.Handle = g_hInkRpcBinding;
  message.DataRepresentation = NDR_LOCAL_DATA_REPRESENTATION;
  message.RpcInterfaceInformation = InkCartRpc_v1_0_c_ifspec;
  message.ProcNum = operation;
  message.BufferLength = static_cast<unsigned>(body.size());
  RPC_STATUS status = I_RpcGetBuffer(&message);
  if (status != RPC_S_OK) return status;
  if (!body.empty()) std::memcpy(message.Buffer, body.data(), body.size());
  message.BufferLength = static_cast<unsigned>(body.size());
  status = I_RpcSendReceive(&message);
  if (status == RPC_S_OK) I_RpcFreeBuffer(&message);
  return status;
}

void Put32(MutationBytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A conformant, varying string: its maximum, offset and count, then its
// characters with the terminator.
void PutString(MutationBytes& out, const std::string& text) {
  const uint32_t count = static_cast<uint32_t>(text.size() + 1);
  Put32(out, count);
  Put32(out, 0);
  Put32(out, count);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  while (out.size() % 4) out.push_back(0);
}

// Catches: a request whose marshalled strings, arrays or counts lie about
// their size taken as it came (a read past the request in the server), an
// operation number past the interface dispatched, and a server that stops
// serving after any of them.
TEST_F(RpcMutation, DamagedRequestsAreRefusedAndTheServerServesOn) {
  const long good = SoundContext();
  ASSERT_NE(0, good);
  struct Request {
    unsigned operation;
    MutationBytes body;
    MutationLayout layout;
  };
  std::vector<Request> requests;
  {
    Request open{3, {}, {}};
    PutString(open.body, share_);
    open.layout.numbers = {{0, 4, false}, {4, 4, false}, {8, 4, false}};
    open.layout.boundaries = {0, 4, 8, 12};
    requests.push_back(open);
    Request init{5, {}, {}};
    Put32(init.body, 0x7FFF0001);
    PutString(init.body, "CVInkUtl.dll");
    init.layout.numbers = {{0, 4, false}, {4, 4, false}, {8, 4, false}, {12, 4, false}};
    init.layout.boundaries = {0, 4, 8, 12, 16};
    requests.push_back(init);
    Request trace{1, {}, {}};
    PutString(trace.body, "a trace line of the client");
    trace.layout.numbers = {{0, 4, false}, {4, 4, false}, {8, 4, false}};
    requests.push_back(trace);
    Request usage{8, {}, {}};
    Put32(usage.body, 0x7FFF0001);
    for (int i = 0; i < 7; ++i) Put32(usage.body, 100 * i);
    usage.layout.boundaries = {0, 4, 32};
    requests.push_back(usage);
    Request settings{21, {}, {}};
    Put32(settings.body, 0x7FFF0001);
    settings.body.resize(4 + 2176, 0x41);
    Put32(settings.body, 8);
    settings.layout.numbers = {{0, 4, false}, {4 + 2176, 4, false}};
    settings.layout.boundaries = {0, 4, 4 + 2176};
    requests.push_back(settings);
  }
  for (const Request& request : requests) {
    SCOPED_TRACE(request.operation);
    ASSERT_EQ(RPC_S_OK, SendRaw(request.operation, request.body)) << "the sound request";
    MutationRun run(request.body, request.layout, kSeed + request.operation);
    const size_t count = MutationCaseCount(80, 10);
    for (size_t index : run.Indexes(count)) {
      const MutationCase c = run.Case(index);
      SendRaw(request.operation, c.bytes);
      if (index % 10 == 0) {
        ASSERT_EQ("", ServerServes(good)) << "case " << index << " (" << c.what << ")";
      }
    }
    ASSERT_EQ("", ServerServes(good));
  }
  // Operation numbers past the interface are refused by the run time.
  for (unsigned operation : {kOperations, 100u, 0xFFFFu}) {
    EXPECT_NE(RPC_S_OK, SendRaw(operation, {})) << operation;
  }
  ASSERT_EQ("", ServerServes(good));
  Called([&] { TSYClosePrinterRpc(good); });
}

}  // namespace
