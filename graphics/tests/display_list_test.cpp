// The display-list stream: the writer's records byte for byte, checked with
// the tests' own reader of the stream.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "graphics/device.h"
#include "graphics/grx_runtime.h"
#include "graphics/hooks.h"
#include "graphics/tests/stream_parser.h"
#include "graphics/tests/test_support.h"

// Drives the driver's Drv hooks and its display-list writer against a fake spooler, then parses
// the bytes that reached the fake printer and compares fields at fixed offsets. The Writer fixture
// calls hooks on a device it builds itself, while the RecordMode tests go through the host's load,
// enable, print and unload calls. A document runs StartDoc, then StartPage and SendPage for its
// pages, then EndDoc, which puts out the remaining tables and, unless aborted, the trailer. Object
// ids, caches and page counters live in the device between calls, so the order of calls within a
// test decides the expected ids, record counts and offsets.
BOOL GrxRealizeBrush(CDGrxDevice* device, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, XLATEOBJ* pxlo,
                     ULONG iHatch);

namespace {

// A Tahoma font object of the engine stand-in (negative height: character height).
FONTOBJ* TahomaFont(LONG height, FLONG flags, ULONG id) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  wcscpy(lf.lfFaceName, L"Tahoma");
  return HostCreateFont(&lf, 0, flags, id);
}

// A record-mode device of the driver's code, its job kept in memory.
class Writer : public ::testing::Test {
 protected:
  // The default is a 24-bit colour device, 16777216 being 2 to the 24th. A test wanting another
  // depth calls TearDown and then Make again.
  void SetUp() override { Make(16777216, 24); }
  // Builds the device by hand instead of through the enable hooks. A failed Init is a fatal
  // failure inside SetUp, so gtest skips the test body.
  void Make(ULONG colors, ULONG bpp) {
    // Has to be in place before a hook writes, because the fake calls are what collect the job's
    // bytes under the printer handle.
    g_GrxSpoolerCalls = FakeSpooler();
    // The static counter gives successive devices the handles 1000, 1001 and so on, so a device
    // does not append to the job of an earlier test. The RecordMode tests use handles from 3000
    // up.
    printer_ = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1000 + next_++));
    FakePrinters()[printer_] = FakePrinter();
    EXTDEVMODEW dm = MakeDevMode(2400, 3300, bpp, colors, false);
    // GrxAlloc hands back memory without running a constructor, so Init is what sets the object
    // up. TearDown mirrors this with Release and GrxFree in place of delete.
    device_ = static_cast<CDGrxDevice*>(GrxAlloc(sizeof(CDGrxDevice)));
    ASSERT_TRUE(device_->Init(&dm, printer_));
    surface_ = {};
    // Both handles carry the same device pointer, because the tests call the hooks directly and no
    // engine fills these fields in.
    surface_.dhsurf = reinterpret_cast<DHSURF>(device_);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(device_);
    surface_.iBitmapFormat = bpp == 24 ? BMF_24BPP : BMF_8BPP;
    surface_.iType = STYPE_DEVICE;
  }
  void TearDown() override {
    // Release comes first because it works on the object's contents, which are gone after GrxFree.
    // Clearing the spooler table last keeps the fake calls available to Release.
    device_->Release();
    GrxFree(device_);
    g_GrxSpoolerCalls = {};
  }
  CDDisplayListWriter& List() { return device_->m_DisplayList; }
  std::vector<BYTE>& Job() { return FakePrinters()[printer_].job; }
  BOOL StartDoc(DWORD job = 5) { return DrvStartDoc(&surface_, nullptr, job); }
  BOOL StartPage() { return DrvStartPage(&surface_); }
  BOOL SendPage() { return DrvSendPage(&surface_); }
  BOOL EndDoc(FLONG fl = 0) { return DrvEndDoc(&surface_, fl); }
  // Parses the whole job anew at each call, so it also works in the middle of a document, before a
  // trailer exists. The tests run CheckStream only once EndDoc has completed the stream.
  ParsedStream Parse() { return ParseStream(Job()); }

  static inline int next_ = 0;
  HANDLE printer_ = nullptr;
  CDGrxDevice* device_ = nullptr;
  SURFOBJ surface_ = {};
};

// With no page started, no device mode goes out, yet the four closing tables are written, each
// with a count of zero.
TEST_F(Writer, EmptyDocument) {
  ASSERT_TRUE(StartDoc(7));
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  EXPECT_EQ(s.jobId, 7u);
  ASSERT_EQ(s.records.size(), 4u);
  const BYTE types[] = {DLR_PAGETABLE, DLR_DEVMODETABLE, DLR_OBJECTTABLE, DLR_PAGEFLAGS};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.records[i].type, types[i]);
    // A record head takes 5 bytes, a 4-byte size that includes the head and a type byte. An empty
    // table adds two DWORDs, the offset of the previous table of its kind and the entry count: 5 +
    // 8 = 13.
    EXPECT_EQ(s.records[i].size, 13u);
    EXPECT_EQ(s.records[i].Dword(0), 0u);
  }
  ASSERT_EQ(s.trailers.size(), 1u);
  EXPECT_EQ(s.trailers[0].pages(), 0u);
  // The stream head takes 8 bytes and the trailer 44, so the whole job is 8 + 52 + 44 = 104 bytes.
  EXPECT_EQ(Job().size(), 8u + 4 * 13 + 44);
}

// Pins the order of a page's records: the device mode before the page that uses it, and the clip
// before the paint that refers to it, so a reader meets definitions before their ids.
TEST_F(Writer, OnePageInOrder) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  BRUSHOBJ* red = HostCreateSolidBrush(0x0000FF);  // blue in the engine's order
  RECTL r = {10, 10, 50, 50};
  CLIPOBJ* clip = HostCreateClip(DC_RECT, &r, 1, 9);
  POINTL origin = {0, 0};
  ASSERT_TRUE(DrvPaint(&surface_, clip, red, &origin, 0x0D0D));
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  HostFreeObject(red);
  HostFreeObject(clip);

  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  ASSERT_EQ(s.records.size(), 8u);
  EXPECT_EQ(s.records[0].offset, 8u);
  EXPECT_EQ(s.records[0].type, DLR_DEVMODE);
  // The 5-byte head plus 1288 bytes of device mode. A change in the size of EXTDEVMODEW shows up
  // here.
  EXPECT_EQ(s.records[0].size, 1293u);
  EXPECT_EQ(s.records[1].type, DLR_PAGE);
  // The body is a single WORD, the page number counted from 1: 5 + 2 = 7.
  EXPECT_EQ(s.records[1].size, 7u);
  EXPECT_EQ(s.records[1].Word(0), 1u);
  EXPECT_EQ(s.records[2].type, DLR_CLIP);
  EXPECT_EQ(s.records[2].Dword(0), kFirstObjectId);
  EXPECT_EQ(s.records[3].type, DLR_PAINT);
  // A solid brush takes no object id; its colour stands directly in the brush field. Ids start at
  // 0x01000000, above the largest 24-bit colour, so the two cannot be confused. The engine's
  // 0x0000FF becomes 0xFF0000.
  EXPECT_EQ(s.records[3].Dword(12), 0x00FF0000u) << "colour bytes exchanged";
  EXPECT_EQ(s.records[3].Dword(16), kFirstObjectId) << "clip id";
  const BYTE tables[] = {DLR_PAGETABLE, DLR_DEVMODETABLE, DLR_OBJECTTABLE, DLR_PAGEFLAGS};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.records[4 + i].type, tables[i]);
    EXPECT_EQ(s.records[4 + i].Dword(0), 0u) << "first table of its kind";
  }
  const ParsedTrailer& t = s.trailers[0];
  EXPECT_EQ(t.pages(), 1u);
  EXPECT_EQ(t.objects(), 1u);
  // The trailer points to the last table of a kind, and a table's first DWORD points to the one
  // before it, so a reader walks the chain backwards. Field 5 is for the page table, field 9 for
  // the page flags.
  EXPECT_EQ(t.fields[5], s.records[4].offset);
  EXPECT_EQ(t.fields[9], s.records[7].offset);
  // The page flags: 24 bits, colour used, no raster.
  EXPECT_EQ(s.records[7].body[8], 0u);
}

// One clip more than an object table holds makes the writer put out the full table and begin a
// second one, while ids keep rising.
TEST_F(Writer, ObjectIdsAcrossAFullSegment) {
  ASSERT_TRUE(StartDoc());
  RECTL r = {0, 0, 10, 10};
  // The last argument is iUniq. With 0 the clip is not cached, so resolving this one object again
  // and again takes a new id each time.
  CLIPOBJ* clip = HostCreateClip(DC_RECT, &r, 1, 0);
  DWORD id = 0;
  for (DWORD i = 0; i < CDDisplayListWriter::kObjectCapacity + 1; ++i) {
    ASSERT_TRUE(List().ResolveClip(clip, &id));
    if (i == 0) {
      EXPECT_EQ(id, 0x01000000u);
    }
  }
  // The last id lies 0x20000 above the first, so filling a table does not restart the numbering
  // within a document.
  EXPECT_EQ(id, 0x01020000u);
  HostFreeObject(clip);
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto tables = s.OfType(DLR_OBJECTTABLE);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->Dword(4), CDDisplayListWriter::kObjectCapacity);
  // The second table names the first by its offset. With 0 here a reader would take the second for
  // the start of the chain and lose the ids of the first.
  EXPECT_EQ(tables[1]->Dword(0), tables[0]->offset);
  EXPECT_EQ(tables[1]->Dword(4), 1u);
}

// Pages are 1024 to a table, so page 1025 forces a second table with one entry. The trailer still
// counts the pages of the whole document.
TEST_F(Writer, PageTableFlushesWhenFull) {
  ASSERT_TRUE(StartDoc());
  for (int i = 0; i < 1025; ++i) {
    ASSERT_TRUE(StartPage());
    ASSERT_TRUE(SendPage());
  }
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto tables = s.OfType(DLR_PAGETABLE);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->Dword(4), 1024u);
  EXPECT_EQ(tables[1]->Dword(4), 1u);
  EXPECT_EQ(tables[1]->Dword(0), tables[0]->offset);
  EXPECT_EQ(s.trailers[0].pages(), 1025u);
  // The device mode goes out with the first page and is not repeated while it stays the same.
  EXPECT_EQ(s.OfType(DLR_DEVMODE).size(), 1u);
}

// The flags are collected as one byte per page and written in blocks chained like the other
// tables. One page beyond a block must land alone in the second.
TEST_F(Writer, PageFlagsGoOutInBlocks) {
  ASSERT_TRUE(StartDoc());
  for (DWORD i = 0; i < CDDisplayListWriter::kPageFlagsSize + 1; ++i) {
    ASSERT_TRUE(StartPage());
    ASSERT_TRUE(SendPage());
  }
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto flags = s.OfType(DLR_PAGEFLAGS);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0]->Dword(4), CDDisplayListWriter::kPageFlagsSize);
  EXPECT_EQ(flags[1]->Dword(4), 1u);
  EXPECT_EQ(flags[1]->Dword(0), flags[0]->offset);
  // Flag bytes start at body offset 8, after the previous offset and the count. A page starts out
  // as black and white and loses the bit when colour is drawn.
  EXPECT_EQ(flags[0]->body[8], kColorBlackWhiteOnly) << "an empty page on a colour device";
  // Sixteen full tables cover 16 * 1024 = 16384 pages, and the pages beyond them go to the
  // seventeenth.
  EXPECT_EQ(s.OfType(DLR_PAGETABLE).size(), 17u);
}

// Covers what makes two clips equal, which clips bypass the cache, and what is dropped when it is
// full. Hits and misses are told apart by the number of clip records in the job.
TEST_F(Writer, ClipCacheReusesAndDropsItsOlderHalf) {
  ASSERT_TRUE(StartDoc());
  RECTL r = {0, 0, 20, 20};
  // Counting needs no flush first, since a new clip's record reaches the job during ResolveClip.
  auto written = [&] { return Parse().OfType(DLR_CLIP).size(); };
  CLIPOBJ* same = HostCreateClip(DC_RECT, &r, 1, 77);
  CLIPOBJ* unnamed = HostCreateClip(DC_RECT, &r, 1, 0);
  CLIPOBJ* trivial = HostCreateClip(DC_TRIVIAL, &r, 1, 78);
  DWORD a = 0, b = 0;
  ASSERT_TRUE(List().ResolveClip(same, &a));
  ASSERT_TRUE(List().ResolveClip(same, &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(written(), 1u);
  ASSERT_TRUE(List().ResolveClip(unnamed, &a));
  ASSERT_TRUE(List().ResolveClip(unnamed, &b));
  EXPECT_NE(a, b);
  // One record for the named clip plus two for the clip with iUniq 0, which is written again at
  // each call because zero gives the cache nothing to match.
  EXPECT_EQ(written(), 3u);
  // A DC_TRIVIAL clip restricts nothing, so it gets id 0, which means no clip, and no record.
  ASSERT_TRUE(List().ResolveClip(trivial, &a));
  EXPECT_EQ(a, 0u);
  // Same iUniq, another rectangle: another clip.
  RECTL other = {5, 5, 20, 20};
  CLIPOBJ* moved = HostCreateClip(DC_RECT, &other, 1, 77);
  ASSERT_TRUE(List().ResolveClip(moved, &a));
  EXPECT_EQ(written(), 4u);

  // Fill the cache to its capacity; the next clip drops the older half.
  while (List().ClipCacheCount() < CDDisplayListWriter::kClipCapacity) {
    // The cache count grows with each pass, so 1000 plus the count is a new iUniq each time and
    // the loop ends. A repeated value would be a hit and leave the count where it is.
    CLIPOBJ* c = HostCreateClip(DC_RECT, &r, 1, 1000 + List().ClipCacheCount());
    ASSERT_TRUE(List().ResolveClip(c, &a));
    HostFreeObject(c);
  }
  CLIPOBJ* last = HostCreateClip(DC_RECT, &r, 1, 999999);
  ASSERT_TRUE(List().ResolveClip(last, &a));
  // From a full cache of C entries, (C + 1) / 2 are dropped and the new one is added. With C = 4
  // that gives 4 - 2 + 1 = 3, and with C = 5 it gives 5 - 3 + 1 = 3, the half being rounded up.
  EXPECT_EQ(List().ClipCacheCount(), CDDisplayListWriter::kClipCapacity - (CDDisplayListWriter::kClipCapacity + 1) / 2 + 1);
  size_t before = written();
  // This clip was the first to enter the cache, so it belongs to the older half and has to be
  // recorded once more, under a new id.
  ASSERT_TRUE(List().ResolveClip(same, &a));  // among the dropped
  EXPECT_EQ(written(), before + 1);
  ASSERT_TRUE(List().ResolveClip(last, &a));  // kept
  EXPECT_EQ(written(), before + 1);
  for (CLIPOBJ* c : {same, unnamed, trivial, moved, last}) HostFreeObject(c);
  ASSERT_TRUE(EndDoc());
  EXPECT_EQ(CheckStream(Parse()), "");
}

// The body is a 4-byte id, a 32-byte region header and then the rectangles at 16 bytes apiece, so
// the first rectangle stands at body offset 36.
TEST_F(Writer, ComplexClipListsItsRectangles) {
  ASSERT_TRUE(StartDoc());
  RECTL rects[] = {{0, 0, 10, 10}, {20, 5, 40, 30}, {-5, 50, 3, 60}};
  CLIPOBJ* clip = HostCreateClip(DC_COMPLEX, rects, 3, 0);
  DWORD id = 0;
  ASSERT_TRUE(List().ResolveClip(clip, &id));
  HostFreeObject(clip);
  ParsedStream s = Parse();
  // No page has been started, so neither a device mode nor a page record comes before the clip.
  ASSERT_EQ(s.records.size(), 1u);
  const ParsedRecord& r = s.records[0];
  EXPECT_EQ(r.size, 5u + 4 + 32 + 3 * 16);
  EXPECT_EQ(r.Dword(12), 3u);
  // The header gives the size of the rectangle data in bytes, 3 * 16 = 48, besides the count of
  // three.
  EXPECT_EQ(r.Dword(16), 48u);
  // The bounds start at offset 20 and join the three rectangles: left -5 and bottom 60 come from
  // the third, not from the first.
  EXPECT_EQ(static_cast<LONG>(r.Dword(20)), -5);
  EXPECT_EQ(r.Dword(32), 60u);
  EXPECT_EQ(r.Dword(36 + 16), 20u) << "second rectangle's left";
}

// Checks the header, palette and row layout of bitmap records. Rows in the other formats keep
// their order and the sign of the height tells it, but a 1 bpp bitmap without palette is rewritten
// with its top row first and has a positive height either way.
TEST_F(Writer, Bitmaps) {
  struct Case {
    const char* name;
    LONG cx, cy;
    ULONG format;
    BOOL topDown;
    bool palette;
    BYTE bpp;
    LONG height;
    // Size of the stored rows. 17 pixels at 1 bpp need 3 bytes, padded to 4, times 3 rows; 5
    // pixels at 24 bpp need 15 bytes, padded to 16, times 4; 6 pixels at 8 bpp are padded to 8,
    // times 2.
    DWORD cbBits;
  } cases[] = {
      {"1 bpp without palette", 17, 3, BMF_1BPP, TRUE, false, 1, 3, 3 * 4},
      {"1 bpp bottom-up without palette", 17, 3, BMF_1BPP, FALSE, false, 1, 3, 3 * 4},
      {"24 bpp top-down", 5, 4, BMF_24BPP, TRUE, false, 24, -4, 16 * 4},
      {"24 bpp bottom-up", 5, 4, BMF_24BPP, FALSE, false, 24, 4, 16 * 4},
      {"8 bpp top-down with palette", 6, 2, BMF_8BPP, TRUE, true, 8, -2, 8 * 2},
  };
  ASSERT_TRUE(StartDoc());
  for (const Case& c : cases) {
    SURFOBJ* bitmap = HostCreateBitmap(c.cx, c.cy, c.format, c.topDown);
    ASSERT_NE(bitmap, nullptr);
    // Rows of the bitmap numbered from the top: row y holds y + 1.
    for (LONG y = 0; y < c.cy; ++y) memset(static_cast<BYTE*>(bitmap->pvScan0) + y * bitmap->lDelta, y + 1, std::abs(bitmap->lDelta));
    ULONG vector[256];
    // Reversed values tell a translated entry from a plain index: entry 1 must come out as 254,
    // not 1.
    for (int i = 0; i < 256; ++i) vector[i] = 255 - i;
    XLATEOBJ* xlate = c.palette ? HostCreateXlate(XO_TABLE, vector, 256, nullptr, 0) : nullptr;
    size_t before = Job().size();
    DWORD id = 0;
    ASSERT_TRUE(List().AddBitmap(bitmap, &surface_, xlate, &id)) << c.name;
    // The bytes added since the call are this bitmap's record alone, so the offsets below count
    // from its head.
    std::vector<BYTE> bytes(Job().begin() + before, Job().end());
    const DWORD palette = c.palette ? 256 : 0;
    // 5 bytes of head, 16 of id and bitmap header, then 4 bytes per palette entry, then the rows.
    // Without a palette the rows therefore start at byte 21.
    ASSERT_EQ(bytes.size(), 5u + 16 + 4 * palette + c.cbBits) << c.name;
    EXPECT_EQ(bytes[4], DLR_BITMAP);
    EXPECT_EQ(bytes[9], c.bpp) << c.name;
    LONG height, width;
    memcpy(&height, &bytes[11], 4);
    memcpy(&width, &bytes[15], 4);
    EXPECT_EQ(height, c.height) << c.name;
    EXPECT_EQ(width, c.cx) << c.name;
    if (c.palette) {
      DWORD entry;
      memcpy(&entry, &bytes[21 + 4 * 1], 4);
      EXPECT_EQ(entry, 254u) << "24-bit target: the vector's entry";
    }
    if (c.format == BMF_1BPP) {
      // 16-bit aligned rows, the top row first.
      EXPECT_EQ(bytes[21], 1);
      EXPECT_EQ(bytes[21 + 4], 2);
      // The source row was filled with its number up to the last byte, so a zero here shows that
      // the padding is cleared and not copied.
      EXPECT_EQ(bytes[21 + 3], 0) << "padding of the row";
    }
    HostFreeObject(xlate);
    HostFreeObject(reinterpret_cast<void*>(bitmap->hsurf));
  }
  ASSERT_TRUE(EndDoc());
  EXPECT_EQ(CheckStream(Parse()), "");
}

// A glyph reference carries the number of its glyph record in the high word and its index there in
// the low word. Large bitmap glyphs fill the cache within one string, so the references must cross
// into a later record.
TEST_F(Writer, GlyphCacheOverflowStartsAnotherGlyphRecord) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  FONTOBJ* font = TahomaFont(-300, FM_INFO_RETURNS_BITMAPS, 41);
  const wchar_t* text = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (BOOL positions : {TRUE, FALSE}) {
    STROBJ* str = HostCreateString(font, text, {100, 400}, 0, positions);
    std::vector<DWORD> refs(str->cGlyphs);
    // The count of records already written is also the number of the one still being gathered, and
    // the next glyph goes into that one.
    const DWORD recordsBefore = List().Trailer().cGlyphRecords;
    ASSERT_TRUE(List().AddGlyphRun(str, font, refs.data()));
    // On the second pass the letter A was stored before, but in a record already written. It is
    // stored again, so that its reference points into the current record.
    EXPECT_EQ(refs.front() >> 16, recordsBefore);
    EXPECT_GT(refs.back() >> 16, recordsBefore) << "later glyphs in a later glyph record";
    for (size_t i = 1; i < refs.size(); ++i) EXPECT_GE(refs[i] >> 16, refs[i - 1] >> 16);
    HostFreeObject(str);
    if (positions) {
      EXPECT_GE(Parse().OfType(DLR_GLYPHS).size(), 1u) << "written in the middle of the page";
    }
  }
  HostFreeObject(font);
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto glyphs = s.OfType(DLR_GLYPHS);
  ASSERT_GE(glyphs.size(), 2u);
  // Each record's data offsets point into its data: the first at 0.
  EXPECT_EQ(glyphs[0]->Word(10), 0u);
  // The data size may pass 65536 bytes by what the last glyphs add, at most 16384, so a record
  // holds no more than 81920 bytes of glyph data.
  EXPECT_LE(glyphs[0]->Dword(6), 65536u + 16384u);
}

TEST_F(Writer, ShortWriteFailsTheHook) {
  // Set before StartDoc so that the stream head uses up the one allowed write. The error then has
  // to travel from the writer back through the page hook.
  FakePrinters()[printer_].writesLeft = 1;  // the head goes through, the page does not
  ASSERT_TRUE(StartDoc());
  EXPECT_FALSE(StartPage());
}

// An abort still closes the tables, so the stream parses without error, but the missing trailer
// tells a reader that the document was not finished. That is why CheckStream is not used here.
TEST_F(Writer, AbortedDocumentHasTablesButNoTrailer) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc(ED_ABORTDOC));
  ParsedStream s = Parse();
  EXPECT_TRUE(s.error.empty()) << s.error;
  EXPECT_TRUE(s.trailers.empty());
  EXPECT_EQ(s.records.back().type, DLR_PAGEFLAGS);
}

// A second document on one surface records its brushes and fonts again with
// its own ids; the stream head comes once and offsets go on counting.
TEST_F(Writer, SecondDocumentRecordsItsObjectsAgain) {
  ULONG vector[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ* xlate = HostCreateXlate(XO_TABLE, vector, 2, nullptr, 0);
  BRUSHOBJ* hatch = HostCreateBrush(HS_CROSS, nullptr, xlate, &surface_);
  FONTOBJ* font = TahomaFont(-20, FM_INFO_RETURNS_BITMAPS, 5);
  for (int doc = 0; doc < 2; ++doc) {
    ASSERT_TRUE(StartDoc(30 + doc));
    ASSERT_TRUE(StartPage());
    if (doc == 0) {
      // Realized in the first document alone. In the second, ResolveBrush has to write the record
      // again from the realization the brush already carries.
      ASSERT_TRUE(GrxRealizeBrush(device_, hatch, &surface_, nullptr, xlate, HS_CROSS));
    }
    DWORD brush = 0, fontId = 0;
    ASSERT_TRUE(List().ResolveBrush(hatch, &brush));
    ASSERT_TRUE(List().ResolveFont(font, nullptr, &fontId));
    // Numbering starts over with each document. An id kept from the first would name nothing in
    // the second, so the brush and the font must both be recorded anew.
    EXPECT_EQ(brush, kFirstObjectId) << doc;
    EXPECT_EQ(fontId, kFirstObjectId + 1) << doc;
    ASSERT_TRUE(SendPage());
    ASSERT_TRUE(EndDoc());
  }
  // The driver's hook runs while the font object still exists, before the host frees it.
  DrvDestroyFont(font);
  for (void* o : {static_cast<void*>(hatch), static_cast<void*>(xlate), static_cast<void*>(font)}) HostFreeObject(o);
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  // The stream head is written once, so the job id stays that of the first document even though
  // the second started with 31.
  EXPECT_EQ(s.jobId, 30u);
  ASSERT_EQ(s.trailers.size(), 2u);
  EXPECT_EQ(s.OfType(DLR_BRUSH).size(), 2u);
  EXPECT_EQ(s.OfType(DLR_FONT).size(), 2u);
  EXPECT_EQ(s.OfType(DLR_DEVMODE).size(), 2u);
  // Field 5 is the offset of the second document's last page table. It must lie beyond the first
  // trailer, which it would not if offsets restarted with the document.
  EXPECT_GT(s.trailers[1].fields[5], s.trailers[0].offset) << "offsets count from the stream head";
  auto brushes = s.OfType(DLR_BRUSH);
  EXPECT_EQ(brushes[1]->Dword(4), ULONG(HS_CROSS));
  EXPECT_EQ(brushes[1]->Dword(8), 0xFFFFFFu) << "colour A: translate[1]";
  EXPECT_EQ(brushes[1]->Dword(12), 0u) << "colour B: translate[0]";
  auto fonts = s.OfType(DLR_FONT);
  LONG height;
  // The LOGFONTW starts at body offset 28, after the 4-byte id and 24 bytes of other font data,
  // and lfHeight is its first member.
  memcpy(&height, fonts[0]->body + 28, 4);
  EXPECT_LT(height, 0);
  // The escapement is the third LONG of the LOGFONTW, hence the extra 8. ResolveFont was given no
  // string here, so there is no direction to take it from.
  EXPECT_EQ(fonts[0]->Dword(4 + 24 + 8), 0x80000000u) << "escapement without SO_ESC_NOT_ORIENT";
}

// The whole path: the host plays a document through the driver built
// against the engine stand-in, in record mode.
TEST(RecordMode, HostPlaysADocument) {
  HostDriver* driver = LoadTestDriver();
  ASSERT_NE(driver, nullptr);
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(3000));
  FakePrinters()[printer] = FakePrinter();
  EXTDEVMODEW dm = MakeDevMode(1200, 1600, 24, 16777216, false);
  HostDevice* device = EnableTestDevice(driver, dm, printer);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(HostEnableSurface(device));
  ASSERT_TRUE(HostStartDoc(device, L"demo", 12));
  HostPageItem items[] = {{kHostFill, {0, 0, 600, 200}, RGB(0, 0, 0)}, {kHostInvert, {10, 10, 20, 20}}};
  ASSERT_TRUE(HostPrintPage(device, items, 2));
  // The count of 1 passes the fill alone, so over both pages there are two paints but a single
  // invert.
  ASSERT_TRUE(HostPrintPage(device, items, 1));
  ASSERT_TRUE(HostEndDoc(device, 0));
  HostDisableDevice(device);
  HostUnloadDriver(driver);
  // The job lives in the fake printer's map and not in the device, so it can be read after the
  // driver has been unloaded.
  ParsedStream s = ParseStream(FakePrinters()[printer].job);
  ASSERT_EQ(CheckStream(s), "");
  EXPECT_EQ(s.jobId, 12u);
  EXPECT_EQ(s.trailers.at(0).pages(), 2u);
  EXPECT_EQ(s.OfType(DLR_PAINT).size(), 2u);
  EXPECT_EQ(s.OfType(DLR_INVERT).size(), 1u);
  // Black only: both pages keep the black-and-white bit.
  auto flags = s.OfType(DLR_PAGEFLAGS);
  EXPECT_EQ(flags.back()->body[8], kColorBlackWhiteOnly);
}

}  // namespace

namespace {

TEST_F(Writer, ComplexClipLargerThanOneEnumerationIsWrittenWhileEnumerated) {
  ASSERT_TRUE(StartDoc());
  // More rectangles than the 1 MB enumeration buffer holds.
  std::vector<RECTL> rects;
  // Unit squares in rows of 300. The last, i = 69999, is {99, 233, 100, 234}, and 70000 * 16 =
  // 1120000 bytes exceed the 1048576 of the buffer.
  for (LONG i = 0; i < 70000; ++i) rects.push_back({i % 300, i / 300, i % 300 + 1, i / 300 + 1});
  CLIPOBJ* clip = HostCreateClip(DC_COMPLEX, rects.data(), static_cast<ULONG>(rects.size()), 0);
  DWORD id = 0;
  ASSERT_TRUE(List().ResolveClip(clip, &id));
  HostFreeObject(clip);
  ParsedStream s = Parse();
  ASSERT_EQ(s.records.size(), 1u);
  const ParsedRecord& r = s.records[0];
  // One record has to cover the whole region, 5 + 4 + 32 + 1120000 = 1120041 bytes, although the
  // rectangles arrive in more than one batch.
  EXPECT_EQ(r.size, 5u + 4 + 32 + 70000 * 16);
  EXPECT_EQ(r.Dword(12), 70000u);
  RECTL last;
  memcpy(&last, r.body + 36 + 69999 * 16, 16);
  EXPECT_EQ(last.left, rects.back().left);
  EXPECT_EQ(last.top, rects.back().top);
  EXPECT_EQ(r.Dword(32), ULONG(rects.back().bottom)) << "bounds widened to the last rectangle";
}

// The recorded LOGFONTW must describe what is drawn, not what was asked for: a simulated bold
// turns the requested weight 400 into 700, and a simulated italic sets lfItalic.
TEST_F(Writer, FontRecordFollowsTheFaceAndItsSimulation) {
  LOGFONTW lf = {};
  lf.lfHeight = -40;
  lf.lfWeight = 400;
  wcscpy(lf.lfFaceName, L"Tahoma");
  struct Case {
    FLONG sim;
    LONG weight;
    BYTE italic;
  } cases[] = {{0, 400, 0}, {FO_SIM_BOLD, 700, 0}, {FO_SIM_ITALIC, 400, 1}, {FO_SIM_BOLD | FO_SIM_ITALIC, 700, 1}};
  ASSERT_TRUE(StartDoc());
  for (const Case& c : cases) {
    // Adding the simulation flags to 60 gives the four fonts different ids, so none is taken for
    // one recorded before.
    FONTOBJ* font = HostCreateFont(&lf, c.sim, FM_INFO_RETURNS_BITMAPS, 60 + c.sim);
    STROBJ* str = HostCreateString(font, L"Wide", {10, 50}, SO_ESC_NOT_ORIENT, TRUE);
    size_t before = Job().size();
    DWORD id = 0;
    ASSERT_TRUE(List().ResolveFont(font, str, &id));
    ASSERT_EQ(Job().size() - before, 5u + 4 + 24 + sizeof(LOGFONTW));
    LOGFONTW out;
    memcpy(&out, Job().data() + before + 5 + 28, sizeof(out));
    EXPECT_EQ(out.lfWeight, c.weight) << c.sim;
    EXPECT_EQ(out.lfItalic, c.italic) << c.sim;
    EXPECT_EQ(out.lfClipPrecision, 2);
    IFIMETRICS* ifi = FONTOBJ_pifi(font);
    // dpwszFamilyName is a byte offset from the start of the IFIMETRICS, hence the cast to BYTE*
    // before adding it.
    EXPECT_STREQ(out.lfFaceName, reinterpret_cast<const WCHAR*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName));
    EXPECT_NE(out.lfFaceName[0], 0);
    EXPECT_EQ(out.lfEscapement, 0) << "a level string";
    // For a string with SO_ESC_NOT_ORIENT this field holds no angle but the distance in x from the
    // first glyph to the last.
    EXPECT_EQ(out.lfOrientation, str->pgp[str->cGlyphs - 1].ptl.x - str->pgp[0].ptl.x);
    // Asked again in the same document: no second record.
    before = Job().size();
    DWORD again = 0;
    ASSERT_TRUE(List().ResolveFont(font, str, &again));
    EXPECT_EQ(again, id);
    EXPECT_EQ(Job().size(), before);
    DrvDestroyFont(font);
    HostFreeObject(str);
    HostFreeObject(font);
  }
}

// Looks into the glyph cache directly. No document is started, as the few glyphs stay in the cache
// and nothing has to reach the printer.
TEST_F(Writer, OutlineGlyphsAreKeptAsPaths) {
  FONTOBJ* font = TahomaFont(-60, FM_INFO_RETURNS_OUTLINES, 71);
  STROBJ* str = HostCreateString(font, L"O", {0, 60}, 0, TRUE);
  DWORD ref = 0;
  ASSERT_TRUE(List().AddGlyphRun(str, font, &ref));
  // Record 0 and index 0. The dot stored later is index 1 of the same record, hence its reference
  // 1.
  EXPECT_EQ(ref, 0u);
  const CDGlyphCache& cache = List().GlyphCache();
  ASSERT_EQ(cache.Count(), 1u);
  const BYTE* data = cache.Data();
  EXPECT_EQ(data[0], 1) << "outline";
  WORD batches;
  memcpy(&batches, data + 17, 2);
  EXPECT_EQ(batches, 2u) << "the two contours of O";
  // A glyph's fixed part takes 19 bytes and ends with the batch count at offset 17. A batch has a
  // flag byte, a 4-byte point count and 8 bytes per point, so walking the batches must arrive
  // exactly at the cache's data size.
  DWORD size = 19;
  const BYTE* p = data + 19;
  for (WORD b = 0; b < batches; ++b) {
    DWORD count;
    memcpy(&count, p + 1, 4);
    size += 5 + 8 * count;
    p += 5 + 8 * count;
  }
  EXPECT_EQ(cache.DataSize(), size);
  // With both forms the smaller one is kept: the bitmap of a small glyph.
  FONTOBJ* both = TahomaFont(-60, FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS, 72);
  STROBJ* dot = HostCreateString(both, L".", {0, 60}, 0, TRUE);
  ASSERT_TRUE(List().AddGlyphRun(dot, both, &ref));
  EXPECT_EQ(ref, 1u);
  EXPECT_EQ(cache.Data()[cache.Entries()[1].offset], 0) << "bitmap";
  for (void* o : {static_cast<void*>(str), static_cast<void*>(font), static_cast<void*>(dot), static_cast<void*>(both)})
    HostFreeObject(o);
}

TEST_F(Writer, TablePaletteTowardsAGreyDevice) {
  // Gives back the colour device that SetUp made before an 8-bit one replaces it. The fixture's
  // own TearDown later releases the second device.
  TearDown();
  Make(256, 8);
  ASSERT_TRUE(StartDoc());
  SURFOBJ* bitmap = HostCreateBitmap(4, 1, BMF_4BPP, TRUE);
  ULONG vector[16], grey[256];
  // Two lookups follow each other: index 3 translates to 48, and entry 48 of the grey palette is
  // 0x303030. Recording the vector's entry itself would give 0x30.
  for (int i = 0; i < 16; ++i) vector[i] = i * 16;
  for (int i = 0; i < 256; ++i) grey[i] = i * 0x010101;
  XLATEOBJ* xlate = HostCreateXlate(XO_TABLE, vector, 16, grey, 256);
  DWORD id = 0;
  ASSERT_TRUE(List().AddBitmap(bitmap, &surface_, xlate, &id));
  ParsedStream s = Parse();
  ASSERT_EQ(s.records.size(), 1u);
  EXPECT_EQ(s.records[0].body[4], 4) << "bits per pixel";
  EXPECT_EQ(s.records[0].Word(14), 16u);
  EXPECT_EQ(s.records[0].Dword(16 + 4 * 3), 0x303030u) << "destination colour of index 3";
  // A translation that is neither a table nor trivial has no palette.
  XLATEOBJ* other = HostCreateXlate(0, vector, 16, nullptr, 0);
  // Such a translation cannot be expressed as a palette, so the call must report failure and not
  // record wrong colours.
  EXPECT_FALSE(List().AddBitmap(bitmap, &surface_, other, &id));
  HostFreeObject(other);
  HostFreeObject(xlate);
  HostFreeObject(reinterpret_cast<void*>(bitmap->hsurf));
}

// A reset in the middle of a document: the next page records the new
// device mode; the stream, the ids and the back end's open job go on.
TEST(RecordMode, ResetRecordsTheNewDeviceMode) {
  HostDriver* driver = LoadTestDriver();
  ASSERT_NE(driver, nullptr);
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(3001));
  FakePrinters()[printer] = FakePrinter();
  EXTDEVMODEW portrait = MakeDevMode(1200, 1600, 24, 16777216, false);
  EXTDEVMODEW landscape = MakeDevMode(1600, 1200, 24, 16777216, false, true);
  HostDevice* device = EnableTestDevice(driver, portrait, printer);
  ASSERT_TRUE(HostEnableSurface(device));
  ASSERT_TRUE(HostStartDoc(device, L"reset", 21));
  HostPageItem fill = {kHostFill, {0, 0, 100, 100}, RGB(0, 0, 0)};
  ASSERT_TRUE(HostPrintPage(device, &fill, 1));
  // The reset returns the device to use from here on, so the variable is overwritten and the later
  // calls go to the new one.
  device = HostResetDevice(device, reinterpret_cast<const DEVMODEW*>(&landscape));
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(HostPrintPage(device, &fill, 1));
  ASSERT_TRUE(HostEndDoc(device, 0));
  HostDisableDevice(device);
  HostUnloadDriver(driver);
  ParsedStream s = ParseStream(FakePrinters()[printer].job);
  ASSERT_EQ(CheckStream(s), "");
  auto devmodes = s.OfType(DLR_DEVMODE);
  ASSERT_EQ(devmodes.size(), 2u);
  EXTDEVMODEW second;
  memcpy(&second, devmodes[1]->body, sizeof(second));
  EXPECT_EQ(second.dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
  auto pages = s.OfType(DLR_PAGE);
  ASSERT_EQ(pages.size(), 2u);
  // The page number runs on over the reset. Starting again at 1 would make the second page a
  // duplicate of the first.
  EXPECT_EQ(pages[1]->Word(0), 2u);
  EXPECT_EQ(s.trailers.at(0).pages(), 2u);
}

}  // namespace

namespace {

// A pattern brush: its bitmap first, then the brush naming it. In a later
// document the brush is written again from what the realization kept, after
// the engine's pattern and translation objects are long gone.
TEST_F(Writer, PatternBrushOutlivesItsPatternObjects) {
  SURFOBJ* pattern = HostCreateBitmap(8, 8, BMF_1BPP, TRUE);
  // Rows alternate between 0x0F and 0x1E, so a swapped or shifted row would show in the comparison
  // at the end.
  for (LONG y = 0; y < 8; ++y) static_cast<BYTE*>(pattern->pvScan0)[y * pattern->lDelta] = BYTE(0x0F << (y & 1));
  ULONG vector[2] = {0x0000FF, 0xFFFFFF};
  XLATEOBJ* xlate = HostCreateXlate(XO_TABLE, vector, 2, nullptr, 0);
  BRUSHOBJ* brush = HostCreateBrush(0xFFFFFFFF, pattern, xlate, &surface_);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(GrxRealizeBrush(device_, brush, &surface_, pattern, xlate, 0xFFFFFFFF));
  DWORD first = 0;
  ASSERT_TRUE(List().ResolveBrush(brush, &first));
  // The pattern bitmap takes the first id of the document and the brush the second, since the
  // brush record has to name a bitmap already written.
  EXPECT_EQ(first, kFirstObjectId + 1);
  ASSERT_TRUE(EndDoc());
  // Freed between the documents on purpose: the second ResolveBrush can only work if the
  // realization holds its own copy of the bits and colours.
  HostFreeObject(xlate);
  HostFreeObject(reinterpret_cast<void*>(pattern->hsurf));
  ASSERT_TRUE(StartDoc());
  DWORD second = 0;
  ASSERT_TRUE(List().ResolveBrush(brush, &second));
  EXPECT_EQ(second, kFirstObjectId + 1);
  ASSERT_TRUE(EndDoc());
  HostFreeObject(brush);

  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto bitmaps = s.OfType(DLR_BITMAP);
  auto brushes = s.OfType(DLR_BRUSH);
  ASSERT_EQ(bitmaps.size(), 2u);
  ASSERT_EQ(brushes.size(), 2u);
  for (int doc = 0; doc < 2; ++doc) {
    // The field at offset 4 serves two uses: for a pattern brush it is the bitmap's id, for a
    // hatch brush the HS_ number.
    EXPECT_EQ(brushes[doc]->Dword(4), bitmaps[doc]->Dword(0)) << "the pattern's id";
    EXPECT_EQ(brushes[doc]->Dword(8), 0xFF0000u) << "translate[0], colour bytes exchanged";
    EXPECT_EQ(brushes[doc]->Dword(12), 0xFFFFFFu);
  }
  EXPECT_EQ(bitmaps[1]->size, bitmaps[0]->size);
  // Compares the bodies after the 4-byte id, so the length is the record size less 5 bytes of head
  // and 4 of id.
  EXPECT_EQ(memcmp(bitmaps[1]->body + 4, bitmaps[0]->body + 4, bitmaps[0]->size - 9), 0);
}

}  // namespace

namespace {

// The engine realizes a hatch brush through the driver's DrvRealizeBrush the
// first time a drawing call needs it.
TEST(RecordMode, EngineRealizesBrushesThroughTheDriver) {
  HostDriver* driver = LoadTestDriver();
  ASSERT_NE(driver, nullptr);
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(3002));
  FakePrinters()[printer] = FakePrinter();
  EXTDEVMODEW dm = MakeDevMode(800, 600, 24, 16777216, false);
  HostDevice* device = EnableTestDevice(driver, dm, printer);
  ASSERT_TRUE(HostEnableSurface(device));
  SURFOBJ* so = HostSurface(device);
  ULONG vector[2] = {0x000000, 0x00FF00};
  XLATEOBJ* xlate = HostCreateXlate(XO_TABLE, vector, 2, nullptr, 0);
  BRUSHOBJ* hatch = HostCreateBrush(HS_DIAGCROSS, nullptr, xlate, so);
  RECTL r = {0, 0, 50, 50};
  CLIPOBJ* clip = HostCreateClip(DC_RECT, &r, 1, 3);
  using Paint = BOOL(APIENTRY*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
  // The hooks are fetched from the loaded driver by index, because the page is driven by hand:
  // HostPrintPage takes fill and invert items, not a brush of the test's own.
  auto paint = reinterpret_cast<Paint>(reinterpret_cast<void*>(HostDriverEntry(driver, INDEX_DrvPaint)));
  ASSERT_TRUE(HostStartDoc(device, L"hatch", 4));
  using PageFn = BOOL(APIENTRY*)(SURFOBJ*);
  auto start = reinterpret_cast<PageFn>(reinterpret_cast<void*>(HostDriverEntry(driver, INDEX_DrvStartPage)));
  auto send = reinterpret_cast<PageFn>(reinterpret_cast<void*>(HostDriverEntry(driver, INDEX_DrvSendPage)));
  ASSERT_TRUE(start(so));
  POINTL origin = {3, 4};
  ASSERT_TRUE(paint(so, clip, hatch, &origin, 0x0D0D));
  ASSERT_TRUE(paint(so, clip, hatch, &origin, 0x0D0D));
  ASSERT_TRUE(send(so));
  ASSERT_TRUE(HostEndDoc(device, 0));
  for (void* o : {static_cast<void*>(hatch), static_cast<void*>(xlate), static_cast<void*>(clip)}) HostFreeObject(o);
  HostDisableDevice(device);
  HostUnloadDriver(driver);
  ParsedStream s = ParseStream(FakePrinters()[printer].job);
  ASSERT_EQ(CheckStream(s), "");
  auto brushes = s.OfType(DLR_BRUSH);
  ASSERT_EQ(brushes.size(), 1u) << "realized once, then referred to";
  EXPECT_EQ(brushes[0]->Dword(4), ULONG(HS_DIAGCROSS));
  // For a hatch brush the first colour is translate[1], while a pattern brush has translate[0] in
  // this place. Exchanging the colour bytes leaves 0x00FF00 as it is.
  EXPECT_EQ(brushes[0]->Dword(8), 0x00FF00u);
  auto paints = s.OfType(DLR_PAINT);
  ASSERT_EQ(paints.size(), 2u);
  // For a brush that is not solid the paint's brush field holds the id of the brush record in
  // place of a colour.
  EXPECT_EQ(paints[1]->Dword(12), brushes[0]->Dword(0));
  EXPECT_EQ(paints[1]->Dword(4), 3u) << "brush origin";
  // The clip has a nonzero iUniq, so the second paint finds it in the cache.
  EXPECT_EQ(s.OfType(DLR_CLIP).size(), 1u);
}

}  // namespace

// ---------------------------------------------------------------- drawing hooks of record mode

namespace {

// A path of the engine: the outline of a glyph.
struct GlyphPath {
  // Asks the font for the glyph as a path object. On failure path stays null, which the tests
  // check before use; the object must outlive the calls, since the path comes from the font's
  // glyph data.
  GlyphPath() {
    font = TahomaFont(-60, FM_INFO_RETURNS_OUTLINES, 81);
    str = HostCreateString(font, L"O", {0, 60}, 0, TRUE);
    GLYPHDATA* gd = nullptr;
    HGLYPH hg = str->pgp[0].hg;
    if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1 && gd) path = gd->gdf.ppo;
  }
  ~GlyphPath() {
    HostFreeObject(str);
    HostFreeObject(font);
  }
  FONTOBJ* font = nullptr;
  STROBJ* str = nullptr;
  PATHOBJ* path = nullptr;
};

size_t CountOf(const ParsedStream& s, BYTE type) { return s.OfType(type).size(); }

}  // namespace

// A stroke-and-fill call with these line attributes returns success without writing a record. The
// stroke that follows on the same page completes it, and the two become one record.
TEST_F(Writer, DeferredStrokeAndFillIsOneRecord) {
  GlyphPath p;
  ASSERT_NE(p.path, nullptr);
  BRUSHOBJ* stroke = HostCreateSolidBrush(0x0000FF);
  BRUSHOBJ* fill = HostCreateSolidBrush(0x00FF00);
  LINEATTRS deferred = {}, plain = {};
  deferred.fl = 4;
  POINTL origin = {3, 4};
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  ASSERT_TRUE(DrvStrokeAndFillPath(&surface_, p.path, nullptr, nullptr, stroke, &deferred, fill, &origin, 0x0D0D,
                                   FP_WINDINGMODE));
  ASSERT_TRUE(DrvStrokePath(&surface_, p.path, nullptr, nullptr, stroke, nullptr, &plain, 0x0D0D));
  // One pending at the page's end is dropped there: the next page's stroke
  // is a stroke alone.
  ASSERT_TRUE(DrvStrokeAndFillPath(&surface_, p.path, nullptr, nullptr, stroke, &deferred, fill, &origin, 0x0D0D, 0));
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(StartPage());
  ASSERT_TRUE(DrvStrokePath(&surface_, p.path, nullptr, nullptr, stroke, nullptr, &plain, 0x0D0D));
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto both = s.OfType(DLR_STROKEANDFILLPATH);
  auto strokes = s.OfType(DLR_STROKEPATH);
  ASSERT_EQ(both.size(), 1u);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_GT(strokes[0]->offset, both[0]->offset);
  EXPECT_EQ(both[0]->Dword(0), 0xFF0000u) << "stroke brush";
  EXPECT_EQ(both[0]->Dword(4), 0xFF0000u) << "extra colour: the deferred stroke's";
  EXPECT_EQ(both[0]->Dword(8), 0x00FF00u) << "fill brush";
  EXPECT_EQ(both[0]->Dword(20), 3u) << "brush origin of the deferred call";
  EXPECT_EQ(both[0]->body[28], 1) << "winding";
  EXPECT_EQ(strokes[0]->Dword(4), kNoColor) << "nothing carried over from the earlier page";
  // The path goes nested at the end: its own head, the flags and the curves.
  const ParsedRecord* r = strokes[0];
  DWORD at = 48 + 1;  // line attributes without styles, then no transform
  EXPECT_EQ(r->body[48], 0) << "no transform for a cosmetic line";
  // A nested record has the same head as an outer one, and its size includes that head. What
  // remains after the outer 5 bytes and the 49 bytes before the path must equal that size.
  EXPECT_EQ(r->size - 5 - at, r->Dword(at)) << "nested path ends the record";
  EXPECT_EQ(r->body[at + 4], DLR_PATH);
  HostFreeObject(stroke);
  HostFreeObject(fill);
}

// The page is 2400 by 3300 = 7920000 pixels, so an eighth is 990000. A side of 995 gives 990025,
// just above, while 994 would give 988036. Below that share a picture makes a raster page only if
// nothing else is drawn.
TEST_F(Writer, RasterPageRules) {
  GlyphPath p;
  ASSERT_NE(p.path, nullptr);
  SURFOBJ* source = HostCreateBitmap(8, 8, BMF_8BPP, TRUE);
  BRUSHOBJ* black = HostCreateSolidBrush(0);
  struct Case {
    const char* name;
    LONG side;    // a square blit of this side, 0 for none
    bool vector;  // a filled path besides
    bool raster;
  } cases[] = {
      {"an eighth of the page in pictures", 995, true, true},  // 990,025 of 7,920,000
      {"a small picture alone", 10, false, true},
      {"a small picture with drawing", 10, true, false},
      {"drawing only", 0, true, false},
      {"empty page", 0, false, false},
  };
  ASSERT_TRUE(StartDoc());
  for (const Case& c : cases) {
    ASSERT_TRUE(StartPage());
    if (c.side) {
      RECTL r = {0, 0, c.side, c.side};
      POINTL at = {0, 0};
      ASSERT_TRUE(DrvBitBlt(&surface_, source, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, 0xCCCC));
    }
    if (c.vector) {
      POINTL origin = {0, 0};
      ASSERT_TRUE(DrvFillPath(&surface_, p.path, nullptr, black, &origin, 0x0D0D, FP_ALTERNATEMODE));
    }
    ASSERT_TRUE(SendPage());
  }
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto flags = s.OfType(DLR_PAGEFLAGS);
  ASSERT_EQ(flags.size(), 1u);
  // The cases become pages in table order, so the flag byte of case i stands at 8 + i, after the
  // table's two DWORDs.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ((flags[0]->body[8 + i] & kColorRasterPage) != 0, cases[i].raster) << cases[i].name;
  HostFreeObject(source);
  HostFreeObject(black);
}

TEST_F(Writer, CopyBitsCountsColourPicturesOnly) {
  struct Case {
    const char* name;
    DWORD diagonal[3];  // colours along the diagonal, 0xRRGGBB
    bool counted;
  } cases[] = {
      {"black and white", {0x000000, 0xFFFFFF, 0x000000}, false},
      {"red, green, blue", {0xFF0000, 0x00FF00, 0x0000FF}, true},
  };
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  for (const Case& c : cases) {
    SURFOBJ* source = HostCreateBitmap(5, 5, BMF_24BPP, TRUE);
    const DWORD stride = (5 * 3 + 3) & ~3u;
    // The bitmap is top-down, so pvBits is its first row. A row of 15 bytes is padded to a stride
    // of 16, and pixel i of row i starts i * 3 bytes into it.
    for (int i = 0; i < 3; ++i) memcpy(static_cast<BYTE*>(source->pvBits) + i * stride + i * 3, &c.diagonal[i], 3);
    // The area adds up over the page, so it is cleared to measure each case by itself.
    device_->PageCounters()[CDGrxDevice::kRasterArea] = 0;
    RECTL target = {0, 0, 40, 30};
    POINTL at = {0, 0};
    ASSERT_TRUE(DrvCopyBits(&surface_, source, nullptr, nullptr, &target, &at));
    // A coloured picture adds its target area, 40 * 30 = 1200, not the 25 pixels of the source.
    EXPECT_EQ(device_->PageCounters()[CDGrxDevice::kRasterArea], c.counted ? 1200u : 0u) << c.name;
    HostFreeObject(source);
  }
}

// A clip that contains the whole text has no effect, so it is left out and the field is 0. The
// second clip ends at x = 120, inside a string that starts at 100, and must be kept.
TEST_F(Writer, TextInsideItsClipIsRecordedWithoutClip) {
  FONTOBJ* font = TahomaFont(-40, FM_INFO_RETURNS_BITMAPS, 91);
  STROBJ* str = HostCreateString(font, L"Text", {100, 100}, 0, TRUE);
  BRUSHOBJ* fore = HostCreateSolidBrush(0);
  struct Case {
    RECTL clip;
    bool none;
  } cases[] = {{{0, 0, 2000, 2000}, true}, {{0, 0, 120, 2000}, false}};
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  for (const Case& c : cases) {
    CLIPOBJ* clip = HostCreateClip(DC_RECT, &c.clip, 1, 0);
    ASSERT_TRUE(DrvTextOut(&surface_, str, font, clip, nullptr, nullptr, fore, nullptr, nullptr, 0x0D0D));
    HostFreeObject(clip);
  }
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto texts = s.OfType(DLR_TEXT);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->Dword(12), 0u);
  EXPECT_NE(texts[1]->Dword(12), 0u);
  // The characters and their positions in the nested run.
  const ParsedRecord* t = texts[0];
  const DWORD run = 21;  // no opaque rectangle, no transform, no extra rectangles
  EXPECT_EQ(t->body[run + 4], DLR_GLYPHRUN);
  // The nested run has its own 5-byte head, then the character count, the characters at 9 and the
  // positions after them: 9 + 4 * 2 = 17.
  EXPECT_EQ(t->Dword(run + 5), 4u);
  EXPECT_EQ(0, memcmp(t->body + run + 9, L"Text", 8));
  EXPECT_EQ(LONG(t->Dword(run + 17)), 100) << "first glyph's x";
  for (void* o : {static_cast<void*>(str), static_cast<void*>(font), static_cast<void*>(fore)}) HostFreeObject(o);
}

// A large source with a small part in use is cut down before it is recorded. The source holds at
// least 400 * 400 * 3 = 480000 bytes, the part 20 * 20 pixels.
TEST_F(Writer, StretchOfASmallPartRecordsThatPartOnly) {
  SURFOBJ* source = HostCreateBitmap(400, 400, BMF_24BPP, TRUE);
  ASSERT_NE(source, nullptr);
  ASSERT_GT(source->cjBits, 65536u);
  // Marks pixel (100, 100), the top left of the source rectangle, so that it must become the first
  // pixel of the recorded bitmap.
  BYTE* corner = static_cast<BYTE*>(source->pvScan0) + 100 * source->lDelta + 100 * 3;
  corner[0] = 0x11, corner[1] = 0x22, corner[2] = 0x33;
  RECTL src = {100, 100, 120, 120}, dest = {0, 0, 200, 200};
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  ASSERT_TRUE(DrvStretchBlt(&surface_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                            HALFTONE));
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  auto bitmaps = s.OfType(DLR_BITMAP);
  auto stretches = s.OfType(DLR_STRETCHBLT);
  ASSERT_EQ(bitmaps.size(), 1u);
  ASSERT_EQ(stretches.size(), 1u);
  EXPECT_EQ(LONG(bitmaps[0]->Dword(10)), 20) << "width";
  EXPECT_EQ(std::abs(LONG(bitmaps[0]->Dword(6))), 20) << "height";
  const DWORD bits = 16;  // id, depth, compression, height, width, palette count
  EXPECT_EQ(bitmaps[0]->body[bits], 0x11);
  EXPECT_EQ(bitmaps[0]->body[bits + 2], 0x33);
  const RECTL* recorded = reinterpret_cast<const RECTL*>(stretches[0]->body + 8);
  EXPECT_EQ(recorded->left, 0);
  EXPECT_EQ(recorded->top, 0);
  // The source rectangle is moved to the origin along with the cut. Left at 100 to 120 it would
  // lie outside the 20 by 20 bitmap.
  EXPECT_EQ(recorded->right, 20);
  EXPECT_EQ(recorded->bottom, 20);
  EXPECT_EQ(stretches[0]->body[40], COLORONCOLOR) << "halftone recorded as colour on colour";
  EXPECT_FALSE(DrvStretchBlt(&surface_, source, source, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                             COLORONCOLOR))
      << "a mask is left to the engine";
  HostFreeObject(source);
}

TEST_F(Writer, EachDrawingCallHasItsRecord) {
  SURFOBJ* source = HostCreateBitmap(16, 16, BMF_24BPP, TRUE);
  BRUSHOBJ* brush = HostCreateSolidBrush(0x123456);
  RECTL r = {0, 0, 16, 16}, bounds = {1, 2, 30, 40};
  // POINTFIX coordinates have 4 fraction bits, so 160 stands for 10 pixels.
  POINTFIX points[3] = {{0, 0}, {160, 0}, {0, 160}};
  TRIVERTEX vertices[2] = {{0, 0, 0xFF00, 0, 0, 0}, {100, 100, 0, 0xFF00, 0, 0}};
  GRADIENT_RECT mesh = {0, 1};
  BLENDOBJ blend = {{AC_SRC_OVER, 0, 128, 0}};
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  struct Case {
    // Pairs a record type with a call that is run later, so the same table serves first to draw
    // and then to count the records.
    BYTE type;
    std::function<BOOL()> call;
  } cases[] = {
      {DLR_LINETO, [&] { return DrvLineTo(&surface_, nullptr, brush, 1, 2, 30, 40, &bounds, 0x0D0D); }},
      {DLR_PLGBLT, [&] { return DrvPlgBlt(&surface_, source, nullptr, nullptr, nullptr, nullptr, nullptr, points, &r, nullptr, COLORONCOLOR); }},
      {DLR_TRANSPARENTBLT, [&] { return DrvTransparentBlt(&surface_, source, nullptr, nullptr, &r, &r, 0xFFFFFF, 0); }},
      {DLR_ALPHABLEND, [&] { return DrvAlphaBlend(&surface_, source, nullptr, nullptr, &r, &r, &blend); }},
      {DLR_GRADIENTFILL, [&] { return DrvGradientFill(&surface_, nullptr, nullptr, vertices, 2, &mesh, 1, &r, nullptr, GRADIENT_FILL_RECT_H); }},
      {DLR_STRETCHBLTROP, [&] { return DrvStretchBltROP(&surface_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, COLORONCOLOR, nullptr, 0xCCCC); }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.call()) << int(c.type);
  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  ParsedStream s = Parse();
  ASSERT_EQ(CheckStream(s), "");
  for (const Case& c : cases) EXPECT_EQ(CountOf(s, c.type), 1u) << int(c.type);
  auto line = s.OfType(DLR_LINETO)[0];
  EXPECT_EQ(line->Dword(20), 1u);
  EXPECT_EQ(line->Dword(32), 40u);
  EXPECT_EQ(line->Dword(36), 0x563412u) << "brush colour in the device's order";
  EXPECT_EQ(line->Dword(40), 0u) << "no clip";
  auto gradient = s.OfType(DLR_GRADIENTFILL)[0];
  EXPECT_EQ(gradient->Dword(12), 2u);
  // Two vertices of 16 bytes follow the 16 bytes of header. Next come the mode byte at 48 and the
  // mesh count at 49, which is not aligned.
  EXPECT_EQ(gradient->body[16 + 32], 0) << "horizontal rectangles";
  EXPECT_EQ(gradient->Dword(16 + 33), 1u);
  HostFreeObject(source);
  HostFreeObject(brush);
}
