// The order of sheet sides and of the pages on them, pass by pass, for
// pages per sheet, booklets, posters, reverse order, copies and two-pass
// duplex. The reinsert-paper box between the passes is answered by a
// closer that finds it and presses OK.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/testing/window_helpers.h"
#include "printproc/print_processor.h"

namespace {

// A plain five-page job that prints one page a side in a single pass. A case names just the fields
// it changes, and designated initializers must follow declaration order, so moving a field here
// breaks cases that set it together with its neighbours.
struct Job {
  DWORD pages = 5;
  short copies = 1, collate = 0, duplex = 1;
  WORD reverse = 0, samePassOrder = 0;
  DWORD perSheet = 1, layoutType = 0, posterMode = 0, posterPercent = 0, bundle = 0, orderFlags = 0, instructions = 0;
};

// Walks the job's sides as the despooler does, writing each as
// "side:[pages]" ("-" for a blank position, "side:blank" for a side without
// pages), "|" for the instruction between the passes and "+blank" for the
// blank page after the second.
class OrderWalk : public CPrintProcessor {
 public:
  OrderWalk() : CPrintProcessor(const_cast<char*>("Order walk")) {}

  // Fills the device mode from the job, lets the base class work out the order, then steps through
  // the sides and returns the log. The log is not cleared at the start, so an object serves for
  // one walk.
  std::string Walk(const Job& job) {
    m_lpDM = new EXTDEVMODE{};
    EXTDEVMODE& dm = *m_lpDM;
    dm.dmPublic.dmCopies = job.copies;
    dm.dmPublic.dmCollate = job.collate;
    dm.dmPublic.dmDuplex = job.duplex;
    dm.dmReverseOrder = job.reverse;
    dm.dmSecondPassSameOrder = job.samePassOrder;
    DMArrangement& a = dm.dmLayout.Arrangement;
    a.dwPagesPerSheet = job.perSheet;
    a.dwLayoutType = job.layoutType;
    a.dwPosterMode = job.posterMode;
    a.dwPosterPercent = job.posterPercent;
    a.dwSheetsPerBundle = job.bundle;
    a.dwOrderFlags = job.orderFlags;
    a.dwDuplexInstructions = job.instructions;
    MangleDM(m_lpDM);
    // The page count has to be there before PrepareJobOrder: a reversed job of 5 pages begins at
    // side 4, a start that depends on it.
    m_JobStatus.dwNumLogicalPages = job.pages;
    PrepareJobOrder();
    // The bound turns an order that never ends into a failed comparison instead of a hang; the
    // longest job here has 16 sides.
    for (int guard = 0; guard < 100; ++guard) {
      // The side is logged before moving on. The overrides below append to the same log, so their
      // marks fall between the sides already written and those still to come.
      m_log += Side() + " ";
      if (!GoToNextPhysicalPage()) break;
    }
    while (!m_log.empty() && m_log.back() == ' ') m_log.pop_back();
    return m_log;
  }

  BOOL PrintManualDuplexInstructionPage() override {
    m_log += "| ";
    return TRUE;
  }
  BOOL PrintBlankPage() override {
    m_log += "+blank ";
    return TRUE;
  }

 private:
  // Describes the current side from the job status without changing it. Five pages in duplex need
  // six sides, so side 5 comes out as "5:blank".
  std::string Side() {
    const DWORD side = m_JobStatus.dwCurPhysPage, n = m_JobStatus.dwNumLogicalPages;
    std::string s = std::to_string(side) + ":";
    if (!IsPrintedPage(side)) return s + "blank";
    s += "[";
    DWORD page = m_JobStatus.dwCurPage;
    // A poster tile shows part of one page, so the page is listed once whatever the pages per
    // sheet.
    const DWORD images = IsPoster() ? 1 : GetNUpImagesPerPage();
    for (DWORD i = 0; i < images; ++i) {
      // Past the last page an ordinary layout is finished: 5 pages at two a sheet end with "[4]".
      // A booklet goes on, since a missing page may come before a real one: with 6 pages, side 0
      // holds positions 7 and 0 and reads "[-,0]".
      if (page >= n && !IsBooklet()) break;
      if (i) s += ",";
      s += page < n ? std::to_string(page) : "-";
      page = GetNextLogicalPageOnSheet(page);
    }
    return s + "]";
  }

  std::string m_log;
};

// The closer is created before the first walk and outlives them all. In the bundle cases a bundle
// of 2 sheets takes 8 pages, so of 10 pages the last two start a new bundle, with positions 11 and
// 8 on side 4 and 9 and 10 on side 5.
TEST(PageOrder, OrdersThatFollow) {
  window_testing::BoxCloser reinsert("Manual duplex", {IDOK});
  struct Case {
    const char* what;
    Job job;
    const char* order;
  } const cases[] = {
      {"simplex", {}, "0:[0] 1:[1] 2:[2] 3:[3] 4:[4]"},
      {"reverse", {.reverse = 1}, "4:[4] 3:[3] 2:[2] 1:[1] 0:[0]"},
      {"two a sheet", {.perSheet = 2}, "0:[0,1] 1:[2,3] 2:[4]"},
      {"four a sheet, reverse", {.reverse = 1, .perSheet = 4}, "1:[4] 0:[0,1,2,3]"},
      {"duplex", {.duplex = 2}, "0:[0] 2:[2] 4:[4] | 5:blank 3:[3] 1:[1]"},
      {"duplex, same order", {.duplex = 2, .samePassOrder = 1}, "0:[0] 2:[2] 4:[4] | 1:[1] 3:[3] 5:blank"},
      {"duplex, reverse", {.duplex = 2, .reverse = 1}, "1:[1] 3:[3] 5:blank | 4:[4] 2:[2] 0:[0]"},
      {"duplex, reverse, same order", {.duplex = 2, .reverse = 1, .samePassOrder = 1},
       "5:blank 3:[3] 1:[1] | 4:[4] 2:[2] 0:[0]"},
      {"duplex with instructions", {.pages = 4, .duplex = 2, .instructions = 1},
       "0:[0] 2:[2] | 3:[3] 1:[1] +blank"},
      {"booklet", {.pages = 8, .layoutType = 1}, "0:[7,0] 2:[5,2] | 3:[3,4] 1:[1,6]"},
      {"booklet of 6", {.pages = 6, .layoutType = 1}, "0:[-,0] 2:[5,2] | 3:[3,4] 1:[1,-]"},
      {"booklet, bundles of 1", {.pages = 8, .layoutType = 1, .bundle = 1}, "0:[3,0] 2:[7,4] | 3:[5,6] 1:[1,2]"},
      {"booklet of 10, bundles of 2", {.pages = 10, .layoutType = 1, .bundle = 2},
       "0:[7,0] 2:[5,2] 4:[-,8] | 5:[9,-] 3:[3,4] 1:[1,6]"},
      {"booklet, right to left", {.pages = 8, .layoutType = 1, .orderFlags = 2},
       "0:[0,7] 2:[2,5] | 3:[4,3] 1:[6,1]"},
      {"booklet of 1", {.pages = 1, .layoutType = 1}, "0:[-,0]"},
      {"poster of 4 tiles", {.pages = 2, .layoutType = 3, .posterMode = 2},
       "0:[0] 1:[0] 2:[0] 3:[0] 4:[1] 5:[1] 6:[1] 7:[1]"},
      {"2 copies collated", {.pages = 3, .copies = 2, .collate = 1}, "0:[0] 1:[1] 2:[2] 0:[0] 1:[1] 2:[2]"},
      {"2 copies", {.pages = 3, .copies = 2}, "0:[0] 0:[0] 1:[1] 1:[1] 2:[2] 2:[2]"},
      {"0 copies count as 1", {.pages = 2, .copies = 0}, "0:[0] 1:[1]"},
      {"duplex, 2 copies collated", {.pages = 3, .copies = 2, .collate = 1, .duplex = 2},
       "0:[0] 2:[2] 0:[0] 2:[2] | 3:blank 1:[1] 3:blank 1:[1]"},
      {"one page is never duplexed", {.pages = 1, .duplex = 2}, "0:[0]"},
      // A reverse-order word other than 1 still gives two passes.
      {"duplex, reverse word 2", {.duplex = 2, .reverse = 2}, "1:[1] 3:[3] 5:blank | 4:[4] 2:[2] 0:[0]"},
  };
  for (const Case& c : cases) {
    OrderWalk walk;
    EXPECT_EQ(walk.Walk(c.job), c.order) << c.what;
  }
}

// Mode 5 takes its size from the percentage, rounded up to whole tiles each way: 150 gives 2 by 2,
// 250 gives 3 by 3, and 0 counts as a single tile. The other modes are tried with no percentage,
// and 7 yields one tile.
TEST(PageOrder, PosterTilesAPage) {
  struct Case {
    DWORD mode, percent, tiles;
  } const cases[] = {{5, 150, 4}, {5, 250, 9}, {5, 100, 1}, {5, 0, 1}, {2, 0, 4}, {4, 0, 16}, {7, 0, 1}};
  for (const Case& c : cases) {
    Job job;
    job.pages = 1;
    job.layoutType = 3;
    job.posterMode = c.mode;
    job.posterPercent = c.percent;
    OrderWalk walk;
    const std::string order = walk.Walk(job);
    // one side a tile
    size_t sides = 0;
    // Each side is written with exactly one colon, after its number, so "0:[0] 1:[0] 2:[0] 3:[0]"
    // counts as 4.
    for (char ch : order) sides += ch == ':';
    EXPECT_EQ(sides, c.tiles) << c.mode << "/" << c.percent;
  }
}

}  // namespace
