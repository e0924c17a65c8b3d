#pragma once

// The signals that concern a file being written, on POSIX systems.
//
// While at least one hold is taken, SIGPIPE and SIGXFSZ are ignored, so that a reader
// that went away or a file-size limit makes write() fail (EPIPE, EFBIG) and the run
// reports it, instead of ending the process silently; SIGTERM, SIGHUP, SIGINT and SIGQUIT
// first remove the named temporary files being tracked and then end the process as they
// would have. Only signals left at their default action are taken over, and each gets
// its earlier action back when the last hold is released: a window that writes a file
// ignores a closed pipe for that long, and a signal the user set to be ignored stays so.

namespace tavelo::write_signals {

void hold();
void release();

// The named temporary file `name` (at most 31 characters) in the folder `folder` (a
// descriptor that stays open until forget). Returns the slot to forget, or -1 when every
// slot is taken; that file is then not removed on a signal.
int track(int folder, const char* name);
void forget(int slot);

}  // namespace tavelo::write_signals
