#pragma once
// This process's id without a system call on every use. A child made by
// fork finds its own id at its first use, never the parent's.
#include <sys/types.h>

namespace os {

pid_t processId();

}  // namespace os
