#include "SystemMemory.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sysmem {

void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __linux__
  // Filling hundreds of megabytes at once in huge pages costs a fraction of
  // faulting them in 4 KiB at a time.
  (void)::madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace sysmem
