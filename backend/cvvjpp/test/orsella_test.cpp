// The Windows 9x print processor object: its colour mode of a page, and the
// entry that hands the spooler the print-processor table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "backend/cvvjpp/orsella_processor.h"
#include "common/print_processor9x.h"

namespace {

// A page of 100 x 100: the colour mode from its summary. The processor wants
// colour pictures over half the page for mode 2 (the library's default
// takes one eighth).
TEST(OrsellaProcessor, ColourModeOfAPage) {
  struct Case {
    WORD colour, text;
    DWORD pictureArea, vector;
    int mode;
  } const cases[] = {
      {0, 0, 10000, 0, 0},   // no colour at all, whatever the areas
      {1, 0, 4000, 0, 2},    // 40 % picture, nothing else
      {1, 1, 4000, 0, 3},    // the same with one character of text
      {1, 0, 4000, 1, 3},    // or with vector graphics
      {1, 1, 5000, 1, 2},    // half the page
      {1, 5, 0, 3, 3},       // colour text and drawing only
  };
  char name[] = "Orsella test";
  CDOrsellaPrintProcessor processor(name);
  CPrintProcessor base(name);
  for (const Case& c : cases) {
    SIZE page = {100, 100};
    PAGE_SUMMARY summary = {};
    summary.bColor = c.colour;
    summary.wTextChars = c.text;
    summary.dwClrBitmapArea = c.pictureArea;
    summary.dwVectorGraphics = c.vector;
    EXPECT_EQ(processor.SelectColorMode(&page, &summary), c.mode) << c.pictureArea << " " << c.text;
  }
  SIZE page = {100, 100};
  PAGE_SUMMARY fifth = {1, 1, 0, 2000, 1};
  EXPECT_EQ(base.SelectColorMode(&page, &fifth), 2);
  EXPECT_EQ(processor.SelectColorMode(&page, &fifth), 3);
}

TEST(OrsellaProcessor, EntryFillsTheTable) {
  HMODULE library = LoadLibraryA("CVVJPP.dll");
  ASSERT_NE(library, nullptr);
  auto init = reinterpret_cast<print9x::InitializePrintProcessorFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "InitializePrintProcessor")));
  ASSERT_NE(init, nullptr);
  EXPECT_NE(GetProcAddress(library, "_InitializePrintProcessor@8"), nullptr);
  print9x::PrintProcessorTable table;
  memset(&table, 0x5A, sizeof table);
  ASSERT_TRUE(init(&table, sizeof table));
  ASSERT_TRUE(table.enumDatatypes && table.open && table.print && table.close && table.control);
  char printer[] = "Orsella entry test";
  HANDLE processor = table.open(printer);
  ASSERT_NE(processor, nullptr);
  EXPECT_TRUE(table.control(processor, print9x::kControlPause, 0, nullptr, nullptr));
  EXPECT_TRUE(static_cast<CPrintProcessor*>(processor)->IsJobPaused());
  EXPECT_TRUE(table.close(processor));
  FreeLibrary(library);
}

}  // namespace
