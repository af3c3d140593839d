#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_STAGES_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_STAGES_HPP

// A kernel's stages, each alone, for the tests that take them one by one:
// how it classifies a block, and how each kind of conversion it has takes
// the tokens of a pass. The reader itself runs them only through the block
// loop; each kernel's source defines its own (block_loop/stages.inl).

#include <cstddef>
#include <cstdint>

#include "reader/kernels/kernel_contract.hpp"

namespace two_largest_reader {

// The kinds of conversion: tiny tokens many at once, any token many at
// once (a batcher's or wide lanes), and a token at a time, checked.
enum class conversion_kind : std::uint8_t { tiny, wide, careful };

// What a kind took of a pass: how many tokens its blocks end, and how many
// of them, from the first, it converted. A kind takes tokens in order, and
// none that its rule refuses: tiny ones while each of a batch is tiny (a
// pass in lanes: all or none), any one the fast path takes in every batch
// (all or none), and one at a time up to the first not taken.
struct stage_outcome {
  std::size_t found;
  std::size_t converted;
};

struct kernel_stages {
  block_classes (*classify_block)(const char* block);
  // Whether the kernel has the tiny and wide kinds; every kernel has the
  // careful one.
  bool has_batches;
  // The tokens of the blocks of `plan` by `kind` into `values`, which has
  // room for most_tokens_a_pass + ends_a_write.
  stage_outcome (*convert_pass)(const pass_plan& plan, conversion_kind kind, std::int32_t* values);
};

}  // namespace two_largest_reader

#endif
