// What every kernel's source ends with: closes the region and the
// namespace that block_loop/begin.inl opened.

#if defined(TWO_LARGEST_KERNEL_UNITS)
TWO_LARGEST_END_TARGET_REGION
#undef TWO_LARGEST_KERNEL_UNITS
#endif

}  // namespace two_largest_reader::TWO_LARGEST_KERNEL
#undef TWO_LARGEST_KERNEL
