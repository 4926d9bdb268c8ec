#pragma once

// A part of the player: seen inside player/ and by the tests that take the
// player apart. Everyone else knows the player by MediaPlayer.h only.
#ifndef PUSTIFILM_SEES_PLAYER_PARTS
#error "a part of the player: outside player/ include player/MediaPlayer.h only"
#endif
