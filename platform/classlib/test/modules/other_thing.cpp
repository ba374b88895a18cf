/*
 * Defines COtherThing's class record, the one the kind test must reject.
 */
#include "platform/classlib/test/modules/shared_thing.h"

IMPLEMENT_DYNCREATE(COtherThing, CCmdTarget)
