#pragma once
// What both programs do first thing in main, before any file is opened.

namespace platform {

// Standard input, output and error that were closed (`2>&-`) are opened on /dev/null, for reading
// only: otherwise the next file opened, an output among them, would take their number and receive
// every message meant for them; writes to them still fail as they would have. SIGXFSZ is ignored, so that a write beyond the file-size limit (`ulimit -f`)
// fails with EFBIG and is reported, instead of ending the process without a word.
void PrepareProcess();

}  // namespace platform
