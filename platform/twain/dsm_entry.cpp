// TWAIN_32.DLL's one export: the source manager's entry, ordinal 1.
#include "platform/twain/source_manager.h"

extern "C" TW_UINT16 WINAPI DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF data) {
  // No C++ exception may leave the library (an allocation failure in the
  // manager's lists is a failed request).
  try {
    return ManagerEntry(origin, dest, dg, dat, msg, data);
  } catch (...) {
    return TWRC_FAILURE;
  }
}
