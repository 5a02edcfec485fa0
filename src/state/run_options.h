// What the command line asks of a run, beside the configuration it names.
#pragma once

namespace tolv {

struct RunOptions {
  // Nothing on standard output for a good run; a run that fails or meets unknown
  // keywords writes its whole console log.
  bool quiet = false;
  // Read everything, change no file, and show what a real run would change.
  bool dryRun = false;
};

}  // namespace tolv
