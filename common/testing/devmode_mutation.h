// What the mutation runs over the suite's device modes, and the user paper
// file made of their custom paper blocks, know of those records
// (common/devmode.h): where their fields start, which of them are sizes,
// counts and codes, and which are fixed texts.
#pragma once

#include "common/testing/mutation.h"

// The 618-byte EXTDEVMODE of the exchange file, the spool file and the pages.
MutationLayout ExtDevModeLayout();
// The 1288-byte EXTDEVMODEW the driver hands to the print subsystem.
MutationLayout ExtDevModeWLayout();
// A bare DEVMODEW of `size` bytes (no driver extra): its public fields only.
MutationLayout PublicDevModeWLayout(size_t size);

// CVCPaper.dat of `records` records: the signature and count, then a width,
// a length and a 48-byte custom paper block a record.
MutationLayout UserPaperFileLayout(size_t records);

// The record's bytes.
template <class Record>
MutationBytes BytesOf(const Record& record) {
  const auto* p = reinterpret_cast<const unsigned char*>(&record);
  return MutationBytes(p, p + sizeof record);
}
