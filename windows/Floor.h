#pragma once

// The windows: seen from start-up and the tests, never from the player or
// the helpers below them.
#ifndef PUSTIFILM_SEES_WINDOWS
#error "a window header: the player and the helpers do not include the windows"
#endif
