// A window including the player's face and the helpers: compiles.
#include "player/MediaPlayer.h"
#include "support/Guard.h"
#include "windows/ArmedPanel.h"
