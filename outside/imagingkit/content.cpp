// LTIMG12n.dll stand-in: the content rectangle of a kit bitmap, the rows
// and columns that hold a pixel darker than 255 - threshold.
#include <string>

#include "outside/imagingkit/dib.h"

using namespace imagingkit;

// An empty rectangle (all 0) when the bitmap is blank; right and bottom are
// one past the content.
extern "C" int WINAPI ImgKitContentRect(const IMGKITBITMAP* bitmap, RECT* content, int threshold) {
  if (!bitmap || bitmap->Size < sizeof(IMGKITBITMAP) || !content || threshold < 0 || threshold > 255) {
    return kImgKitBadArgument;
  }
  DibView view(bitmap->Data);
  if (!view.ok()) return kImgKitBadArgument;
  int limit = 255 - threshold;
  RECT found = {view.width(), view.height(), 0, 0};
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      BYTE bgr[3];
      view.Colour(x, y, bgr);
      int luminance = (bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114 + 500) / 1000;
      if (luminance >= limit) continue;
      if (x < found.left) found.left = x;
      if (y < found.top) found.top = y;
      if (x + 1 > found.right) found.right = x + 1;
      if (y + 1 > found.bottom) found.bottom = y + 1;
    }
  }
  if (found.right == 0) found = RECT{0, 0, 0, 0};
  *content = found;
  Log("ContentRect threshold " + std::to_string(threshold) + ": " + std::to_string(found.left) + "," +
      std::to_string(found.top) + "," + std::to_string(found.right) + "," + std::to_string(found.bottom));
  return kImgKitSuccess;
}
