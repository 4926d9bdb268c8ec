// A helper including the player: must not compile.
#include "player/MediaPlayer.h"
