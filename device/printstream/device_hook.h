// What the simulated K940 does with a print job it has received: it decodes
// the job's print data stream, writes each page as a BMP file into the
// device's folder (job-NNNN-page-M.bmp, with job-NNNN-print.txt listing the
// pages and their dots) and adds the dots it printed to its printed-dot
// registers. The channel library stand-in installs this hook.
#pragma once

#include <cstdint>

#include "device/core/sim_device.h"
#include "device/printstream/print_stream_decoder.h"

namespace printstream {

// Printed-dot registers: 0x0480 + colour, colours in the order of the
// device's dot-count block (cyan, magenta, yellow, black, photo cyan, photo
// magenta, photo black). They tally what the device printed; the dot
// counters that the ink library reads and writes (0x0400 + colour) are left
// to the host, which reports each job's dots itself.
inline constexpr uint16_t kRegPrintedDotsFirst = 0x0480;

// Handles one finished job as described above; a job whose data does not
// begin with a job record of the stream is left alone.
void PrintReceivedJob(const simdevice::ReceivedJob& job, simdevice::Device::JobContext& device);

// The seven colours of a decoded page, in the dot-count block's order.
void PageDotsByColour(const DecodedPage& page, uint32_t colours[7]);

}  // namespace printstream

// Hands PrintReceivedJob to the simulated device.
void InstallPrintStreamHook();
