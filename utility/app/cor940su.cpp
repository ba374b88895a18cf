// COR940SU.exe: the settings utility's one application object; the class
// library's program entry runs it.
#include "utility/app/settings_app.h"

CSettingsApp theApp;
