// The engine stand-in's own objects behind the handles and pointers it gives
// a driver (surfaces, palettes, clips, translations, brushes, transforms,
// paths, fonts and strings), the table that keeps them alive and tells a
// known object from a stranger, and the host's driver and device. Shared by
// the stand-in's sources only.
#pragma once

#define GRX_ENGINE_BUILD 1
#include "platform/engine/engine_host.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// ---------------------------------------------------------------- engine objects

struct Surface {
  SURFOBJ so;  // first: a SURFOBJ* is a Surface*
  HBITMAP dib = nullptr;
  HDC dc = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  std::vector<BYTE> ownBits;  // bits of a bitmap that is not a DIB section
  FLONG hooks = 0;
  bool banding = false;
  int locks = 0;
  ~Surface() {
    if (dc) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
    }
    if (dib) DeleteObject(dib);
  }
};

struct Palette {
  ULONG mode;
  std::vector<ULONG> colors;
};

struct Clip {
  CLIPOBJ co;
  std::vector<RECTL> rects;
  size_t next = 0;
};

struct Xlate {
  XLATEOBJ xo;
  std::vector<ULONG> vector;
  std::vector<ULONG> dest;
};

struct Brush {
  BRUSHOBJ bo;
  ULONG hatch = 0;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  SURFOBJ* target = nullptr;
  std::vector<BYTE> realization;
};

struct Xform {
  XFORMOBJ xo;
  FLOATOBJ_XFORM fx;
};

struct Path {
  PATHOBJ po;
  struct Batch {
    FLONG flags;
    std::vector<POINTFIX> points;
  };
  std::vector<Batch> batches;
  size_t next = 0;
};

struct Font {
  FONTOBJ fo;
  HFONT hfont = nullptr;
  HDC dc = nullptr;
  std::vector<BYTE> ifi;
  Xform xform;
  GLYPHDATA glyph;
  std::vector<BYTE> glyphBits;
  Path glyphPath;
  ~Font() {
    if (dc) DeleteDC(dc);
    if (hfont) DeleteObject(hfont);
  }
};

struct String {
  STROBJ so;
  std::wstring text;
  std::vector<GLYPHPOS> glyphs;
  size_t next = 0;
};

extern std::mutex g_Lock;
extern std::map<void*, std::unique_ptr<void, void (*)(void*)>> g_Objects;

template <typename T>
T* Keep(T* object) {
  std::lock_guard<std::mutex> lock(g_Lock);
  g_Objects.emplace(object, std::unique_ptr<void, void (*)(void*)>(object, [](void* p) { delete static_cast<T*>(p); }));
  return object;
}

void Forget(void* object);
bool Known(void* object);

inline Surface* SurfaceOf(SURFOBJ* so) { return reinterpret_cast<Surface*>(so); }

}  // namespace engine

// ---------------------------------------------------------------- host objects

struct HostDriver {
  HMODULE module = nullptr;
  std::wstring path;
  DRVENABLEDATA data = {};
  std::map<ULONG, PFN> entries;
};

struct HostDevice {
  HostDriver* driver = nullptr;
  HANDLE printer = nullptr;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  GDIINFO gdi = {};
  DEVINFO devinfo = {};
  bool abort = false;
  bool enabled = false;
  std::vector<POINTL> bandOrigins;
};

namespace engine {

inline HostDevice* DeviceOfHdev(HDEV hdev) { return reinterpret_cast<HostDevice*>(hdev); }

template <typename F>
F Entry(HostDevice* device, ULONG index) {
  auto it = device->driver->entries.find(index);
  return it == device->driver->entries.end() ? nullptr : reinterpret_cast<F>(reinterpret_cast<void*>(it->second));
}

}  // namespace engine
