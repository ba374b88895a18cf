// The driver's printer shared from this machine, as a print server shares
// it: the ink RPC server CVTSYSRV in the driver folder, started by the
// driver when the printer is set up, and a client printer on the share's
// network name whose ink is read through that server. Never shipped.
#pragma once

#include <string>

#include "common/inkcart/inkcart_client.h"

namespace printroad {

struct PrintServerRun {
  bool serverStarted = false;  // the server's window came up after the shared printer was set up
  bool throughServer = false;  // the client's read reached the server (the protocol it used is stored)
  bool sameAsDirect = false;   // the client's ink information equals the shared printer's own read
  bool serverEnded = false;    // the server ended once both printers were deleted
  std::string protocol;        // the protocol sequence that reached the server
  std::string difference;      // what differed, when the two reads differ
  _INKINFO client = {};        // the ink information the client read
};

// With the road open (its device and language monitor set up): the server
// and the libraries it loads installed in the driver folder's 3\, a printer
// of the driver shared as shareName, a client printer on
// "\\<computer>\<shareName>"; the ink read on the shared printer and through
// the client, then both printers deleted and the server waited for. The
// server's files leave the driver folder again. False with the reason when
// a step cannot be taken; the run then tells how far it came.
bool InkThroughPrintServer(const std::wstring& shareName, PrintServerRun* run, std::string* error);

// The summary's lines: the ink through the server ("same as direct", or
// what differed or failed), and the server's end.
std::string PrintServerLine(const PrintServerRun& run, const std::string& error);
std::string PrintServerEndLine(const PrintServerRun& run);

}  // namespace printroad
