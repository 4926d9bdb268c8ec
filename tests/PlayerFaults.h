#pragma once

// The next call of a kind into the player's core fails as the player
// refusing it, through the core's own error path. The tests link those
// calls in place (ld --wrap), so the program carries nothing for it.
enum class PlayerCall { Load, Volume, Stop };
void failNextCall(PlayerCall call);
