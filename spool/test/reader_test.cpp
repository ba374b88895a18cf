// The reader through CVSpool's exports: opening and indexing, page queries,
// the device mode in force, document information, and handles refused.
#include <gtest/gtest.h>

#include <cstring>

#include "spool/test/spool_test_support.h"

namespace {

// The two resolutions differ, and so do the widths and heights, so a reader that swaps x and y or
// mixes up two fields fails the checks on page 0.
constexpr PAGE_INFO kPage{2480, 3508, 2400, 3400, 300, 600, 40, 54, 0};

// strcpy checks no length, so the name and its zero must fit in dmDeviceName. The tests tell the
// device modes apart by this name.
EXTDEVMODE DevModeNamed(const char* name) {
  EXTDEVMODE devmode = DefaultDevMode9x();
  strcpy(devmode.dmPublic.dmDeviceName, name);
  return devmode;
}

// Three pages: 0 and 1 share the device mode behind the document record,
// page 2 names one of its own.
SpoolBytes ThreePages() {
  SpoolFileWriter writer;
  // The value returned here is what ties a page to its device mode: passing the same one to
  // BeginPage twice makes two pages share a record.
  DWORD first = writer.DevMode(DevModeNamed("First"));
  writer.DocInfo("Quarterly report", "C:\\out.prn");
  writer.BeginPage(kPage, first);
  writer.EndFonts();
  writer.EndPage(PAGE_SUMMARY{1, 12, 0, 300, 4});
  writer.BeginPage(kPage, first);
  writer.EndPage(PAGE_SUMMARY{0, 7, 0, 0, 0});
  DWORD second = writer.DevMode(DevModeNamed("Second"));
  writer.BeginPage(PAGE_INFO{100, 200, 90, 180, 150, 150, 5, 10, 0}, second);
  writer.EndPage(PAGE_SUMMARY{2, 0, 0, 99, 1});
  return writer.Finish();
}

// The tests below call fourteen different exports, so a lower count means that one of them may not
// be callable.
TEST(SpoolExports, EveryNameResolves) { EXPECT_EQ(Spool().found, 14); }

TEST(SpoolReader, AnswersPageQueriesFromTheIndex) {
  TempSpoolFile file("three");
  ASSERT_TRUE(file.Write(ThreePages()));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  const SpoolApi& api = Spool();
  EXPECT_EQ(api.GetTotalPages(h), 3u);

  LONG x = 0, y = 0;
  EXPECT_TRUE(api.GetResolution(h, 0, &x, &y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 600);
  RECT printable{};
  EXPECT_TRUE(api.GetPageSize(h, 2, &printable));
  EXPECT_EQ(printable.left, 5);
  EXPECT_EQ(printable.top, 10);
  // The rectangle is the page's offset plus its printable size: 5 + 90 gives right 95, and 10 +
  // 180 gives bottom 190.
  EXPECT_EQ(printable.right, 95);
  EXPECT_EQ(printable.bottom, 190);
  SIZE physical{};
  EXPECT_TRUE(api.GetPhysicalPageSize(h, 0, &physical));
  EXPECT_EQ(physical.cx, 2480);
  EXPECT_EQ(physical.cy, 3508);
  PAGE_SUMMARY summary{};
  EXPECT_TRUE(api.GetPageSummary(h, 0, &summary));
  EXPECT_EQ(summary.wTextChars, 12);
  EXPECT_EQ(summary.dwClrBitmapArea, 300u);
  EXPECT_TRUE(api.GetPageSummary(h, 2, &summary));
  EXPECT_EQ(summary.bColor, 2);
  EXPECT_EQ(summary.dwVectorGraphics, 1u);

  // Pages outside 0..n-1 fail everywhere.
  EXPECT_FALSE(api.GetResolution(h, 3, &x, &y));
  EXPECT_FALSE(api.GetPageSummary(h, 3, &summary));
  EXPECT_FALSE(api.IsNewDevmode(h, 3));
  char name[64];
  // This fails although the handle is open and the buffer has room; the same file answers the
  // other queries above.
  EXPECT_FALSE(api.GetApplicationName(h, name, sizeof name));
  EXPECT_TRUE(api.Close(h));
}

TEST(SpoolReader, DevmodeFollowsThePagesAndTheTwoCallPattern) {
  TempSpoolFile file("devmode");
  ASSERT_TRUE(file.Write(ThreePages()));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  const SpoolApi& api = Spool();
  // Page 0 names the device mode read at the open.
  EXPECT_FALSE(api.IsNewDevmode(h, 0));
  EXPECT_FALSE(api.IsNewDevmode(h, 1));
  EXPECT_TRUE(api.IsNewDevmode(h, 2));

  DWORD size = 0;
  // Clearing the last error first keeps a code left by an earlier call from satisfying the check.
  SetLastError(0);
  // A null buffer asks for the size: the call still returns false, but leaves the 618 bytes needed
  // in size.
  EXPECT_FALSE(api.GetDevmode(h, 0, nullptr, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 618u);
  EXTDEVMODE devmode{};
  // One byte short with a real buffer behaves differently from the null buffer: the error is the
  // same, but size comes back as 0, not 618. A caller has to learn the size through the null call.
  size = 617;
  SetLastError(0);
  EXPECT_FALSE(api.GetDevmode(h, 0, &devmode, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 0u);

  // The failed call left 0 here, so size must be set again before the next attempt.
  size = sizeof devmode;
  // A successful GetDevmode makes that page's device mode the current one, and IsNewDevmode
  // compares against it. After loading page 2, page 2 is no longer new and page 1 is; loading page
  // 1 turns that round.
  EXPECT_TRUE(api.GetDevmode(h, 2, &devmode, &size));
  EXPECT_STREQ(devmode.dmPublic.dmDeviceName, "Second");
  EXPECT_FALSE(api.IsNewDevmode(h, 2));
  EXPECT_TRUE(api.IsNewDevmode(h, 1));
  EXPECT_TRUE(api.GetDevmode(h, 1, &devmode, &size));
  EXPECT_STREQ(devmode.dmPublic.dmDeviceName, "First");
  EXPECT_FALSE(api.IsNewDevmode(h, 0));  // pages 0 and 1 share it
  EXPECT_TRUE(api.Close(h));
}

TEST(SpoolReader, DevmodeOfAnotherSizeIsNeverLoaded) {
  SpoolFileWriter writer;
  DWORD first = writer.DevMode(DevModeNamed("First"));
  writer.DocInfo("Doc");
  EXTDEVMODE shortOne = DevModeNamed("Short");
  shortOne.dmPublic.dmDriverExtra = 400;
  // 548 bytes are the 148 public bytes plus the 400 of dmDriverExtra, so the record agrees with
  // its own header and differs from the expected 618 in size alone.
  SpoolBytes payload(reinterpret_cast<BYTE*>(&shortOne), reinterpret_cast<BYTE*>(&shortOne) + 548);
  writer.BeginPage(kPage, first);
  writer.EndPage();
  DWORD other = writer.Record(SPOOL_OP_DEVMODE, 0, payload);
  writer.BeginPage(kPage, other);
  writer.EndPage();
  TempSpoolFile file("devsize");
  ASSERT_TRUE(file.Write(writer.Finish()));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  EXTDEVMODE devmode{};
  DWORD size = sizeof devmode;
  // The caller's buffer is large enough, so the refusal comes from the size of the stored record.
  EXPECT_FALSE(Spool().GetDevmode(h, 1, &devmode, &size));
  EXPECT_TRUE(Spool().IsNewDevmode(h, 1));  // the current one stays
  // A failed call may have changed size, so it is set again before page 0 is read.
  size = sizeof devmode;
  EXPECT_TRUE(Spool().GetDevmode(h, 0, &devmode, &size));
  EXPECT_STREQ(devmode.dmPublic.dmDeviceName, "First");
  EXPECT_TRUE(Spool().Close(h));
}

TEST(SpoolReader, DocumentInformationForms) {
  struct Case {
    const char* name;
    SpoolBytes payload;
    const char* document;
    const char* output;  // null: no document information at all
  };
  // The length is passed explicitly because the payloads contain zeros, where a plain string
  // conversion would stop. "Letter", a zero, "LPT1:" and a zero make 6 + 1 + 5 + 1 = 13 bytes.
  auto bytes = [](const char* text, size_t size) { return SpoolBytes(text, text + size); };
  const Case cases[] = {
      {"both", bytes("Letter\0LPT1:\0", 13), "Letter", "LPT1:"},
      {"no output", bytes("Letter\0", 7), "Letter", ""},
      // No zero at all: both strings still end inside the reader's copy.
      {"unterminated", bytes("Letter", 6), "Letter", ""},
      {"none", {}, "", nullptr},
  };
  for (const Case& c : cases) {
    SpoolFileWriter writer;
    DWORD devmode = writer.DevMode(DefaultDevMode9x());
    writer.DocInfoRaw(c.payload);
    writer.BeginPage(kPage, devmode);
    writer.EndPage();
    TempSpoolFile file("docinfo");
    ASSERT_TRUE(file.Write(writer.Finish()));
    SpoolFileHandle h = OpenSpool(file);
    ASSERT_TRUE(h) << c.name;
    // Starting from a non-null value that is never dereferenced shows that the call itself stores
    // null when there is no document information, while still returning true.
    const DOCINFOA* info = reinterpret_cast<const DOCINFOA*>(1);
    EXPECT_TRUE(Spool().GetDocInfo(h, &info)) << c.name;
    if (c.output) {
      ASSERT_TRUE(info) << c.name;
      // 20 is the size of DOCINFOA with 32-bit pointers: five members of four bytes.
      EXPECT_EQ(info->cbSize, 20) << c.name;
      EXPECT_STREQ(info->lpszDocName, c.document) << c.name;
      EXPECT_STREQ(info->lpszOutput, c.output) << c.name;
      EXPECT_EQ(info->fwType, 0x10001u) << c.name;
    } else {
      EXPECT_EQ(info, nullptr);
    }
    // Four bytes hold three characters and the zero, so "Letter" is cut to "Let". The initial
    // "xyz" shows that an empty name is written too and the buffer is not left as it was.
    char name[4] = "xyz";
    EXPECT_TRUE(Spool().GetDocumentName(h, name, sizeof name)) << c.name;
    EXPECT_EQ(std::string(name), std::string(c.document).substr(0, 3)) << c.name;
    EXPECT_FALSE(Spool().GetDocumentName(h, name, 0)) << c.name;
    EXPECT_TRUE(Spool().Close(h));
  }
}

TEST(SpoolReader, EmptyIndexOpensAndEveryPageOperationFails) {
  SpoolFileWriter writer;
  writer.DevMode(DefaultDevMode9x());
  writer.DocInfo("Nothing");
  TempSpoolFile file("empty");
  ASSERT_TRUE(file.Write(writer.Finish()));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  const SpoolApi& api = Spool();
  EXPECT_EQ(api.GetTotalPages(h), 0u);
  // These stay uninitialised because the call must fail and they are never read.
  LONG x, y;
  EXPECT_FALSE(api.GetResolution(h, 0, &x, &y));
  // A real canvas is passed so that the missing page is what makes DrawPage fail.
  Canvas canvas(8, 8);
  EXPECT_FALSE(api.DrawPage(h, canvas.dc(), 0));
  EXPECT_FALSE(api.IsNewDevmode(h, 0));
  EXPECT_TRUE(api.Close(h));
}

TEST(SpoolReader, RefusesFilesItCannotIndex) {
  SpoolBytes good = ThreePages();
  SpoolBytes shortIndex = good;
  shortIndex.resize(shortIndex.size() - 8);  // the trailer now points past the end
  SpoolBytes wrapping = good;
  // The value is close to the top of the 32-bit range: adding 16 wraps to 0, so a bounds check on
  // a 32-bit sum could accept it. It replaces the first four of the trailer's eight bytes.
  DWORD farAway = 0xFFFFFFF0;
  memcpy(wrapping.data() + wrapping.size() - 8, &farAway, 4);
  const struct {
    const char* name;
    SpoolBytes bytes;
  } cases[] = {{"four bytes", SpoolBytes(4, 0)}, {"cut trailer", shortIndex}, {"index far away", wrapping}};
  for (const auto& c : cases) {
    TempSpoolFile file("bad");
    ASSERT_TRUE(file.Write(c.bytes));
    // Null differs from INVALID_HANDLE_VALUE, so the check below proves that a failing Open writes
    // the handle.
    SpoolFileHandle h = nullptr;
    EXPECT_FALSE(Spool().Open(file.path().c_str(), &h)) << c.name;
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
  }
  SpoolFileHandle h = nullptr;
  EXPECT_FALSE(Spool().Open("C:\\no\\such\\file.tsy", &h));
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
}

// A failed open hands out -1; a caller that closes it anyway must not crash.
TEST(SpoolReader, NullAndMinusOneHandlesAreRefused) {
  const SpoolApi& api = Spool();
  Canvas canvas(4, 4);
  RECT rect{0, 0, 4, 4};
  SIZE size;
  LONG x, y;
  char text[8];
  DWORD bytes = sizeof text;
  PAGE_SUMMARY summary;
  const DOCINFOA* info;
  // The other arguments are usable page numbers, buffers and canvases, so each refusal is down to
  // the handle.
  for (SpoolFileHandle h : {SpoolFileHandle(nullptr), INVALID_HANDLE_VALUE}) {
    // The count has no separate error value: 0 is also the answer for an open file with no pages.
    EXPECT_EQ(api.GetTotalPages(h), 0u);
    EXPECT_FALSE(api.GetResolution(h, 0, &x, &y));
    EXPECT_FALSE(api.GetDocumentName(h, text, sizeof text));
    EXPECT_FALSE(api.GetPageSize(h, 0, &rect));
    EXPECT_FALSE(api.GetPhysicalPageSize(h, 0, &size));
    EXPECT_FALSE(api.GetDevmode(h, 0, text, &bytes));
    EXPECT_FALSE(api.DrawPage(h, canvas.dc(), 0));
    EXPECT_FALSE(api.DrawBand(h, canvas.dc(), 0, &rect));
    EXPECT_FALSE(api.IsNewDevmode(h, 0));
    EXPECT_FALSE(api.GetDocInfo(h, &info));
    EXPECT_FALSE(api.GetPageSummary(h, 0, &summary));
    EXPECT_FALSE(api.Close(h));
  }
}

TEST(SpoolReader, PageWithoutPageInfoOrEndFailsItsQueries) {
  SpoolFileWriter writer;
  DWORD devmode = writer.DevMode(DefaultDevMode9x());
  writer.DocInfo("Doc");
  // The two pages lack opposite records. Page 0 has its end but no page information, so its
  // summary works and its resolution fails; page 1 is the reverse. Neither gap stops the file from
  // opening.
  writer.BeginPage(kPage, devmode, /*pageInfo=*/false);
  writer.EndPage();
  writer.BeginPage(kPage, devmode);  // runs into the index: no end-of-page record
  TempSpoolFile file("noinfo");
  ASSERT_TRUE(file.Write(writer.Finish()));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  LONG x, y;
  PAGE_SUMMARY summary;
  EXPECT_FALSE(Spool().GetResolution(h, 0, &x, &y));
  EXPECT_TRUE(Spool().GetPageSummary(h, 0, &summary));
  EXPECT_TRUE(Spool().GetResolution(h, 1, &x, &y));
  EXPECT_FALSE(Spool().GetPageSummary(h, 1, &summary));
  EXPECT_TRUE(Spool().Close(h));
}

}  // namespace
