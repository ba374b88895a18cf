// Appends to the simulated device's files gathered in memory that every
// process of the device shares (the device's named shared block), so that a
// stream of print data blocks costs no file open per block. The gathered
// bytes belong to the file as much as the bytes already in it: every
// operation that reads, replaces or deletes the file flushes or discards them
// first, under the device's mutex, in whichever process it runs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace simdevice {

inline constexpr DWORD kPendingCapacity = 64 * 1024;

// Lives in the shared block; all zero is empty. Used under the device's mutex only.
struct PendingAppends {
  DWORD size;
  BYTE data[kPendingCapacity];
};

// Opens the file (created when missing), appends and closes it.
void AppendToFile(const std::string& path, const void* data, size_t size);

// Gathers bytes for the file at path; writes the gathered ones first when
// they would not fit, and writes a piece larger than the block at once.
// Without a block (null) every append goes to the file at once.
void AppendPending(PendingAppends* pending, const std::string& path, const void* data, size_t size);

// Writes the gathered bytes to the file at path.
void FlushPending(PendingAppends* pending, const std::string& path);

// Forgets the gathered bytes (the file is being deleted).
void DiscardPending(PendingAppends* pending);

}  // namespace simdevice
