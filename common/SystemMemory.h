#pragma once
// What the program asks of the system about memory, beside the file layer's
// files: the one place with such calls.
#include <cstddef>

namespace sysmem {

// Asks the system to back the block at `p` of `bytes` with huge pages,
// where it has them (Linux); a hint only, which may go unheard.
void adviseHugePages(void* p, std::size_t bytes) noexcept;

}  // namespace sysmem
