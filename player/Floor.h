#pragma once

// The player's face, MediaPlayer.h: seen from the windows and above, never
// from the helpers below.
#ifndef PUSTIFILM_SEES_PLAYER
#error "the player: the helpers do not include it"
#endif
