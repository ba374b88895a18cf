// The TABBEDDIALOG block: five 16-bit words (tab count, initial tab, rows,
// tabs a row, style), the INI file and section names, then a caption,
// enabled flag, page template number and bitmap number for each tab.
#include <cstring>

#include "outside/tabkit/tabkit_internal.h"

namespace tabkit {
namespace {

// Reads the block front to back. ok() stays false after the first read past the end, so one check
// after a group of reads covers them all.
class Cursor {
 public:
  Cursor(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  WORD Word() {
    WORD w = 0;
    if (pos_ + 2 > size_) {
      ok_ = false;
      return 0;
    }
    // memcpy because texts of odd length can leave later words unaligned.
    memcpy(&w, data_ + pos_, 2);
    pos_ += 2;
    return w;
  }
  std::string Text() {
    size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0) ++pos_;
    if (pos_ >= size_) {
      ok_ = false;
      return std::string();
    }
    std::string text(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    ++pos_;
    return text;
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ReadTabLayout(const BYTE* data, size_t size, TABKIT_STATE* state, int* initialTab) {
  if (data == nullptr) return false;
  Cursor in(data, size);
  int count = in.Word();
  // Read as signed, so 0xFFFF becomes -1, which InitDialog turns into tab 0.
  int initial = static_cast<SHORT>(in.Word());
  int rows = in.Word();
  int perRow = in.Word();
  int style = in.Word();
  std::string iniFile = in.Text();
  std::string section = in.Text();
  if (!in.ok() || count < 0) return false;
  if (count > TABKIT_MAX_TABS) count = TABKIT_MAX_TABS;
  state->tabCount = 0;
  for (int i = 0; i < count; ++i) {
    TABKIT_TAB& tab = state->tabs[i];
    std::string caption = in.Text();
    tab.enabled = in.Word() != 0;
    tab.pageId = in.Word();
    tab.bitmapId = in.Word();
    if (!in.ok()) return false;
    lstrcpynA(tab.caption, caption.c_str(), sizeof tab.caption);
    // Counts only tabs read whole; a block cut short returns false above.
    state->tabCount = i + 1;
  }
  state->tabsPerRow = perRow > 0 ? perRow : (count > 0 ? count : 1);
  // Rounds up: 7 tabs at 3 a row need (7 + 2) / 3 = 3 rows. A larger row count in the block is
  // kept, a smaller one raised.
  int neededRows = (state->tabCount + state->tabsPerRow - 1) / state->tabsPerRow;
  state->rows = rows > neededRows ? rows : (neededRows > 0 ? neededRows : 1);
  state->style = style;
  if (!iniFile.empty() && !section.empty()) {
    std::string key = KitText(TABKIT_TEXT_INI_KEY);
    // An INI entry wins over the block's initial tab, which serves as the default. The range is
    // checked later, in InitDialog.
    initial = static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.empty() ? "Entry" : key.c_str(), initial,
                                                     iniFile.c_str()));
  }
  *initialTab = initial;
  return true;
}

}  // namespace tabkit
