// Requests of a careless application besides the capabilities and frames:
// memory transfers with buffers too small or missing, and triplets in
// states that do not take them, through the source manager to the
// installed source. Each is refused with its condition code and the
// session scans the chart afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/seh_guard.h"
#include "scanner/ds/test/careless_fixture.h"
#include "tools/twainscan/box_answerer.h"

namespace {

constexpr TW_UINT32 kBuffer = 60000;  // the source's preferred strip

// The states a test puts the source in.
enum class At { kOpen, kReady, kTransferring };

// Memory of a request's data: a record of each kind, big enough for any.
struct Data {
  alignas(8) BYTE bytes[1024] = {};
};

struct StateRow {
  At at;
  TW_UINT32 dg;
  TW_UINT16 dat, msg;
  bool withData;
  TW_UINT16 condition;
};

class StateTest : public CarelessAppTest {
 protected:
  void SetUp() override {
    CarelessAppTest::SetUp();
    ASSERT_EQ(session_.SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    ASSERT_EQ(session_.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
    ASSERT_EQ(session_.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Item(100)), TWRC_SUCCESS);
    ASSERT_EQ(session_.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, Fix32Item(100)), TWRC_SUCCESS);
  }

  // The source brought to the state: open, an image announced, or its first
  // strip taken.
  void Enter(At at) {
    session_.BackToOpen();
    if (at == At::kOpen) return;
    std::string error;
    ASSERT_TRUE(session_.EnableForImage(&error)) << error;
    TW_IMAGEINFO info = {};
    ASSERT_EQ(session_.Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    lineBytes_ = static_cast<TW_UINT32>(info.ImageWidth) * 3;
    if (at == At::kReady) return;
    std::vector<BYTE> strip(kBuffer);
    TW_IMAGEMEMXFER xfer = {};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, kBuffer, strip.data()};
    ASSERT_EQ(session_.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_SUCCESS);
  }

  TW_UINT32 lineBytes_ = 0;
};

// Triplets the source does not take in its state, or without their data:
// each refused with the code its state rules give.
TEST_F(StateTest, TripletsInTheWrongStateOrWithoutDataAreRefused) {
  constexpr TW_UINT32 kAudio = 4;
  const StateRow rows[] = {
      {At::kOpen, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, true, TWCC_SEQERROR},
      {At::kOpen, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, true, TWCC_SEQERROR},
      {At::kOpen, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, true, TWCC_SEQERROR},
      {At::kOpen, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, false, TWCC_SEQERROR},
      {At::kOpen, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, true, TWCC_SEQERROR},
      {At::kOpen, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, true, TWCC_SEQERROR},
      {At::kOpen, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, true, TWCC_SEQERROR},
      {At::kOpen, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, true, TWCC_SEQERROR},
      {At::kOpen, DG_CONTROL, DAT_IDENTITY, MSG_GET, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_CAPABILITY, MSG_GET, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_XFERGROUP, MSG_GET, false, TWCC_BADVALUE},
      {At::kOpen, DG_CONTROL, DAT_STATUS, MSG_SET, true, TWCC_BADPROTOCOL},
      {At::kOpen, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, true, TWCC_BADPROTOCOL},
      {At::kOpen, DG_CONTROL, DAT_SETUPMEMXFER, TW_UINT16(0xFFFF), true, TWCC_BADPROTOCOL},
      {At::kOpen, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETCURRENT, true, TWCC_BADPROTOCOL},
      {At::kOpen, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, false, TWCC_BADVALUE},
      {At::kOpen, DG_IMAGE, DAT_PALETTE8, MSG_GET, false, TWCC_BADVALUE},
      {At::kOpen, DG_IMAGE, TW_UINT16(0x0106), MSG_GET, true, TWCC_BADPROTOCOL},
      {At::kOpen, kAudio, DAT_IMAGEINFO, MSG_GET, true, TWCC_BADPROTOCOL},
      {At::kReady, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, true, TWCC_SEQERROR},
      {At::kReady, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, true, TWCC_BADPROTOCOL},
      {At::kReady, DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, true, TWCC_BADPROTOCOL},
      {At::kReady, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, false, TWCC_BADVALUE},
      {At::kReady, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, false, TWCC_BADVALUE},
      {At::kReady, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, false, TWCC_BADVALUE},
      {At::kReady, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, false, TWCC_BADVALUE},
      {At::kTransferring, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, true, TWCC_SEQERROR},
      {At::kTransferring, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, true, TWCC_BADPROTOCOL},
      {At::kTransferring, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, true, TWCC_SEQERROR},
      {At::kTransferring, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, true, TWCC_SEQERROR},
      {At::kTransferring, DG_CONTROL, DAT_XFERGROUP, MSG_GET, true, TWCC_SEQERROR},
      {At::kTransferring, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, true, TWCC_SEQERROR},
      {At::kTransferring, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, false, TWCC_BADVALUE},
  };
  BoxAnswerer answerer("ok", false);
  for (const StateRow& r : rows) {
    SCOPED_TRACE(::testing::Message() << "state " << int(r.at) << ", group " << r.dg << ", 0x" << std::hex << r.dat
                                      << " 0x" << r.msg << (r.withData ? "" : ", no data"));
    Enter(r.at);
    Data data;
    DWORD fault = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    ASSERT_TRUE(SehGuard([&] { rc = session_.Call(r.dg, r.dat, r.msg, r.withData ? data.bytes : nullptr); }, &fault))
        << "exception 0x" << std::hex << fault;
    EXPECT_EQ(rc, TWRC_FAILURE);
    EXPECT_EQ(session_.Condition(), r.condition);
  }
  EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0];
  ExpectAGoodScan();
}

// A memory strip the source cannot fill: too small for a line, no memory,
// memory that is not the application's. Each is refused with its code; a
// record without its memory ends the image (its transfer is over), and
// the next image scans.
TEST_F(StateTest, MemoryTransfersWithBuffersTooSmallOrMissingAreRefused) {
  const HGLOBAL freed = GlobalAlloc(GHND, kBuffer);
  GlobalFree(freed);
  std::vector<BYTE> memory(kBuffer);
  const struct {
    const char* what;
    TW_UINT32 flags;
    TW_UINT32 length;  // 0xFFFFFFFF: one byte short of a line
    void* memory;
    TW_UINT16 condition;
  } rows[] = {
      {"no bytes", TWMF_APPOWNS | TWMF_POINTER, 0, memory.data(), TWCC_BADVALUE},
      {"one byte", TWMF_APPOWNS | TWMF_POINTER, 1, memory.data(), TWCC_BADVALUE},
      {"a byte short of a line", TWMF_APPOWNS | TWMF_POINTER, 0xFFFFFFFF, memory.data(), TWCC_BADVALUE},
      {"neither pointer nor handle", TWMF_APPOWNS, kBuffer, memory.data(), TWCC_BADVALUE},
      {"a null pointer", TWMF_APPOWNS | TWMF_POINTER, kBuffer, nullptr, TWCC_OPERATIONERROR},
      {"a null handle", TWMF_APPOWNS | TWMF_HANDLE, kBuffer, nullptr, TWCC_OPERATIONERROR},
      {"a freed handle", TWMF_APPOWNS | TWMF_HANDLE, kBuffer, freed, TWCC_OPERATIONERROR},
      {"memory the source owns", TWMF_DSOWNS | TWMF_POINTER, kBuffer, memory.data(), TWCC_BADVALUE},
  };
  BoxAnswerer answerer("ok", false);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Enter(At::kReady);
    TW_IMAGEMEMXFER xfer = {};
    xfer.Memory = {r.flags, r.length == 0xFFFFFFFF ? lineBytes_ - 1 : r.length, r.memory};
    DWORD fault = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    ASSERT_TRUE(SehGuard([&] { rc = session_.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer); }, &fault))
        << "exception 0x" << std::hex << fault;
    EXPECT_EQ(rc, TWRC_FAILURE);
    EXPECT_EQ(session_.Condition(), r.condition);
    // The image is over: the next strip is refused too.
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, kBuffer, memory.data()};
    EXPECT_NE(session_.Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_SUCCESS);
    session_.Condition();
  }
  EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0];
  ExpectAGoodScan();
}

}  // namespace
