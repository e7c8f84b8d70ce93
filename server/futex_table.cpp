#include "futex_table.h"

#include <sys/prctl.h>

// Not in every system's headers yet: the values are the kernel's.
#ifndef PR_FUTEX_HASH
#define PR_FUTEX_HASH 78
#define PR_FUTEX_HASH_SET_SLOTS 1
#endif

namespace server {

void use_system_wide_futex_table() {
    // No slots of its own: the process's waiters go to the system-wide table. A kernel
    // without the call refuses it, and already works that way.
    prctl(PR_FUTEX_HASH, PR_FUTEX_HASH_SET_SLOTS, 0, 0, 0);
}

}  // namespace server
