#pragma once
// ALSA's library writes every failed look for a sound card to standard error ("ALSA lib confmisc.c:855:
// (parse_card) cannot find card '0'"): some thirty lines on a machine without sound, which bury the one
// notice the host gives with SDL's reason. Its error handler is set to one that says nothing, in the same
// library SDL loads for its ALSA driver.

namespace platform {

// Does nothing where the library is not installed. Call before SDL starts its audio subsystem.
void silenceAlsaLibraryMessages();

}  // namespace platform
