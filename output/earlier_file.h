#pragma once
// The file a finished output replaced: it is held open from the open of the target to
// the rename, so that the rename only unlinks it, and its storage is given back here.
// Giving back the blocks of a large file is slow on some file systems (hundreds of
// milliseconds for a few hundred megabytes on ext4), and nothing of the run waits for it.

namespace tavelo {

// When set, a released file is closed by a short-lived child process, so that a run that
// ends right after its output is in place does not wait for the blocks to be freed. Only
// for a process that ends soon after its one output (the five-field batch run): until
// then the child stays a zombie. Off by default: the file is closed in place.
void freeEarlierFilesAside(bool aside);

// Closes `fd`, the descriptor of a file no longer linked under any name, in place or
// aside as set. A negative descriptor is ignored.
void releaseEarlierFile(int fd);

}  // namespace tavelo
