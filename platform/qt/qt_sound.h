#pragma once
// Plays the program's WAV files synchronously.

namespace zuv {

// Installs the player behind the SOUND platform event: the file is played with the system's
// ALSA player (aplay) and the caller waits until it has played, the event loop running meanwhile
// as in every wait; a file that cannot be found
// gives the desktop's default sound; where no player or audio device exists it is silent.
void InstallSoundPlayer();

}  // namespace zuv
