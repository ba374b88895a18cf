// The TWAIN source manager stand-in: finds the data sources installed under
// the Windows directory's twain_32 folder, opens one at a time for the one
// application that opened the manager, routes the application's requests
// to it, and hands the source's notifications (image ready, close request)
// to the application through its event processing.
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"

// The message posted to the application's parent window (or, without one,
// to the thread that opened the manager) when a source has queued a
// notification: the application's loop then hands an event in.
inline constexpr char kTwainWakeUpMessage[] = "K940 TWAIN notification";

TW_UINT16 ManagerEntry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                       TW_MEMREF data);
