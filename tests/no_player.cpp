// Preloaded into the program to stand for a machine where the player
// cannot be created.
extern "C" void* mpv_create() { return nullptr; }
