// Every program of the system calls this first in main: a write past the file-size limit
// (RLIMIT_FSIZE) then fails with EFBIG and is reported as a failed write, like a full
// disk, instead of SIGXFSZ killing the program with its unsaved work and without a word.
#pragma once

namespace plat::process {

void IgnoreFileSizeSignal();

}  // namespace plat::process
