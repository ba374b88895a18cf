// Recording device contexts: real memory contexts (so every GDI call on them
// works) whose escapes through this library's ExtEscape go to a callback.
#define GRX_ENGINE_BUILD 1
#include "platform/engine/engine_host.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;
std::map<HDC, std::pair<HostEscapeCallback, void*>>& RecordingDCs() {
  static std::map<HDC, std::pair<HostEscapeCallback, void*>> dcs;
  return dcs;
}

}  // namespace

HOST_API HDC HostCreateRecordingDC(HostEscapeCallback callback, void* context) {
  if (!callback) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  try {
    std::lock_guard<std::mutex> hold(g_lock);
    // Assigning through the index replaces an entry already under this handle value, so the newest
    // callback counts.
    RecordingDCs()[dc] = {callback, context};
  } catch (...) {
    // Adding to the map can throw; the context is deleted here because the caller gets no handle
    // to delete.
    DeleteDC(dc);
    return nullptr;
  }
  return dc;
}

HOST_API void HostDeleteRecordingDC(HDC dc) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // A context not in the map, or already deleted, is left alone, so DeleteDC runs once for each
    // recorded one.
    if (!RecordingDCs().erase(dc)) return;
  }
  DeleteDC(dc);
}

// Exported as ExtEscape.
extern "C" int WINAPI HostExtEscape(HDC dc, int escape, int inSize, LPCSTR in, int outSize,
                                                          LPSTR out) {
  // The target is copied out so that the callback runs with g_lock released; it may then create or
  // delete recording contexts itself without deadlock.
  std::pair<HostEscapeCallback, void*> target = {nullptr, nullptr};
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = RecordingDCs().find(dc);
    if (found != RecordingDCs().end()) target = found->second;
  }
  if (target.first) return target.first(target.second, escape, inSize, in, outSize, out);
  return ExtEscape(dc, escape, inSize, in, outSize, out);
}
