// The port without a whole channel library. Built twice into folders of
// their own: once with no QZVJMDM.DLL beside it, once beside a library that
// lacks FlushChannel and SetTimeouts (K940_PARTIAL_LIBRARY).
#include <gtest/gtest.h>

#include <string>

#include "device/core/sim_device.h"
#include "utility/services/test/test_device.h"
#include "utility/services/mfp_services.h"

namespace utility {
namespace {

using simdevice::LogKind;

const std::string kFolder = test_support::UseDeviceFolder("k940-utility-port-library-tests");

class PortLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.Reset();
  }
  simdevice::Device device_{kFolder};
};

#if !defined(K940_PARTIAL_LIBRARY)

TEST_F(PortLibraryTest, WithoutTheLibraryEveryOperationGives120AndNothingOpens) {
  MFPServices services;
  MFPPort& port = services.port();
  EXPECT_FALSE(port.loaded());
  EXPECT_EQ(port.Open("STATUS"), 120u);
  BYTE packet[15] = {}, reply[18];
  EXPECT_EQ(port.SendCommand(packet, 7, reply, 18), 120u);
  EXPECT_EQ(port.PollEvent(), 120u);
  EXPECT_EQ(services.SendPacket(kCommandRead, packet, 7, reply, 18), kBusyOrClosed);
  EXPECT_FALSE(port.isOpen());
  EXPECT_TRUE(device_.ReadLog().empty());
}

#else

TEST_F(PortLibraryTest, WithoutFlushTheOpenedChannelIsClosedAgainWith120) {
  MFPPort port;
  EXPECT_TRUE(port.loaded());
  EXPECT_EQ(port.Open("STATUS"), 120u);
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(device_.IsOpen("STATUS"));
  int opens = 0, closes = 0;
  for (auto& e : device_.ReadLog()) {
    opens += e.kind == LogKind::Open;
    closes += e.kind == LogKind::Close;
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 1);
  BYTE packet[7] = {}, reply[9];
  EXPECT_EQ(port.SendCommand(packet, 7, reply, 9), 120u);
}

#endif

}  // namespace
}  // namespace utility
