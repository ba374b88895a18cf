// Text records: characters (op 1) and glyph indices (op 42). On a system
// whose ANSI code page is a double-byte one, text in an ANSI font is cut
// after every lead byte, so that no lead byte and the byte after it reach
// GDI in one call (GDI would join them into one character the driver never
// meant).
#include <vector>

#include "spool/embedded_fonts.h"
#include "spool/player_internal.h"

namespace {

bool CutsDbcsText(HDC dc, UINT codePage) {
  return GetTextCharset(dc) == ANSI_CHARSET && (codePage == 949 || codePage == 936 || codePage == 950);
}

struct TextRun {
  bool glyphs;
  const BYTE* chars;    // op 1
  const WORD* indices;  // op 42 (copied out of the payload, aligned)
  const INT* advances;  // or null
  UINT options;
  const RECT* clip;
};

// Draws [first, first + count) of the run at (x, y) or, with TA_UPDATECP, at
// the current position; glyphs the DC refuses are drawn again as characters.
void DrawPiece(HDC dc, const TextRun& run, int x, int y, int first, int count) {
  const INT* dx = run.advances ? run.advances + first : nullptr;
  if (!run.glyphs) {
    ExtTextOutA(dc, x, y, run.options, run.clip, reinterpret_cast<const char*>(run.chars) + first, count, dx);
    return;
  }
  const WORD* indices = run.indices + first;
  if (ExtTextOutW(dc, x, y, run.options | ETO_GLYPH_INDEX, run.clip, reinterpret_cast<LPCWSTR>(indices), count,
                  dx)) {
    return;
  }
  std::vector<char> chars(size_t(count) * 2 + 1);
  int bytes = 0;
  if (!GlyphsToChars(dc, indices, count, chars.data(), &bytes)) return;
  ExtTextOutA(dc, x, y, run.options, run.clip, chars.data(), bytes, bytes == count ? dx : nullptr);
}

}  // namespace

void PlayText(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data) {
  bool glyphs = header.op == DDI_OUT_GLYPHTEXT;
  int x, y, count;
  if (!data.S16(&x) || !data.S16(&y) || !data.U16(&count)) return;
  const BYTE* text = data.Take(DWORD(count) * (glyphs ? 2 : 1));
  if (!text) return;
  RECT clip;
  bool clipped = (header.flags & OL_TEXT_CLIP) != 0;
  if (clipped && !data.Rect(&clip)) return;

  std::vector<INT> wideAdvances;
  INT* advances = nullptr;
  if (header.flags & OL_TEXT_DX) {
    if (count <= 256) {
      advances = state.advances;
    } else {
      wideAdvances.resize(count);
      advances = wideAdvances.data();
    }
    for (int i = 0; i < count; ++i) {
      if (!data.S16(&advances[i])) return;
    }
  }
  std::vector<WORD> indices;
  if (glyphs) {
    indices.resize(count);
    memcpy(indices.data(), text, size_t(count) * 2);
  }
  TextRun run{glyphs, text, indices.data(), advances, UINT(clipped ? ETO_CLIPPED : 0), clipped ? &clip : nullptr};

  UINT align = GetTextAlign(dc);
  POINT position;
  MoveToEx(dc, x, y, &position);
  if (CutsDbcsText(dc, state.codePage)) {
    SetTextAlign(dc, align | TA_UPDATECP);
    int start = 0;
    for (int i = 0; i < count; ++i) {
      BYTE byte = glyphs ? BYTE(indices[i] & 0xFF) : text[i];
      if (IsDBCSLeadByteEx(state.codePage, byte)) {
        DrawPiece(dc, run, 0, 0, start, i + 1 - start);
        start = i + 1;
      }
    }
    if (start < count) DrawPiece(dc, run, 0, 0, start, count - start);
  } else {
    DrawPiece(dc, run, x, y, 0, count);
  }
  SetTextAlign(dc, align);
  MoveToEx(dc, position.x, position.y, nullptr);
}
