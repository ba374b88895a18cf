/*
 * Loads the string library and builds the model once, on first use, for all tests; default records
 * are made fresh per call.
 */
#include "driverui/test/core_fixture.h"

namespace driverui_testing {

HMODULE Strings() {
  static HMODULE strings = LoadLibraryW(L"CVtsystr.dll");
  return strings;
}

const driverui::ModelData& Model() {
  static driverui::ModelData model(GetModuleHandleW(nullptr), Strings());
  return model;
}

EXTDEVMODEW DefaultRecord() {
  EXTDEVMODEW dm;
  driverui::InitExtDevmodeW(Model(), &dm);
  return dm;
}

}  // namespace driverui_testing
