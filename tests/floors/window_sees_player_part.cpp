// A window including a part of the player: must not compile.
#include "player/ControlBar.h"
