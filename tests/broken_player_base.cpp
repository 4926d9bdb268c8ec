// The library the broken player library needs, as installed: an older
// one, without broken_player_newer_call().

extern "C" __attribute__((visibility("default"))) int broken_player_old_call() { return 0; }
