// See ddrawint.h: nothing of the Direct3D driver declarations is used.
#pragma once
