// The kept preview Prescan.dib as a damaged disk may leave it: seeded runs
// over files the data source wrote itself (a 24-bit colour and an 8-bit grey
// preview) and over a file of the older 12-bit core header. Each damaged file
// is checked and read as the scanner window does when it opens; a preview
// taken is made the preview image, gets its palette and is drawn at several
// zooms and in several scan modes into a memory picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "common/testing/test_files.h"
#include "scanner/core/bitmap_file.h"
#include "scanner/core/preview_render.h"
#include "scanner/core/test/store_test_support.h"
#include "scanner/core/ui_helpers.h"

namespace {

constexpr uint32_t kSeed = 0xD1B5CA11;
constexpr LONG k100Dpi = 3937;  // pels per metre

// A packed DIB of width x height at 100 dpi; 8 bits get a grey table.
HGLOBAL MakeDib(LONG width, LONG height, WORD bits) {
  const DWORD colours = bits == 8 ? 256 : 0;
  const DWORD row = (width * bits + 31) / 32 * 4;
  BITMAPINFOHEADER h{sizeof h, width, height, 1, bits, BI_RGB, row * height, k100Dpi, k100Dpi, colours, 0};
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof h + 4 * colours + h.biSizeImage);
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(p, &h, sizeof h);
  for (DWORD i = 0; i < colours; ++i) std::memset(p + sizeof h + 4 * i, static_cast<int>(i), 3);
  for (DWORD i = 0; i < h.biSizeImage; ++i) p[sizeof h + 4 * colours + i] = static_cast<BYTE>(i * 13 + 7);
  GlobalUnlock(block);
  return block;
}

// The file header, the info (or core) header's fields, the colour table
// and the bits.
MutationLayout DibLayout(const MutationBytes& file) {
  MutationLayout layout;
  DWORD headerSize = 0;
  std::memcpy(&headerSize, file.data() + 14, 4);
  const bool core = headerSize == 12;
  const std::vector<std::pair<size_t, size_t>> fields =
      core ? std::vector<std::pair<size_t, size_t>>{{0, 2}, {2, 4}, {10, 4}, {14, 4}, {18, 2}, {20, 2}, {22, 2}, {24, 2}}
           : std::vector<std::pair<size_t, size_t>>{{0, 2},  {2, 4},  {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2},
                                                    {28, 2}, {30, 4}, {34, 4}, {38, 4}, {42, 4}, {46, 4}, {50, 4}};
  for (const auto& [offset, width] : fields) {
    layout.numbers.push_back({offset, width, false});
    layout.boundaries.push_back(offset);
  }
  DWORD bits = 0;
  std::memcpy(&bits, file.data() + 10, 4);
  layout.boundaries.push_back(14 + headerSize);
  layout.boundaries.push_back(bits);
  layout.boundaries.push_back(file.size() - 1);
  return layout;
}

// An 8-bit grey file of the core header: 14 + 12 + 3 x 256 + rows.
MutationBytes CoreFile(WORD width, WORD height) {
  const DWORD row = (width * 8u + 31) / 32 * 4;
  const DWORD offset = 14 + 12 + 3 * 256;
  MutationBytes out(offset + row * height);
  const DWORD size = static_cast<DWORD>(out.size());
  out[0] = 'B';
  out[1] = 'M';
  std::memcpy(&out[2], &size, 4);
  std::memcpy(&out[10], &offset, 4);
  BITMAPCOREHEADER h{12, width, height, 1, 8};
  std::memcpy(&out[14], &h, sizeof h);
  for (int i = 0; i < 256; ++i) std::memset(&out[26 + 3 * i], i, 3);
  for (DWORD i = offset; i < size; ++i) out[i] = static_cast<BYTE>(i * 5);
  return out;
}

class PrescanFileMutation : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(UI_AllocToneBuffers());
    SetScreenDepthOverride(24);
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{{sizeof(BITMAPINFOHEADER), 120, -90, 1, 24, BI_RGB}};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    HGLOBAL none = nullptr;
    SetAttribute(ATTR_PREVIEW_DIB, &none);
    FreePreviewDib(&none);
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    SetScreenDepthOverride(0);
    UI_FreeToneBuffers();
    StoreTest::TearDown();
  }

  MutationBytes WrittenByTheSource(HGLOBAL dib) {
    const std::string path = folder_.File("sound.dib");
    EXPECT_EQ(1, WriteDibFile(path.c_str(), dib));
    GlobalFree(dib);
    const std::string text = ReadText(path);
    return MutationBytes(text.begin(), text.end());
  }

  // One damaged file through the window's opening (the preview check and
  // the reading) and through the reader alone (which takes a core header
  // too), each preview taken drawn.
  void OpenAndDraw(const MutationCase& c, size_t* taken) {
    const std::string path = folder_.File("Prescan.dib");
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size()));
    const RECT origin{1200, 600, 0, 0};
    SetAttribute(ATTR_PREVIEW_RECT, &origin);
    if (HGLOBAL dib = ReadDibFile(path.c_str())) {
      ++*taken;
      Draw(dib);
      if (HasFatalFailure()) return;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    HGLOBAL dib = ReadDibFromFile(file);
    if (dib == nullptr) {
      CloseHandle(file);
      return;
    }
    ++*taken;
    Draw(dib);
  }

  void Draw(HGLOBAL dib) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, GlobalLock(dib), sizeof h);
    GlobalUnlock(dib);
    // What the reader hands on holds its header, colours and rows whole.
    ASSERT_EQ(40u, h.biSize);
    ASSERT_GT(h.biWidth, 0);
    ASSERT_GT(h.biHeight, 0);
    const uint64_t row = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    ASSERT_GE(uint64_t(GlobalSize(dib)), 40 + 4 * uint64_t(h.biClrUsed) + row * uint64_t(h.biHeight));
    SetAttribute(ATTR_PREVIEW_DIB, &dib);
    for (LONG mode : {2081L, 2083L, 2084L, 2087L}) {
      Job()->settings.UScMd = mode;
      UpdatePreviewPalette();
      for (int steps : {50, 100, 173}) {
        PaintDib(PaintRequest{dc_, dib, steps, 0, 0, 400, 400, RECT{0, 0, 120, 90}});
        PaintDib(PaintRequest{dc_, dib, steps, -5, 7, 60, 40, RECT{10, 10, 70, 50}});
      }
    }
    GdiFlush();
    HGLOBAL none = nullptr;
    SetAttribute(ATTR_PREVIEW_DIB, &none);
    FreePreviewDib(&dib);
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Catches: a preview taken whose block is smaller than its header, colour
// table and rows say (the drawing then reads past it), a damaged header that
// reaches an allocation or a division, and any fault while the damaged
// preview is checked, read, given its palette or drawn.
TEST_F(PrescanFileMutation, TakenWholeOrRefused) {
  const struct {
    const char* what;
    MutationBytes sound;
  } samples[] = {
      {"24-bit colour", WrittenByTheSource(MakeDib(37, 23, 24))},
      {"8-bit grey", WrittenByTheSource(MakeDib(41, 19, 8))},
      {"8-bit core header", CoreFile(29, 17)},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.what);
    ASSERT_GT(sample.sound.size(), 54u);
    MutationRun run(sample.sound, DibLayout(sample.sound), kSeed + static_cast<uint32_t>(sample.sound.size()));
    size_t taken = 0;
    const size_t count = MutationCaseCount(800, 30);
    ForEachMutationCase(run, count, [&](const MutationCase& c) { OpenAndDraw(c, &taken); });
    EXPECT_GT(taken, count / 10) << "the damage leaves too few previews whole to say anything";
  }
}

}  // namespace

namespace {

// Catches: a kept preview cut short in place of the good one when the new
// one cannot be written whole (a full disk); the reader takes a short file
// and the next opening shows a preview with blank rows. Here the new file
// cannot be made at all beside the old one.
TEST_F(PrescanFileMutation, AFailedWriteLeavesTheGoodPreview) {
  const std::string path = folder_.File("Prescan.dib");
  HGLOBAL good = MakeDib(12, 8, 24);
  ASSERT_EQ(1, WriteDibFile(path.c_str(), good));
  GlobalFree(good);
  const std::string before = ReadText(path);
  const std::string blocker = path + ".new";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  HGLOBAL other = MakeDib(30, 20, 8);
  EXPECT_EQ(0, WriteDibFile(path.c_str(), other));
  GlobalFree(other);
  RemoveDirectoryA(blocker.c_str());
  EXPECT_EQ(before, ReadText(path));
}

}  // namespace
