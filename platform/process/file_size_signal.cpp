/*
 * Ignores SIGXFSZ process-wide; programs started later through exec inherit this.
 */
#include "platform/process/file_size_signal.h"

#include <csignal>

namespace plat::process {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace plat::process
