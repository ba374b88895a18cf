// The picture sets of the paper page.
#include "pages/paper/id_image_list.h"

// Keeps the loaded bitmaps, their identifiers and the image list in the same order, so that a
// position found by IndexOfId can be passed to Draw. Build starts with Clear, loads each bitmap,
// takes the image size from the first and then adds them one by one. Clear also runs on
// destruction and frees the list and the bitmaps.
CIdImageList::~CIdImageList() { Clear(); }

void CIdImageList::Clear() {
  DeleteImageList();
  for (HBITMAP bitmap : m_bitmaps)
    if (bitmap) DeleteObject(bitmap);
  m_bitmaps.clear();
  m_ids.clear();
  m_nImages = 0;
}

BOOL CIdImageList::Build(const UINT* ids, int count, COLORREF mask) {
  Clear();
  if (!ids || count <= 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    LPCSTR name = MAKEINTRESOURCEA(ids[i]);
    HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_BITMAP));
    m_bitmaps.push_back(static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    m_ids.push_back(ids[i]);
  }
  BITMAP first = {};
  // Without the first bitmap there is no size to build with. The identifiers are already stored by
  // then, but m_nImages is still 0, so IndexOfId answers -1 for all of them.
  if (!m_bitmaps[0] || !GetObjectA(m_bitmaps[0], sizeof first, &first)) return FALSE;
  if (!Create(first.bmWidth, first.bmHeight, ILC_COLOR32 | ILC_MASK, count, 1)) return FALSE;
  ImageList_SetBkColor(m_hImageList, CLR_NONE);
  // A bitmap that could not be loaded still takes its place, so indexes and
  // identifiers stay in step; it draws nothing.
  for (HBITMAP bitmap : m_bitmaps) {
    if (bitmap ? Add(bitmap, mask) < 0 : true) {
      HBITMAP empty = CreateBitmap(first.bmWidth, first.bmHeight, 1, 1, nullptr);
      ImageList_Add(m_hImageList, empty, empty);
      if (empty) DeleteObject(empty);
    }
  }
  m_nImages = GetImageCount();
  return TRUE;
}

int CIdImageList::IndexOfId(UINT id) const {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id && static_cast<int>(i) < m_nImages) return static_cast<int>(i);
  return -1;
}

void CIdImageList::Draw(CDC* pDC, int index, int x, int y) {
  if (m_hImageList && pDC && index >= 0) ImageList_Draw(m_hImageList, index, pDC->m_hDC, x, y, ILD_NORMAL);
}
