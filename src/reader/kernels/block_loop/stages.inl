// A kernel's stages for its tests (kernel_stages.hpp), made of the hooks and
// the passes that the block loop runs, so that a test of a stage tests what
// the reader runs. block_loop.inl includes it, after the passes.

namespace {

// The tokens of `plan` by the kernel's pass in lanes, by `kind`, tiny or
// wide.
template <block_loop_kernel kernel>
stage_outcome convert_in_lanes_by(const pass_plan& plan, conversion_kind kind, std::int32_t* values) {
  using lanes = typename kernel::lanes;
  typename lanes::pass_lanes held;
  if (kind == conversion_kind::tiny) {
    const pass_found took = lanes::gather_tiny(plan, held);
    return {took.found, took.found != 0 && lanes::convert_tiny(held, took.found, values) ? took.found : 0};
  }
  const pass_found took = lanes::gather_wide(plan, held);
  return {took.found, took.found != 0 && lanes::convert_wide(held, took.found, values) ? took.found : 0};
}

// The ends of the tokens of the blocks of `plan`, into `token_ends`
// (token_ends_room of them), as the block loop's own pass finds them; how
// many.
template <block_loop_kernel kernel>
std::size_t find_token_ends(const pass_plan& plan, const char** token_ends) {
  token_finder finder{token_ends, 0, plan.blank_before, plan.block};
  find_pass_tokens<kernel>(finder, plan);
  return finder.found;
}

// The tokens of `plan` by `kind`: those of a pass in lanes, or the ends found
// as the block loop's own pass finds them, then converted by the kernel's
// batches or a token at a time.
template <block_loop_kernel kernel>
stage_outcome convert_pass_by(const pass_plan& plan, conversion_kind kind, std::int32_t* values) {
  if constexpr (kernel::brings.lanes) {
    if (kind != conversion_kind::careful) {
      return convert_in_lanes_by<kernel>(plan, kind, values);
    }
  }
  const char* token_ends[token_ends_room];
  const found_tokens tokens(token_ends, find_token_ends<kernel>(plan, token_ends));
  if constexpr (kernel::brings.batches) {
    if (kind == conversion_kind::tiny) {
      return {tokens.size(), convert_tiny_batches<typename kernel::tiny_batches>(tokens, values)};
    }
    if (kind == conversion_kind::wide) {
      return {tokens.size(), convert_batches<typename kernel::batches>(tokens, values) ? tokens.size() : 0};
    }
  }
  return {tokens.size(), convert_tokens_singly<typename kernel::digits>(tokens, values)};
}

template <block_loop_kernel kernel>
block_classes classify_block_of(const char* block) {
  return kernel::blocks::classify_block(block);
}

template <block_loop_kernel kernel>
constexpr kernel_stages stages_of() {
  return {classify_block_of<kernel>, kernel::brings.batches || kernel::brings.lanes, convert_pass_by<kernel>};
}

}  // namespace
