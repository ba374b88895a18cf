// scanner.txt: the simulated scanner's state between calls, one field a
// line; texts and byte blocks in hex so a line never breaks.
#include "device/scanner/scanner_state.h"

#include <sstream>

#include "device/core/hex_text.h"

namespace simdevice {

namespace {

std::string HexOf(const std::string& text) { return Hex(std::vector<uint8_t>(text.begin(), text.end())); }

std::string TextOf(const std::string& hex) {
  std::vector<uint8_t> bytes = FromHex(hex);
  return std::string(bytes.begin(), bytes.end());
}

// The numeric fields of ScannerValues by their names in the file.
template <class V, class F>
void ForEachNumber(V& v, F&& f) {
  // V is deduced const in Serialise and mutable in Parse, so one list of names serves both
  // directions; a number left out here is neither saved nor restored.
  f("max_resolution", v.maxResolution);
  f("base_resolution", v.baseResolution);
  f("optics_x", v.opticsX);
  f("optics_y", v.opticsY);
  f("word8", v.word8);
  f("bed_width", v.bedWidth);
  f("bed_height", v.bedHeight);
  f("feeder_width", v.feederWidth);
  f("feeder_height", v.feederHeight);
  f("lenses", v.lenses);
  f("colour_flags", v.colourFlags);
  f("byte42", v.byte42);
  f("byte44", v.byte44);
  f("word12", v.word12);
}

template <class V, class F>
void ForEachText(V& v, F&& f) {
  f("vendor", v.vendor);
  f("product", v.product);
  f("revision", v.revision);
  f("identity_vendor", v.identityVendor);
  f("identity_product", v.identityProduct);
}

}  // namespace

std::string Scanner::State::Serialise() const {
  std::ostringstream out;
  ForEachNumber(values, [&](const char* name, const int& value) { out << name << " " << value << "\n"; });
  ForEachText(values, [&](const char* name, const std::string& value) { out << name << " " << HexOf(value) << "\n"; });
  out << "adapter " << values.adapter << "\n"
      << "accepted_port " << values.acceptedPort << "\n"
      << "handle " << handle << "\n"
      << "reserved " << reserved << " " << reservation << " " << nextReservation << "\n"
      << "window " << Hex(window) << "\n"
      << "lookup_table " << Hex(lookupTable) << "\n"
      << "scan " << scanning << " " << page << " " << position << "\n"
      << "feeder " << feederSheets << " " << sheetsTaken << "\n"
      << "raw_file " << rawFile << "\n"
      << "replies_damaged " << repliesDamaged << "\n";
  // One line a fault, in list order, which Parse rebuilds with push_back; Strike takes the first
  // match, so the order has to survive.
  for (const ScanFault& f : faults) {
    out << "fault " << int(f.kind) << " " << f.call << " " << f.value << " " << f.skip << " " << f.times << "\n";
  }
  return out.str();
}

// Starting from a default State keeps old faults from piling up and gives fields whose lines are
// absent their defaults; a line with an unknown key is passed over.
void Scanner::State::Parse(const std::string& text) {
  *this = State();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Each line gets a stream of its own, so a value that fails to read does not spoil the lines
    // after it.
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    bool known = false;
    ForEachNumber(values, [&](const char* name, int& value) {
      if (key == name) fields >> value, known = true;
    });
    ForEachText(values, [&](const char* name, std::string& value) {
      if (key != name) return;
      std::string hex;
      fields >> hex;
      value = TextOf(hex);
      known = true;
    });
    if (known) continue;
    std::string hex;
    if (key == "adapter") {
      fields >> values.adapter;
    } else if (key == "accepted_port") {
      fields >> values.acceptedPort;
    } else if (key == "handle") {
      fields >> handle;
    } else if (key == "reserved") {
      fields >> reserved >> reservation >> nextReservation;
    } else if (key == "window") {
      fields >> hex;
      window = FromHex(hex);
    } else if (key == "lookup_table") {
      fields >> hex;
      lookupTable = FromHex(hex);
    } else if (key == "scan") {
      fields >> scanning >> page >> position;
    } else if (key == "feeder") {
      fields >> feederSheets >> sheetsTaken;
    } else if (key == "raw_file") {
      fields >> rawFile;
    } else if (key == "replies_damaged") {
      fields >> repliesDamaged;
    } else if (key == "fault") {
      ScanFault f;
      // The stream cannot read an enum class, and its uint8_t base would be read as one character,
      // so the kind goes through an int.
      int kind = 0;
      fields >> kind >> f.call >> f.value >> f.skip >> f.times;
      f.kind = static_cast<ScanFaultKind>(kind);
      faults.push_back(f);
    }
  }
}

// Take two Condition faults for one call, skip 0 and skip 1, each once: the first call returns the
// first and counts the second's skip down to 0, the second call returns the second. The pointer
// leads to struck_, so it holds only until the next Strike or Parse.
const ScanFault* Scanner::State::Strike(int call, ScanFaultKind kind) {
  bool found = false;
  for (auto it = faults.begin(); it != faults.end();) {
    if (it->kind != kind || (it->call != kCallAny && it->call != call)) {
      ++it;
      continue;
    }
    if (it->skip > 0) {
      --it->skip;
      ++it;
      continue;
    }
    // A second fault that is due waits untouched: its times are not spent by a call that another
    // fault has struck.
    if (found) {
      ++it;
      continue;
    }
    found = true;
    // Copied before the count and the erase below, so the caller still gets the fault after its
    // list entry is gone.
    struck_ = *it;
    // Only a positive count runs down; at -1 the fault stays in the list and strikes again.
    if (it->times > 0 && --it->times == 0) {
      it = faults.erase(it);
    } else {
      ++it;
    }
  }
  return found ? &struck_ : nullptr;
}

}  // namespace simdevice
