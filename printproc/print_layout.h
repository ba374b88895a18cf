// CPrintLayoutProcessor: the library's layout processor. Each image of a
// sheet side is the job's logical page played from the spool file into the
// current band.
#pragma once

#include "layout/layout_processor.h"

class CPrintProcessor;

class CPrintLayoutProcessor : public CLayoutProcessor {
 public:
  explicit CPrintLayoutProcessor(CPrintProcessor* owner) : m_pOwner(owner) {}
  ~CPrintLayoutProcessor() override = default;
  BOOL RenderPage(UINT image, HDC dc) override;

 private:
  CPrintProcessor* m_pOwner;
};
