// The job list: new jobs and their names, deletion, batch order, job
// resolutions, the union job and the preview job.
#include "scanner/core/scan_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/core/scan_reader.h"
#include "scanner/core/test/store_test_support.h"

namespace {

using ScanJobTest = StoreTest;

TEST_F(ScanJobTest, FirstJobDefaults) {
  ScanJob* job = Job();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(GetAttrInt(ATTR_JOB_COUNT), 1);
  EXPECT_EQ(job->number, 0);
  EXPECT_STREQ(job->fileName, "NALO0.TIF");
  EXPECT_EQ(std::string(job->folder), folder_.path() + "\\");
  EXPECT_EQ(job->frame.left, 1200);
  EXPECT_EQ(job->frame.bottom, 3600);
  EXPECT_EQ(job->settings.UScMd, 2081);
  EXPECT_EQ(job->settings.UG.v[0], 150);  // the default master gamma
  EXPECT_EQ(job->settings.curves.count[2], 2);
  EXPECT_EQ(job->settings.curves.x[2][1], 255);
  EXPECT_EQ(GetAttrInt(ATTR_MAX_WIDTH), 9600);
  EXPECT_EQ(g_store.session.previewWidth, 9600);
}

// Copied jobs take the next free counter of the name: digits read, leading
// zeros not written back; files on disk and other jobs both count.
TEST_F(ScanJobTest, UniqueNames) {
  strcpy(Job()->fileName, "SCAN0012.TIF");
  ScanJob* second = NewJob(FALSE);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->fileName, "SCAN12.TIF");
  folder_.Write("SCAN13.TIF", "x");
  ScanJob* third = NewJob(FALSE);
  EXPECT_STREQ(third->fileName, "SCAN14.TIF");  // 12 is the second job's, 13 a file's

  strcpy(Job()->fileName, "PICTURES");
  Job()->fileFormat = 0;
  ScanJob* fourth = NewJob(FALSE);
  EXPECT_STREQ(fourth->fileName, "PICTURE0.BMP");
  EXPECT_EQ(GetAttrInt(ATTR_JOB_COUNT), 4);
  EXPECT_EQ(fourth->position, 3);
  EXPECT_EQ(fourth->number, 3);
}

TEST_F(ScanJobTest, DeleteHeadRenumbers) {
  ScanJob* head = Job();
  ScanJob* second = NewJob(FALSE);
  NewJob(FALSE);
  SetAttribute(ATTR_CURRENT_JOB, &head);
  EXPECT_EQ(DeleteCurrentJob(), 1);
  EXPECT_EQ(Job(), second);
  EXPECT_EQ(JobListHead(), second);
  EXPECT_EQ(second->position, 0);
  EXPECT_EQ(second->next->position, 1);
  EXPECT_EQ(GetAttrInt(ATTR_JOB_COUNT), 2);
  EXPECT_EQ(DeleteCurrentJob(), 1);
  EXPECT_EQ(DeleteCurrentJob(), 0);  // never the last job
  EXPECT_EQ(GetAttrInt(ATTR_JOB_COUNT), 1);
}

TEST_F(ScanJobTest, HitTestAndLookups) {
  ScanJob* second = NewJob(FALSE);
  second->frame = RECT{4800, 4800, 6000, 6000};
  EXPECT_EQ(SelectJobAtPoint(6000, 5000), nullptr);  // right edge exclusive
  EXPECT_EQ(SelectJobAtPoint(4800, 4800), second);
  EXPECT_EQ(Job(), second);
  LONG number = -1;
  EXPECT_EQ(GetJobNumberAt(&number, 1), 1);
  EXPECT_EQ(number, 1);
  ScanJob* found = nullptr;
  EXPECT_EQ(FindJob(&found, 0), 1);
  EXPECT_EQ(found, JobListHead());
  EXPECT_EQ(FindJob(&found, 9), 0);
}

// Lens-1 jobs first, each lens group top to bottom; equal keys keep list order.
TEST_F(ScanJobTest, BatchOrder) {
  ScanJob* a = Job();
  a->frame.top = 3000;
  a->settings.ULenId = 2;
  ScanJob* b = NewJob(FALSE);
  b->frame.top = 3000;
  b->settings.ULenId = 1;
  ScanJob* c = NewJob(FALSE);
  c->frame.top = 600;
  c->settings.ULenId = 2;
  ScanJob* d = NewJob(FALSE);
  d->frame.top = 600;
  d->settings.ULenId = 2;
  BuildBatchOrder();
  std::vector<ScanJob*> order;
  ScanJob* first = c;  // lens code 1 (lens 2 = first optics), top 600, earlier in the list
  for (ScanJob* j = first; j; j = NextInBatchOrder(j)) order.push_back(j);
  EXPECT_EQ(order, (std::vector<ScanJob*>{c, d, a, b}));
  EXPECT_EQ(Job(), d);  // the current job is kept
  SetFrameByFrameBatch(TRUE);
  EXPECT_TRUE(LensChangesAfter(b));  // the last one
  EXPECT_FALSE(LensChangesAfter(c));
  SetFrameByFrameBatch(FALSE);
  FreeBatchOrder();
}

TEST_F(ScanJobTest, ResolutionTable) {
  g_store.info.caps.maxResolution = 10000;
  g_store.preferences.lpiFactor = 1.5f;
  struct Case {
    LONG unit, choice, custom, dpi;
  } cases[] = {
      {2206, 2131, 0, 1400}, {2206, 2143, 0, 75},   {2206, 2146, 0, 100},  {2206, 2147, 0, 125},
      {2206, 2150, 0, 1600}, {2206, 2174, 0, 10000}, {2207, 2181, 0, 900}, {2207, 2186, 0, 225},
      {2207, 2195, 0, 75},   {2206, 2199, 0, 100},
  };
  for (const Case& c : cases) {
    ScanJob* job = Job();
    job->settings.resUnit = c.unit;
    job->settings.URes[c.unit - 2206] = c.choice;
    job->settings.UCustomRes[0] = c.custom;
    EXPECT_EQ(GetJobResolution(job), c.dpi) << c.choice;
  }
  g_store.info.caps.maxResolution = 2400;
  Job()->settings.resUnit = 2206;
  Job()->settings.URes[0] = 2174;
  EXPECT_EQ(GetJobResolution(Job()), 2400);  // limited to the device
}

TEST_F(ScanJobTest, MergeFramesUnion) {
  ScanJob* a = Job();
  a->frame = RECT{1200, 1200, 2400, 2400};
  a->settings.UScMd = 2083;
  ScanJob* b = NewJob(FALSE);
  b->frame = RECT{3600, 600, 4800, 1800};
  b->settings.URes[0] = 2140;  // 200 dpi
  b->settings.UScaleId = 2243;  // 200 %: 400 dpi
  ScanJob* merged = MergeFrames();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->frame.left, 1200);
  EXPECT_EQ(merged->frame.top, 600);
  EXPECT_EQ(merged->frame.right, 4800);
  EXPECT_EQ(merged->frame.bottom, 2400);
  EXPECT_EQ(merged->settings.UScMd, 2083);
  EXPECT_EQ(merged->settings.URes[0], 2146);
  EXPECT_EQ(merged->settings.UCustomRes[0], 400);
  EXPECT_EQ(merged->settings.UScaleId, 2245);
  FreeJob(merged);

  b->settings.UScMd = 2087;  // any colour mode makes the union RGB
  merged = MergeFrames();
  EXPECT_EQ(merged->settings.UScMd, 2081);
  FreeJob(merged);

  // A job with descreen raises the union to the resolution the device's
  // word maps to (1200 dpi maps to 600), not to the word itself.
  g_store.info.caps.mergeWord = 1200;
  a->settings.UDsc = 2212;
  merged = MergeFrames();
  EXPECT_EQ(merged->settings.UCustomRes[0], MapHighResolution(1200));
  EXPECT_EQ(merged->settings.UCustomRes[0], 600);
  FreeJob(merged);
}

TEST_F(ScanJobTest, PreviewJob) {
  g_store.info.caps.mergeWord = 300;
  struct Case {
    LONG mode, colourPreview, previewMode;
  } cases[] = {{2081, 1, 2081}, {2082, 0, 2083}, {2091, 1, 2088}, {2093, 1, 2090}, {2084, 1, 2083}};
  for (const Case& c : cases) {
    Job()->settings.UScMd = c.mode;
    g_store.preferences.ColorPreview = c.colourPreview;
    ScanJob* preview = NewFrameFromSettings();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->settings.UScMd, c.previewMode) << c.mode;
    EXPECT_EQ(preview->settings.URes[0], 2146);
    EXPECT_EQ(preview->settings.UCustomRes[0], 75);
    EXPECT_EQ(preview->frame.right, g_store.session.previewArea.right);
    EXPECT_EQ(preview->settings.UG.v[0], 100);
    FreeJob(preview);
  }
}

}  // namespace
