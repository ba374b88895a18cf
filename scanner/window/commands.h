// The command dispatcher of the scanner window: every menu item,
// accelerator and choice-list command (2000-2499), which also are the
// stored values of the scan settings.
#pragma once

#include <windows.h>

// Runs command `id`; 1 (also for identifiers that do nothing).
int UI_DoCommand(int id);
// 1 when the current job's scale fits the device; 0 after falling back to
// 100 % with the device's message.
int UI_ApplyScale();
// Items 2168, 2169 and 2172 of the resolution menu enabled only where the
// lens allows them (a job on one of them moves to 2166).
void UI_UpdateResolutionItems();
// The integer under [system] `key` of quick-settings slot 1-5 (any other
// slot reads slot 5); 0 for a text that is not a number.
int UI_ReadSlotKey(int slot, const char* key);
// The preview area of preset 2011-2016, centred across the scan area; 0
// for any other command (nothing changed).
int Prev_ApplySizePreset(int command);
// Whether descreen may be chosen (not line art, not 75-150 dpi nor a
// custom resolution, scale 100 %); when not, the job's descreen goes to
// none. The descreen list's check is taken off first.
BOOL UI_DescreenAvailable();
// Back to the state at load: no scan mode set yet, printers 0 (tests).
void UI_ResetCommandState();
