/*
 * Defines CSharedThing's class record and the function that creates an object from it.
 */
#include "platform/classlib/test/modules/shared_thing.h"

IMPLEMENT_DYNCREATE(CSharedThing, CCmdTarget)
