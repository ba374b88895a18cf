// A class compiled into the test program and into an extension module: each
// module has its own class record, and the kind test must still match them.
#pragma once

#include "platform/classlib/classlib.h"

class CSharedThing : public CCmdTarget {
  DECLARE_DYNCREATE(CSharedThing)

 public:
  int m_value = 7;
};

// Declared in the test program only.
class COtherThing : public CCmdTarget {
  DECLARE_DYNCREATE(COtherThing)
};
