/*
 * Checks DevicePacket from both sides: the bytes Build produces, and the state, flags and port
 * calls that follow from parsed bytes. Most tests make a fresh DevicePacket and RecordingPort,
 * feed them through Parse, which goes by way of the public reply buffer as a poll would, and
 * compare the results with a table of cases. Two tests need more of Windows: one parses damaged
 * replies that end against an unreadable page, the other lets ClearStatus close a real message
 * box.
 */
#include "common/packets/device_packet.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/seh_guard.h"
#include "common/testing/patience.h"

namespace {

using Bytes = std::vector<BYTE>;

// Records the calls instead of reaching a spooler. The stored status holds just the latest value,
// while the vectors keep every call in order, so tests can check both the final status and the
// number of calls.
class RecordingPort : public DevicePacketPort {
 public:
  void StorePrinterStatus(DWORD status) override { stored = status; }
  void SetPortPrinterStatus(DWORD status) override { printerStatus.push_back(status); }
  void SetPortJobStatus(DWORD status) override { jobStatus.push_back(status); }
  void SetPortJob(DWORD command) override { jobCommands.push_back(command); }
  const wchar_t* PortPrinterName() override { return name.c_str(); }

  // This start value is no status the tests expect from a packet, so finding it unchanged means
  // StorePrinterStatus was not called.
  DWORD stored = 0xFFFFFFFF;
  std::vector<DWORD> printerStatus, jobStatus, jobCommands;
  // Must equal the title used in ShowPaperMessage, because ClearStatus finds the message box by
  // this name.
  std::wstring name = L"K940 Packet Test Printer";
};

// After a failed Build the length is 0, so this gives an empty vector, which is what the failing
// cases expect.
Bytes BuiltPacket(DevicePacket& packet) {
  return Bytes(packet.GetBuffer(), packet.GetBuffer() + packet.GetLength());
}

// An ASSERT leaves only the function it stands in, so an oversized input skips the parse but the
// calling test goes on.
void Parse(DevicePacket& packet, RecordingPort& port, const Bytes& bytes) {
  ASSERT_LE(bytes.size(), sizeof packet.replyBuffer);
  std::memcpy(packet.replyBuffer, bytes.data(), bytes.size());
  packet.ParseReplies(&port, static_cast<DWORD>(bytes.size()));
}

// A status report with the given entries.
Bytes Report(const Bytes& entries, BYTE count, BYTE first = 0) {
  Bytes p(10 + entries.size());
  // Bytes 8 and 9 are the caller's: the report byte and the entry count. The count is not checked
  // against the entries, so a case can claim 200 entries and supply one.
  const BYTE head[10] = {0xA5, 0, 0, 0x40, 0xF0, 0x73, 0, 0, first, count};
  std::copy(head, head + 10, p.begin());
  std::copy(entries.begin(), entries.end(), p.begin() + 10);
  // The length is filled in from the real size: three entry bytes make a 13-byte packet, and the
  // field holds 10.
  p[1] = static_cast<BYTE>((p.size() - 3) >> 8);
  p[2] = static_cast<BYTE>(p.size() - 3);
  return p;
}

// Covers fixed rows, rows with data and the refusals. The fixed row 0xFF0081E0 is given two data
// bytes and must still come out as 8 bytes. For 0x173E0 the 8 row bytes plus 251 make 259, over
// the limit; 248 data bytes would be the most that fit.
TEST(DevicePacket, BuildsEachRowByteForByte) {
  struct Case {
    DWORD key;
    Bytes data;
    BOOL reply;
    Bytes expected;  // empty: FALSE
  } cases[] = {
      {0x5, {}, FALSE, {0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00}},
      {0x83E0, {}, TRUE, {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01}},
      {0x10081E0, {0x03, 0x00, 0x01, 0x05}, FALSE,
       {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x03, 0x00, 0x01, 0x05}},
      {0x20081E0, {0x00, 0x10}, TRUE, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x10}},
      {0x173E0, {0x10}, TRUE, {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10}},
      {0xFF0081E0, {0x11, 0x22}, FALSE, {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x81, 0x00, 0xFF}},
      {0x205, {}, TRUE, {0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {0x1, {}, TRUE, {0xA5, 0x00, 0x03, 0x50, 0x01, 0x00}},
      {0x800083E0, {}, FALSE, {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x02}},
      {0x12345, {1}, TRUE, {}},
      {kEndOfTable, {}, FALSE, {}},
      {0x173E0, Bytes(251, 7), FALSE, {}},  // would not fit the 256-byte buffer
  };
  for (const Case& c : cases) {
    DevicePacket packet;
    BOOL built = packet.Build(c.key, static_cast<DWORD>(c.data.size()), c.data.data(), c.reply);
    EXPECT_EQ(built, c.expected.empty() ? FALSE : TRUE) << std::hex << c.key;
    EXPECT_EQ(BuiltPacket(packet), c.expected) << std::hex << c.key;
    // A refused Build returns before it sets requestFlags, so the flags are compared for built
    // packets only.
    if (built) {
      EXPECT_EQ(packet.requestFlags, c.reply ? 0x50 : 0x40);
    }
  }
}

TEST(DevicePacket, EachObjectBuildsInItsOwnBufferAndKeepsAReplyCopy) {
  DevicePacket a, b;
  RecordingPort port;
  ASSERT_TRUE(a.Build(0x5, 0, nullptr, FALSE));
  ASSERT_TRUE(b.Build(0x83E0, 0, nullptr, TRUE));
  EXPECT_NE(a.GetBuffer(), b.GetBuffer());
  EXPECT_EQ(BuiltPacket(a), (Bytes{0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00}));

  // Code 0x0001 has no case of its own in the parser, so it takes the default branch, which keeps
  // a copy.
  Bytes summary = {0xA5, 0x00, 0x05, 0x40, 0x01, 0x00, 'O', 'K'};
  Parse(a, port, summary);
  ASSERT_NE(a.GetLastReply(), nullptr);
  // The next poll overwrites the reply buffer; the last reply stays.
  Parse(a, port, Report({1, 0, 0}, 1));
  // The 13-byte report has overwritten all 8 bytes of the summary in the reply buffer, so a
  // pointer into that buffer would show the report here.
  EXPECT_EQ(Bytes(a.GetLastReply(), a.GetLastReply() + a.lastReplyLength()), summary);
  a.ClearLastReply();
  EXPECT_EQ(a.GetLastReply(), nullptr);
  Parse(a, port, summary);
  a.Build(0x5, 0, nullptr, FALSE);  // building forgets the last reply
  EXPECT_EQ(a.GetLastReply(), nullptr);
}

// Each case lists what must remain after its packets. In the extended cases the record length is 2
// plus the sub-record bytes: 16 stands for 2 + 5 + 4 + 5, where the first two sub-records are
// stepped over by size and the third reports the jam. Where parsing stops at an unknown type or
// sub-record, the job status is still set, since StatusReport does that after its loop.
TEST(DevicePacket, StatusReportsSetTheDeviceState) {
  struct Case {
    const char* what;
    std::vector<Bytes> packets;
    LONG state;
    BOOL waiting, error;
    LONG errorCode;
    DWORD stored;           // 0xFFFFFFFF: not stored
    DWORD lastJobStatus;    // 0xFFFFFFFF: not set
  } cases[] = {
      {"paper out", {Report({4, 0, 1}, 1)}, 1, TRUE, FALSE, 0, PRINTER_STATUS_PAPER_OUT,
       JOB_STATUS_USER_INTERVENTION},
      {"paper out then cleared", {Report({4, 0, 1, 0, 0}, 2)}, 0, FALSE, FALSE, 0, PRINTER_STATUS_PRINTING,
       JOB_STATUS_PRINTING},
      {"jam", {Report({4, 0, 2}, 1)}, 2, TRUE, FALSE, 0, PRINTER_STATUS_PAPER_JAM, JOB_STATUS_USER_INTERVENTION},
      {"cover open", {Report({4, 0, 3}, 1)}, 3, TRUE, FALSE, 0, PRINTER_STATUS_DOOR_OPEN,
       JOB_STATUS_USER_INTERVENTION},
      {"unknown state value", {Report({4, 0, 9}, 1)}, 9, TRUE, FALSE, 0, 0xFFFFFFFF, JOB_STATUS_USER_INTERVENTION},
      {"error Q ends the job", {Report({2, 0, 'Q'}, 1)}, 0, FALSE, TRUE, 'Q', 0xFFFFFFFF, JOB_STATUS_PRINTING},
      {"error C is only kept", {Report({2, 0, 'C'}, 1)}, 0, FALSE, FALSE, 'C', 0xFFFFFFFF, JOB_STATUS_PRINTING},
      {"byte 8 is 0x20", {Report({4, 0, 1}, 1, 0x20)}, 0, FALSE, TRUE, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {"byte 8 is 0x08", {Report({}, 0, 0x08)}, 0, FALSE, TRUE, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {"type 1 skipped", {Report({1, 7, 7, 4, 0, 2}, 2)}, 2, TRUE, FALSE, 0, PRINTER_STATUS_PAPER_JAM,
       JOB_STATUS_USER_INTERVENTION},
      {"unknown type stops, keeps what came before", {Report({4, 0, 2, 9, 0, 4, 0, 1}, 3)}, 2, TRUE, FALSE, 0,
       PRINTER_STATUS_PAPER_JAM, JOB_STATUS_USER_INTERVENTION},
      {"entry count past the packet", {Report({4, 0, 1}, 200)}, 1, TRUE, FALSE, 0, PRINTER_STATUS_PAPER_OUT,
       JOB_STATUS_USER_INTERVENTION},
      // Extended records: identifier 0x0012, kind 0x80 with the value.
      {"extended paper out", {Report({0x10, 0, 7, 0, 0, 0x00, 0x12, 0, 0x80, 4}, 1)}, 1, TRUE, FALSE, 0,
       PRINTER_STATUS_PAPER_OUT, JOB_STATUS_USER_INTERVENTION},
      {"extended jam after skipped records",
       {Report({0x10, 0, 16, 0, 0, 0x00, 0x10, 1, 2, 3, 0x00, 0x14, 1, 2, 0x00, 0x12, 0, 0x80, 6}, 1)}, 2, TRUE,
       FALSE, 0, PRINTER_STATUS_PAPER_JAM, JOB_STATUS_USER_INTERVENTION},
      {"extended cover open", {Report({0x10, 0, 7, 0, 0, 0x00, 0x12, 0, 0x80, 3}, 1)}, 3, FALSE, FALSE, 0,
       PRINTER_STATUS_DOOR_OPEN, JOB_STATUS_PRINTING},
      {"extended error", {Report({0x10, 0, 7, 0, 0, 0x00, 0x12, 0, 0x80, 5}, 1)}, 0, FALSE, TRUE, 0, 0xFFFFFFFF,
       JOB_STATUS_PRINTING},
      {"extended record ends the report", {Report({0x10, 0, 2, 0, 0, 4, 0, 1}, 2)}, 0, FALSE, FALSE, 0,
       0xFFFFFFFF, JOB_STATUS_PRINTING},
      {"extended length past the packet", {Report({0x10, 0xFF, 0xFF, 0, 0, 0x00, 0x12, 0, 0x80, 1}, 1)}, 1, TRUE,
       FALSE, 0, PRINTER_STATUS_PAPER_OUT, JOB_STATUS_USER_INTERVENTION},
      {"unknown sub-record ends the record", {Report({0x10, 0, 12, 0, 0, 0x00, 0x99, 0, 0, 0x00, 0x12, 0, 0x80, 1}, 1)},
       0, FALSE, FALSE, 0, 0xFFFFFFFF, JOB_STATUS_PRINTING},
  };
  for (const Case& c : cases) {
    DevicePacket packet;
    RecordingPort port;
    // All packets of a case go to the same object, one parse each, so state carries over from one
    // to the next.
    for (const Bytes& p : c.packets) Parse(packet, port, p);
    EXPECT_EQ(packet.deviceState, c.state) << c.what;
    EXPECT_EQ(packet.waitingFlag, c.waiting) << c.what;
    EXPECT_EQ(packet.errorFlag, c.error) << c.what;
    EXPECT_EQ(packet.lastErrorCode, c.errorCode) << c.what;
    EXPECT_EQ(port.stored, c.stored) << c.what;
    // A report sets the job status once, at its end; an empty list means it returned early, as
    // with byte 8 equal to 0x20.
    EXPECT_EQ(port.jobStatus.empty() ? 0xFFFFFFFF : port.jobStatus.back(), c.lastJobStatus) << c.what;
    EXPECT_EQ(packet.GetLastReply(), nullptr) << c.what;  // reports are no replies
  }
}

// The number of printer status calls shows how far the walk came: a start acknowledgement, a
// paper-out entry and an end acknowledgement each make one. A start acknowledgement with a whole
// report behind it gives 2, with a truncated report 1.
TEST(DevicePacket, RepliesAreParsedInOrderUntilOneIsBroken) {
  Bytes startAck = {0xA5, 0x00, 0x03, 0x40, 0x05, 0x00};
  Bytes endAck = {0xA5, 0x00, 0x03, 0x40, 0x05, 0x01};
  Bytes paperOut = Report({4, 0, 1}, 1);
  struct Case {
    const char* what;
    Bytes buffer;
    LONG state;
    BOOL endAck;
    size_t printerStatusCalls;
  } cases[] = {
      {"start ack then report", {}, 1, FALSE, 2},
      {"truncated second packet", {}, 0, FALSE, 1},
      {"bad start byte first", {}, 0, FALSE, 0},
      {"length below 3", {}, 0, FALSE, 0},
      {"report then end ack", {}, 0, TRUE, 2},
  };
  cases[0].buffer = startAck;
  cases[0].buffer.insert(cases[0].buffer.end(), paperOut.begin(), paperOut.end());
  cases[1].buffer = startAck;
  // The last byte is left off: the report's length field still says 13 bytes in all, but 12
  // remain, so none of it is parsed.
  cases[1].buffer.insert(cases[1].buffer.end(), paperOut.begin(), paperOut.end() - 1);
  cases[2].buffer = {0xA4, 0x00, 0x03, 0x40, 0x05, 0x00};
  cases[2].buffer.insert(cases[2].buffer.end(), paperOut.begin(), paperOut.end());
  // A length field of 1 means 4 bytes in all, too few for a command code. The walk stops there and
  // does not reach the intact acknowledgement behind it.
  cases[3].buffer = {0xA5, 0x00, 0x01, 0x40, 0xA5, 0x00, 0x03, 0x40, 0x05, 0x00};
  cases[4].buffer = paperOut;
  cases[4].buffer.insert(cases[4].buffer.end(), endAck.begin(), endAck.end());
  for (const Case& c : cases) {
    DevicePacket packet;
    RecordingPort port;
    Parse(packet, port, c.buffer);
    EXPECT_EQ(packet.deviceState, c.state) << c.what;
    EXPECT_EQ(packet.endAcknowledgedFlag, c.endAck) << c.what;
    EXPECT_EQ(port.printerStatus.size(), c.printerStatusCalls) << c.what;
  }
  // The end acknowledgement marks the job sent to the printer.
  DevicePacket packet;
  RecordingPort port;
  Parse(packet, port, cases[4].buffer);
  EXPECT_EQ(port.jobCommands, (std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER}));
  EXPECT_EQ(port.stored, 0u);
  ASSERT_NE(packet.GetLastReply(), nullptr);
  // Byte 5 tells the two acknowledgements apart: the codes 0x0105 and 0x0005 share the low byte
  // 0x05 in byte 4.
  EXPECT_EQ(packet.GetLastReply()[5], 0x01);
}

TEST(DevicePacket, TheDeviceEndingTheJobIsKeptAcrossFollowingPackets) {
  DevicePacket packet;
  RecordingPort port;
  Bytes buffer = {0xA5, 0x00, 0x03, 0x40, 0xFF, 0x01};
  // A type 1 entry changes no state, so the printer status of 0 from the end of job is still the
  // stored one afterwards.
  Bytes report = Report({1, 0, 0}, 1);
  buffer.insert(buffer.end(), report.begin(), report.end());
  Parse(packet, port, buffer);
  EXPECT_TRUE(packet.jobEndedFlag);
  EXPECT_EQ(port.stored, 0u);
  // A new buffer without an end of job clears the flag, so a caller has to look at it after each
  // parse.
  Parse(packet, port, report);
  EXPECT_FALSE(packet.jobEndedFlag);
  ASSERT_TRUE(packet.Build(0x5, 0, nullptr, FALSE));
  // Set by hand to show that building the job start request clears the flag without any parsing.
  packet.jobEndedFlag = TRUE;
  packet.Build(0x5, 0, nullptr, FALSE);
  EXPECT_FALSE(packet.jobEndedFlag);
}

// Replies with random damage, each placed right before a page that may not
// be read: parsing must neither crash nor read past the bytes it is given.
TEST(DevicePacket, DamagedRepliesNeverReadPastTheirBytes) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  DWORD page = info.dwPageSize;
  // Two adjacent pages, of which the second becomes unreadable, so that a read past the end of the
  // first faults at once.
  BYTE* area = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(area, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(area + page, page, PAGE_NOACCESS, &old));

  std::vector<Bytes> seeds = {
      Report({4, 0, 1, 0, 0, 2, 0, 'Q', 1, 0, 0}, 4),
      Report({0x10, 0, 22, 0, 0, 0x00, 0x10, 1, 2, 3, 0x00, 0x11, 1, 2, 0x00, 0x12, 0, 0x80, 1, 0x00, 0x13, 1, 2,
              3, 4, 5, 0x00, 0x14, 1, 2},
             1),
      {0xA5, 0x00, 0x03, 0x40, 0x05, 0x00, 0xA5, 0x00, 0x03, 0x40, 0xFF, 0x01},
      {0xA5, 0x00, 0x0A, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x10, 0x02, 0x09, 0x40},
  };
  // The fixed seed gives the same replies on each run, so the index in a failure message leads
  // back to the same bytes.
  std::mt19937 random(940);
  RecordingPort port;
  port.name.clear();  // no window search
  DevicePacket packet;
  for (int i = 0; i < 10000; ++i) {
    Bytes reply = seeds[random() % seeds.size()];
    int changes = 1 + random() % 4;
    for (int k = 0; k < changes; ++k) {
      switch (random() % 4) {
        case 0: reply[random() % reply.size()] = static_cast<BYTE>(random()); break;
        case 1: reply.resize(1 + random() % reply.size()); break;
        case 2: reply.push_back(static_cast<BYTE>(random())); break;
        default: reply[1 + random() % 2] = static_cast<BYTE>(random()); break;  // the length
      }
    }
    if (reply.size() > DevicePacket::kReplyBufferSize) reply.resize(DevicePacket::kReplyBufferSize);
    // The reply ends exactly at the page boundary: even one byte read beyond it touches the
    // unreadable page.
    BYTE* at = area + page - reply.size();
    std::memcpy(at, reply.data(), reply.size());
    DWORD code = 0;
    bool ok = SehGuard([&] { packet.ParseReplyBytes(&port, at, static_cast<DWORD>(reply.size())); }, &code);
    ASSERT_TRUE(ok) << "reply " << i << " exception " << std::hex << code;
    // Without the reset, state and flags from one damaged reply would carry over into the next;
    // the lists are emptied so they do not grow through 10000 rounds.
    packet.Reset();
    port.printerStatus.clear();
    port.jobStatus.clear();
  }
  // A count larger than the reply buffer is cut to it.
  std::memset(packet.replyBuffer, 0xA5, sizeof packet.replyBuffer);
  packet.ParseReplies(&port, 100000);
  VirtualFree(area, 0, MEM_RELEASE);
}

// MessageBoxA returns only when a button closes the box, so it runs on a thread of its own and
// hands the pressed button back through result. MB_RETRYCANCEL gives the box the Retry button that
// ClearStatus looks up by its identifier, 4.
DWORD WINAPI ShowPaperMessage(void* result) {
  *static_cast<int*>(result) =
      MessageBoxA(nullptr, "Paper out", "K940 Packet Test Printer", MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  return 0;
}

TEST(DevicePacket, ClearStatusPressesRetryOnThePaperMessage) {
  int answer = 0;
  HANDLE thread = CreateThread(nullptr, 0, ShowPaperMessage, &answer, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  HWND box = nullptr;
  // The box appears some time after the thread starts, so it is looked for every 20 ms; parsing
  // earlier could find no window to press.
  for (DWORD i = 0; i < Patient(500) && !box; ++i) {
    box = FindWindowA(nullptr, "K940 Packet Test Printer");
    if (!box) Sleep(20);
  }
  ASSERT_NE(box, nullptr) << "the message box did not come up";
  DevicePacket packet;
  RecordingPort port;
  // The paper-out state has to come first, because ClearStatus searches for the message only in
  // the paper-out and manual-feed states.
  Parse(packet, port, Report({4, 0, 1}, 1));
  EXPECT_EQ(port.stored, static_cast<DWORD>(PRINTER_STATUS_PAPER_OUT));
  Parse(packet, port, Report({0, 0}, 1));  // the device reports paper again
  // The click is only posted, so the box closes later. The thread writes answer before it ends,
  // which makes the value valid to read after this wait.
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  // Cancel would also end the thread, so the answer itself is what proves that Retry was pressed.
  EXPECT_EQ(answer, IDRETRY);
  EXPECT_EQ(packet.deviceState, 0);
  EXPECT_FALSE(packet.waitingFlag);
  EXPECT_EQ(port.stored, static_cast<DWORD>(PRINTER_STATUS_PRINTING));
}

}  // namespace
