// A fresh attribute store with the scanner's default information, the
// session defaults and one job whose folder is a private one.
#pragma once

#include <gtest/gtest.h>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_state.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/test/scanner_test_support.h"
#include "scanner/core/window_link.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocModule(GetModuleHandleA(nullptr));
    ASSERT_TRUE(ReadLocFile((scannertest::ProgramFolder() + "\\Fotivo.loc").c_str(), LocKeyIds()));
    SetCurrentDirectoryOverride(folder_.path());
    FreeJobs(TRUE);
    ResetAttributeStore();
    ResetWindowLink();
    g_session.HostAppCode = 0;
    SetDefaultDeviceInfo(&g_store.info);
    SetDefaultSettings(&g_store.info, &g_store.session, &g_store.preferences);
  }
  void TearDown() override {
    FreeJobs(TRUE);
    ResetAttributeStore();
    SetCurrentDirectoryOverride("");
    FreeLocStrings();
  }
  static ScanJob* Job() { return CurrentJob(); }

  scannertest::TempFolder folder_;
};
