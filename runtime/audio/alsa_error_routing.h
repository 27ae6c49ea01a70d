// ALSA's library prints its own errors on the terminal ("ALSA lib confmisc.c:...: cannot find card
// '0'"), as SDL probes it on a machine without a sound card. These go to our log at debug level
// instead.
#pragma once

namespace zix::audio {

// Installs the log as the error handler of the system's ALSA library, loading the library as SDL
// does (and keeping it loaded, so that SDL's use of it finds the handler). False when there is no
// ALSA library: then nothing prints for it either.
bool RouteAlsaErrorsToLog();

}  // namespace zix::audio
