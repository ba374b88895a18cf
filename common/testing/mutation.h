// Damaged copies of a sound input for the seeded mutation runs over readers of
// outside input (files, device replies, requests). Case i of a run with a given
// seed is always the same bytes, so a failure names the seed and index that
// replay it; the systematic cases (cuts at every field boundary, every number
// field set to 0/1/-1/huge, text lines broken) come first, random mixes after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using MutationBytes = std::vector<unsigned char>;

// A number or text field of the format: where it is and how wide. Numbers are
// 1, 2 or 4 bytes wide, little-endian unless `bigEndian`.
struct MutationField {
  size_t offset = 0;
  size_t width = 0;
  bool bigEndian = false;
};

// What a run knows of the format. All optional: without it the run still
// flips, sets, cuts and grows bytes at random.
struct MutationLayout {
  std::vector<size_t> boundaries;       // where fields start: cut there, one byte before and after
  std::vector<MutationField> numbers;   // counts, lengths, sizes, offsets
  std::vector<MutationField> strings;   // fixed text fields: filled without their terminator
  bool text = false;                    // line text ("key=value", "Key  text"): lines are broken too
};

// The boundaries of a line text: each line's start, its separator ('=' or the
// first blank after the key) and its end.
MutationLayout TextLayout(const std::string& text);

struct MutationCase {
  MutationBytes bytes;
  std::string what;  // the damage done, for the failure message
};

// One damage. `at` is a byte offset, a field index or a line index by kind.
struct MutationStep {
  enum Kind : uint8_t {
    kFlipBit,        // bit `value` of byte `at`
    kSetByte,        // byte `at` to `value` (0, 0xFF, 0x7F, 0x80 or any)
    kSetNumber,      // number field `at` to `value` (0, 1, -1, sign bit, huge)
    kCut,            // keep the first `at` bytes
    kGrow,           // `value` bytes of 0xA5 and counting after the end
    kInsert,         // `value` bytes inserted at `at`
    kUnterminate,    // text field `at` filled to its end, no terminator
    kNoSeparator,    // line `at` without its '=' (or the blank after its key)
    kLongValue,      // line `at` with a value of `value` characters
    kNumberText,     // line `at` with its value set to a number out of range
    kNoLineEnd,      // the line end of line `at` removed (two lines run together)
  };
  Kind kind;
  size_t at;
  uint32_t value;
};

class MutationRun {
 public:
  MutationRun(MutationBytes sound, MutationLayout layout, uint32_t seed);
  MutationRun(const std::string& soundText, uint32_t seed);  // a line text with TextLayout

  // The systematic cases first, then random ones (one to four damages each).
  MutationCase Case(size_t index) const;
  size_t SystematicCount() const { return systematic_.size(); }
  // The cases a run of `count` takes: all systematic ones first when they
  // fit in half of it, else half of it spread evenly over them; random ones
  // for the rest.
  std::vector<size_t> Indexes(size_t count) const;
  uint32_t seed() const { return seed_; }
  const MutationBytes& sound() const { return sound_; }

 private:
  MutationStep RandomStep(uint32_t pick, uint32_t where, uint32_t value, const MutationBytes& bytes) const;

  MutationBytes sound_;
  MutationLayout layout_;
  uint32_t seed_;
  size_t lines_ = 0;
  std::vector<MutationStep> systematic_;
};

// Applies one damage; exposed for a run that builds its own cases.
MutationBytes ApplyMutation(const MutationStep& step, const MutationLayout& layout, MutationBytes bytes);
std::string DescribeMutation(const MutationStep& step);

// The number of cases a run makes: `onPc` here, divided by the patience factor
// of the emulated test machine (common/testing/patience.h), never below `least`.
size_t MutationCaseCount(size_t onPc, size_t least = 50);

// A copy of bytes placed right before a page that may not be touched: a reader
// that goes past the end faults at once (catch it with SehGuard).
class GuardedCopy {
 public:
  GuardedCopy() = default;
  explicit GuardedCopy(const MutationBytes& bytes) { Assign(bytes.data(), bytes.size()); }
  GuardedCopy(const GuardedCopy&) = delete;
  GuardedCopy& operator=(const GuardedCopy&) = delete;
  ~GuardedCopy();
  void Assign(const void* bytes, size_t size);
  unsigned char* data() const { return at_; }
  size_t size() const { return size_; }

 private:
  unsigned char* area_ = nullptr;
  size_t areaSize_ = 0;
  unsigned char* at_ = nullptr;
  size_t size_ = 0;
};
