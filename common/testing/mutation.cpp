// Case generation of the seeded mutation runs: the systematic damages a format's
// layout suggests, then random mixes drawn from (seed, index) alone.
#include "common/testing/mutation.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <windows.h>

#include "common/testing/patience.h"

namespace {

// Values a number field is set to: 0, 1, -1, the sign bits, the largest.
constexpr uint32_t kNumberValues[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x8000, 0x7FFF, 0x80};
constexpr BYTE kByteValues[] = {0x00, 0xFF, 0x7F, 0x80};
constexpr uint32_t kLongValues[] = {300, 4096, 70000};
// Number texts at the edges of parsing: negative, 2^32, beyond 64 bits, one below the 32-bit
// minimum, hexadecimal, empty and with an exponent.
const char* const kNumberTexts[] = {"-1", "4294967296", "99999999999999999999", "-2147483649", "0x7FFFFFFF", "", "1e9"};
constexpr size_t kNumberTextCount = sizeof kNumberTexts / sizeof kNumberTexts[0];

// Offsets into the text, in rising order. "A=1\r\n" gives start 0, separator 1, separatorEnd 2,
// valueEnd 3, end 5. Without a separator, separator and separatorEnd both equal valueEnd.
struct Line {
  size_t start, separator, separatorEnd, valueEnd, end;  // end: past the line end
  bool hasSeparator;
};

// The lines of a text, split at '\n' (a '\r' before it belongs to the line end).
std::vector<Line> Lines(const MutationBytes& b) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < b.size()) {
    size_t nl = start;
    while (nl < b.size() && b[nl] != '\n') ++nl;
    size_t valueEnd = nl;
    if (valueEnd > start && b[valueEnd - 1] == '\r') --valueEnd;
    Line line{start, valueEnd, valueEnd, valueEnd, nl < b.size() ? nl + 1 : nl, false};
    // The first '=' wins over blanks, so "a b=c" splits at the '='. Only a line without one is
    // split at its first run of blanks, and that whole run is the separator.
    auto eq = std::find(b.begin() + start, b.begin() + valueEnd, '=');
    if (eq != b.begin() + valueEnd) {
      line.separator = eq - b.begin();
      line.separatorEnd = line.separator + 1;
      line.hasSeparator = true;
    } else {
      size_t k = start;
      while (k < valueEnd && b[k] != ' ' && b[k] != '\t') ++k;
      if (k < valueEnd) {
        line.separator = k;
        while (k < valueEnd && (b[k] == ' ' || b[k] == '\t')) ++k;
        line.separatorEnd = k;
        line.hasSeparator = true;
      }
    }
    lines.push_back(line);
    start = line.end;
  }
  return lines;
}

// With from == to nothing is erased and the text is just inserted.
void Replace(MutationBytes& b, size_t from, size_t to, const std::string& with) {
  b.erase(b.begin() + from, b.begin() + to);
  b.insert(b.begin() + from, with.begin(), with.end());
}

}  // namespace

MutationLayout TextLayout(const std::string& text) {
  MutationLayout layout;
  layout.text = true;
  for (const Line& line : Lines(MutationBytes(text.begin(), text.end()))) {
    layout.boundaries.push_back(line.start);
    if (line.hasSeparator) layout.boundaries.push_back(line.separator);
    layout.boundaries.push_back(line.valueEnd);
  }
  return layout;
}

// Applies one step to its own copy of the bytes. Steps whose field, line or byte does not exist
// leave the bytes as they are, which matters because an earlier step may have shortened them while
// the layout still describes the sound input.
MutationBytes ApplyMutation(const MutationStep& step, const MutationLayout& layout, MutationBytes b) {
  switch (step.kind) {
    case MutationStep::kFlipBit:
      if (step.at < b.size()) b[step.at] ^= BYTE(1u << (step.value & 7));
      break;
    case MutationStep::kSetByte:
      if (step.at < b.size()) b[step.at] = BYTE(step.value);
      break;
    case MutationStep::kSetNumber: {
      if (step.at >= layout.numbers.size()) break;
      const MutationField& f = layout.numbers[step.at];
      for (size_t k = 0; k < f.width && f.offset + k < b.size(); ++k) {
        // 0x8000 in a 2-byte little-endian field is written as 00 80. Bytes of a field beyond the
        // fourth get 0, since shifting a 32-bit value by 32 or more is undefined.
        size_t shift = 8 * (f.bigEndian ? f.width - 1 - k : k);
        b[f.offset + k] = shift < 32 ? BYTE(step.value >> shift) : 0;
      }
      break;
    }
    case MutationStep::kCut:
      // Only shortens; without the test resize would pad the input with zeros.
      if (step.at < b.size()) b.resize(step.at);
      break;
    case MutationStep::kGrow:
      for (uint32_t k = 0; k < step.value; ++k) b.push_back(BYTE(0xA5 + k));
      break;
    case MutationStep::kInsert: {
      size_t at = std::min(step.at, b.size());
      b.insert(b.begin() + at, step.value, BYTE(0x5A));
      break;
    }
    case MutationStep::kUnterminate: {
      if (step.at >= layout.strings.size()) break;
      const MutationField& f = layout.strings[step.at];
      // Letters over the full width leave no NUL in the field, so a reader that relies on one runs
      // on into the bytes behind it.
      for (size_t k = 0; k < f.width && f.offset + k < b.size(); ++k) b[f.offset + k] = BYTE('A' + k % 26);
      break;
    }
    case MutationStep::kNoSeparator:
    case MutationStep::kLongValue:
    case MutationStep::kNumberText:
    case MutationStep::kNoLineEnd: {
      // Split afresh from the current bytes, because earlier steps may have moved, joined or
      // removed lines.
      std::vector<Line> lines = Lines(b);
      if (step.at >= lines.size()) break;
      const Line& l = lines[step.at];
      if (step.kind == MutationStep::kNoSeparator) {
        if (l.hasSeparator) b.erase(b.begin() + l.separator, b.begin() + l.separatorEnd);
      } else if (step.kind == MutationStep::kLongValue) {
        std::string value(step.value, 'V');
        // Every eighth character is a running digit (index 7 is '0', index 15 is '1'), which shows
        // how much of the value survived where it turns up again.
        for (size_t k = 7; k < value.size(); k += 8) value[k] = char('0' + k / 8 % 10);
        // A line without a separator gets an '=' first, so "A" becomes "A=VVV...".
        Replace(b, l.hasSeparator ? l.separatorEnd : l.valueEnd, l.valueEnd, (l.hasSeparator ? "" : "=") + value);
      } else if (step.kind == MutationStep::kNumberText) {
        Replace(b, l.hasSeparator ? l.separatorEnd : l.valueEnd, l.valueEnd,
                std::string(l.hasSeparator ? "" : "=") + kNumberTexts[step.value % kNumberTextCount]);
      } else {
        // Joins the line to the next one: "A=1\r\nB=2" becomes "A=1B=2".
        b.erase(b.begin() + l.valueEnd, b.begin() + l.end);
      }
      break;
    }
  }
  return b;
}

std::string DescribeMutation(const MutationStep& s) {
  char text[96];
  switch (s.kind) {
    case MutationStep::kFlipBit: snprintf(text, sizeof text, "bit %u of byte %u flipped", s.value & 7, unsigned(s.at)); break;
    case MutationStep::kSetByte: snprintf(text, sizeof text, "byte %u set to 0x%02X", unsigned(s.at), s.value & 0xFF); break;
    case MutationStep::kSetNumber: snprintf(text, sizeof text, "number field %u set to 0x%X", unsigned(s.at), s.value); break;
    case MutationStep::kCut: snprintf(text, sizeof text, "cut to %u bytes", unsigned(s.at)); break;
    case MutationStep::kGrow: snprintf(text, sizeof text, "grown by %u bytes", s.value); break;
    case MutationStep::kInsert: snprintf(text, sizeof text, "%u bytes inserted at %u", s.value, unsigned(s.at)); break;
    case MutationStep::kUnterminate: snprintf(text, sizeof text, "text field %u without terminator", unsigned(s.at)); break;
    case MutationStep::kNoSeparator: snprintf(text, sizeof text, "line %u without separator", unsigned(s.at)); break;
    case MutationStep::kLongValue: snprintf(text, sizeof text, "line %u with a value of %u characters", unsigned(s.at), s.value); break;
    case MutationStep::kNumberText:
      snprintf(text, sizeof text, "line %u with the value \"%s\"", unsigned(s.at), kNumberTexts[s.value % kNumberTextCount]);
      break;
    case MutationStep::kNoLineEnd: snprintf(text, sizeof text, "line %u without its line end", unsigned(s.at)); break;
  }
  return text;
}

// Builds the systematic damages in a fixed order: cuts, number values, unterminated texts, line
// damages, growth. Case uses the position in this list as the case index, so changing the order
// changes which damage an index names.
MutationRun::MutationRun(MutationBytes sound, MutationLayout layout, uint32_t seed)
    : sound_(std::move(sound)), layout_(std::move(layout)), seed_(seed) {
  std::vector<size_t> cuts{0};
  for (size_t b : layout_.boundaries) {
    for (size_t at : {b - 1, b, b + 1}) cuts.push_back(at);  // b - 1 of 0 wraps and is dropped below
  }
  // Also cuts right behind each number, where the field is whole but what follows is missing. A
  // number at 4 of width 4 gives cuts at 3, 4, 5 and 8.
  for (const MutationField& f : layout_.numbers) cuts.push_back(f.offset + f.width);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (size_t at : cuts) {
    // Keeps real cuts only: the full length and the wrapped offset are not below the size.
    if (at < sound_.size()) systematic_.push_back({MutationStep::kCut, at, 0});
  }
  for (size_t i = 0; i < layout_.numbers.size(); ++i) {
    std::vector<uint32_t> seen;
    // Values that are equal within the field's width would give the same case twice. Four bytes
    // keep all eight values, two bytes six and one byte four. Width 4 is handled apart because
    // shifting by 32 is undefined.
    uint32_t mask = layout_.numbers[i].width >= 4 ? 0xFFFFFFFFu : (1u << (8 * layout_.numbers[i].width)) - 1;
    for (uint32_t v : kNumberValues) {
      if (std::find(seen.begin(), seen.end(), v & mask) != seen.end()) continue;
      seen.push_back(v & mask);
      systematic_.push_back({MutationStep::kSetNumber, i, v});
    }
  }
  for (size_t i = 0; i < layout_.strings.size(); ++i) systematic_.push_back({MutationStep::kUnterminate, i, 0});
  if (layout_.text) {
    lines_ = Lines(sound_).size();
    for (size_t i = 0; i < lines_; ++i) {
      systematic_.push_back({MutationStep::kNoSeparator, i, 0});
      systematic_.push_back({MutationStep::kLongValue, i, kLongValues[i % 3]});
      systematic_.push_back({MutationStep::kNumberText, i, uint32_t(i)});
      systematic_.push_back({MutationStep::kNoLineEnd, i, 0});
    }
  }
  systematic_.push_back({MutationStep::kGrow, 0, 1});
  systematic_.push_back({MutationStep::kGrow, 0, 65536});
}

MutationRun::MutationRun(const std::string& soundText, uint32_t seed)
    : MutationRun(MutationBytes(soundText.begin(), soundText.end()), TextLayout(soundText), seed) {}

// Turns three random draws into one step that suits the current bytes. A binary layout has nine
// choices, a text layout three more for its lines; bit flips hold two of them and so come up most
// readily.
MutationStep MutationRun::RandomStep(uint32_t pick, uint32_t where, uint32_t value, const MutationBytes& b) const {
  // At least 1, because an earlier cut may have emptied the input and the modulo below must not
  // divide by zero.
  size_t size = std::max<size_t>(b.size(), 1);
  size_t at = where % size;
  const size_t boundaries = layout_.boundaries.size();
  switch (pick % (layout_.text ? 12 : 9)) {
    case 0:
    case 1: return {MutationStep::kFlipBit, at, value};
    // Four times in five one of the edge values, otherwise an arbitrary byte; ApplyMutation keeps
    // the low eight bits.
    case 2: return {MutationStep::kSetByte, at, value % 5 < 4 ? kByteValues[value % 5] : value >> 8};
    case 3: return {MutationStep::kSetByte, at, value};
    case 4:
      if (!layout_.numbers.empty()) {
        // Eight times in ten an edge value, once the current size plus one, as a length that
        // claims a byte too many, and once the raw draw.
        uint32_t v = value % 10 < 8 ? kNumberValues[value % 8] : (value % 10 == 8 ? uint32_t(b.size() + 1) : value);
        return {MutationStep::kSetNumber, where % layout_.numbers.size(), v};
      }
      return {MutationStep::kFlipBit, at, value};
    case 5:
      // One before, at or one after a boundary. Before boundary 0 the offset wraps to a huge one,
      // which ApplyMutation ignores.
      if (boundaries) return {MutationStep::kCut, layout_.boundaries[where % boundaries] + value % 3 - 1, 0};
      return {MutationStep::kCut, at, 0};
    // Mostly 1 to 64 bytes; one time in four a length below 70000.
    case 6: return {MutationStep::kGrow, 0, value % 4 ? value % 64 + 1 : value % 70000};
    case 7:
      if (boundaries) return {MutationStep::kInsert, layout_.boundaries[where % boundaries], value % 16 + 1};
      return {MutationStep::kInsert, at, value % 16 + 1};
    case 8:
      if (!layout_.strings.empty()) return {MutationStep::kUnterminate, where % layout_.strings.size(), 0};
      return {MutationStep::kSetByte, at, kByteValues[value % 4]};
    case 9: return {MutationStep::kNoSeparator, where % std::max<size_t>(lines_, 1), 0};
    case 10: return {MutationStep::kLongValue, where % std::max<size_t>(lines_, 1), kLongValues[value % 3]};
    // The lowest bit chooses the kind, and the remaining bits choose the number text.
    default:
      return {value & 1 ? MutationStep::kNumberText : MutationStep::kNoLineEnd, where % std::max<size_t>(lines_, 1),
              value >> 1};
  }
}

// Indexes below the systematic count give that one damage, higher ones a random mix. Nothing is
// kept between calls, so a failing case can be rebuilt from its index alone.
MutationCase MutationRun::Case(size_t index) const {
  MutationCase c;
  if (index < systematic_.size()) {
    c.bytes = ApplyMutation(systematic_[index], layout_, sound_);
    c.what = DescribeMutation(systematic_[index]);
    return c;
  }
  // Two shifts by 16 give the upper half of the index; a single shift by 32 would be undefined
  // where size_t has 32 bits.
  std::seed_seq seq{seed_, uint32_t(index), uint32_t(index >> 16 >> 16)};
  std::mt19937 random(seq);
  c.bytes = sound_;
  int steps = 1 + int(random() % 4);
  for (int i = 0; i < steps; ++i) {
    // Separate declarators draw in a fixed order. As arguments of the call below the order would
    // be unspecified, and the same index could give another case with another compiler.
    uint32_t pick = random(), where = random(), value = random();
    MutationStep step = RandomStep(pick, where, value, c.bytes);
    c.bytes = ApplyMutation(step, layout_, std::move(c.bytes));
    c.what += (i ? "; " : "") + DescribeMutation(step);
  }
  return c;
}

std::vector<size_t> MutationRun::Indexes(size_t count) const {
  std::vector<size_t> indexes;
  const size_t total = systematic_.size();
  // When the systematic cases fit into half the count, plain 0 to count - 1 covers them all and
  // fills up with random ones.
  if (total <= count / 2) {
    for (size_t i = 0; i < count; ++i) indexes.push_back(i);
    return indexes;
  }
  // Otherwise half the count is spread evenly over the systematic cases and the rest is random.
  // With 100 systematic cases and a count of 20 that is 0, 10, ... 90, then 110 to 119.
  for (size_t i = 0; i < count / 2; ++i) indexes.push_back(i * total / (count / 2));
  for (size_t i = indexes.size(); i < count; ++i) indexes.push_back(total + i);
  return indexes;
}

// A higher patience divides the number of cases down, but not below `least`.
size_t MutationCaseCount(size_t onPc, size_t least) {
  return std::max<size_t>(least, onPc / TestPatience());
}

GuardedCopy::~GuardedCopy() {
  if (area_) VirtualFree(area_, 0, MEM_RELEASE);
}

// Places the copy so that its last byte is directly before a no-access page; reading one byte too
// far faults at once. A later call may move or overwrite the area, so earlier pointers into it do
// not stay valid.
void GuardedCopy::Assign(const void* bytes, size_t size) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // Whole pages for the data plus one guard page. With 4096-byte pages, 618 bytes need 8192, and
  // the copy starts at 8192 - 4096 - 618 = 3478.
  size_t needed = (size + page - 1) / page * page + page;
  if (needed > areaSize_) {
    if (area_) VirtualFree(area_, 0, MEM_RELEASE);
    area_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, needed, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // Zero after a failed allocation, so that the next call tries again.
    areaSize_ = area_ ? needed : 0;
    DWORD old = 0;
    if (area_) VirtualProtect(area_ + areaSize_ - page, page, PAGE_NOACCESS, &old);
  }
  if (!area_) {
    at_ = nullptr;
    size_ = 0;
    return;
  }
  // Counted back from the guard page, so the start is generally not aligned. For size 0 it points
  // at the guard page itself.
  at_ = area_ + areaSize_ - page - size;
  size_ = size;
  if (size) memcpy(at_, bytes, size);
}
