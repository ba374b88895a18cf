// What the regular test DLL's export reports from inside its module state.
#pragma once

#include "platform/classlib/classlib.h"

struct RegularProbe {
  HINSTANCE resourceHandle;
  CWinApp* app;
  CWinApp* ownApp;
  char text[64];
  char appName[64];
};
