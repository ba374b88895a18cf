// Export marking of CVLayout's public classes. The classes are exported
// whole (marked on the class); CVLayout.def pins a few key names so the
// export check notices when the classes' shape changes.
#pragma once

#ifdef CVLAYOUT_BUILD
#define CVLAYOUT_API __declspec(dllexport)
#else
#define CVLAYOUT_API __declspec(dllimport)
#endif
