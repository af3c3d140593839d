// Opens a kernel's target region, as simdjson's begin.h opens a CPU's:
// everything after it, up to target_end.inl, is compiled for the units that
// the kernel's source names in TWO_LARGEST_KERNEL_UNITS (from
// kernel_units.hpp), where its unit is not the build's baseline. The
// headers it uses come before, so that nothing they define is compiled for
// one unit and shared with code compiled for another.

#include "reader/kernels/target_region.hpp"

#if defined(TWO_LARGEST_KERNEL_UNITS)
TWO_LARGEST_TARGET_REGION(TWO_LARGEST_KERNEL_UNITS)
#endif
