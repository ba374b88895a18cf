// The tests' reading of what the simulated device printed: its last job,
// decoded by the print-stream decoder. Never shipped.
#pragma once

#include <string>
#include <vector>

#include "device/core/sim_device.h"
#include "device/printstream/print_stream_decoder.h"

namespace printroad {

// The device's last job as one decoded job; false with the reason when the
// device has none or its data is not one whole job.
inline bool DecodeLastJob(simdevice::Device& device, printstream::DecodedJob* job, std::string* error) {
  const std::vector<simdevice::ReceivedJob> jobs = device.Jobs();
  if (jobs.empty()) return *error = "the device received no job", false;
  return printstream::DecodeOneJob(jobs.back().bytes.data(), jobs.back().bytes.size(), job, error);
}

}  // namespace printroad
