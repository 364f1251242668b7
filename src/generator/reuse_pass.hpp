#pragma once

#include <cstddef>
#include <functional>

#include "generator/bloc.hpp"

namespace tesselink {

// Called before each block of the reuse pass with its list position; it may raise to stop.
using BlockStepHook = std::function<void(std::size_t position)>;

// Sets SameAs and SameKind of every block: the first earlier block whose picture holds this
// block's pixels at the same place of the animation (kind 1) or that has exactly the same
// picture anywhere (kind 2); -1 when there is none.
void FindReusedBlocks(BlockList& blocks, const BlockStepHook& beforeBlock = {});

}  // namespace tesselink
