// Fotivo.loc as a damaged disk or a careless translator may leave it: a
// seeded run over the shipped file (lines cut, run together, without their
// blank, with texts of thousands of characters, numbers out of range for the
// font keys). Each damaged file is read, every key's text is looked up into
// a buffer of exactly the size asked with a page behind it that may not be
// touched, and the dialogs are rewritten with the texts and font.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>

#include "common/testing/guard_touches.h"
#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "common/testing/test_files.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/test/scanner_test_support.h"

namespace {

constexpr uint32_t kSeed = 0xF0710C01;

// The sizes a caller asks for, one a case in turn: room for the end only,
// one character, a short label, the 1024 of SetLocWindowText.
constexpr int kBufferSizes[] = {1, 2, 40, 1024};

INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Every key of the list into a buffer of exactly `size` bytes.
void LookUpEveryKey(int size, GuardTouches& touches, GuardedCopy& buffer) {
  const MutationBytes blank(1024, 0xCC);
  for (const int* id = LocKeyIds(); *id != -1; ++id) {
    buffer.Assign(blank.data(), static_cast<size_t>(size));
    touches.Reset();
    touches.WatchPageAfter(buffer.data(), buffer.size());
    LoadLocString(*id, reinterpret_cast<char*>(buffer.data()), size);
    touches.Stop();
    ASSERT_EQ(0, touches.Writes()) << "key " << *id << ", buffer of " << size;
    ASSERT_LT(strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size()), buffer.size())
        << "key " << *id << ", buffer of " << size;
  }
}

// Catches: a text written past the caller's buffer or left without its end,
// a damaged font key that gives a point size outside 0..20 or no font, and
// a dialog template rewritten with texts that break its layout (the system
// then refuses the template or reads past it).
TEST(LocFileMutation, EveryTextStaysWithinItsBufferAndDialogsStayWhole) {
  SetLocModule(GetModuleHandleA(nullptr));
  const std::string shipped = ReadText(scannertest::ProgramFolder() + "\\Fotivo.loc");
  ASSERT_FALSE(shipped.empty());
  scannertest::TempFolder folder;
  const std::string path = folder.File("Fotivo.loc");
  MutationRun run(shipped, kSeed);
  GuardTouches touches;
  GuardedCopy buffer;
  const size_t count = MutationCaseCount(600, 40);
  size_t shown = 0, number = 0;
  ForEachMutationCase(run, count, [&](const MutationCase& c) {
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size()));
    ASSERT_TRUE(ReadLocFile(path.c_str(), LocKeyIds()));
    ASSERT_NE(nullptr, LocFontHandle());
    ASSERT_GE(LocFontPointSize(), 0);
    ASSERT_LE(LocFontPointSize(), 20);
    LookUpEveryKey(kBufferSizes[number++ % std::size(kBufferSizes)], touches, buffer);
    if (HasFatalFailure()) return;
    for (const char* name : {"STATUS_DIALOG", "TEST_NO_FONT"}) {
      HGLOBAL block = LoadLocDialogTemplate(GetModuleHandleA(nullptr), name);
      ASSERT_NE(nullptr, block) << name;
      // Every twentieth case the system builds the dialog from the template.
      if (shown++ % 20 == 0) {
        auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(GlobalLock(block));
        HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate, nullptr,
                                                 QuietProc, 0);
        GlobalUnlock(block);
        ASSERT_NE(nullptr, dialog) << name;
        DestroyWindow(dialog);
      }
      GlobalFree(block);
    }
    FreeLocStrings();
  });
  FreeLocStrings();
}

}  // namespace
