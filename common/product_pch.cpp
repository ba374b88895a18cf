// Carries the shared precompiled header of the suite's own sources (product_pch.h); holds no code.
