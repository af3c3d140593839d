// What every kernel's source ends with: closes the region that
// block_loop/begin.inl opened.

#if defined(TWO_LARGEST_KERNEL_UNITS)
TWO_LARGEST_END_TARGET_REGION
#undef TWO_LARGEST_KERNEL_UNITS
#endif
