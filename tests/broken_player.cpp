// Stands for a libmpv.so.2 built against a newer library than the one
// installed beside it: every function the player takes from it calls one
// that the installed library lacks.

extern "C" int broken_player_newer_call();
extern "C" int broken_player_old_call();

#define BROKEN_PLAYER_FUNCTION(name) \
    extern "C" __attribute__((visibility("default"))) int name() { return broken_player_old_call() + broken_player_newer_call(); }

BROKEN_PLAYER_FUNCTION(mpv_create)
BROKEN_PLAYER_FUNCTION(mpv_initialize)
BROKEN_PLAYER_FUNCTION(mpv_terminate_destroy)
BROKEN_PLAYER_FUNCTION(mpv_error_string)
BROKEN_PLAYER_FUNCTION(mpv_set_option_string)
BROKEN_PLAYER_FUNCTION(mpv_get_property)
BROKEN_PLAYER_FUNCTION(mpv_observe_property)
BROKEN_PLAYER_FUNCTION(mpv_wait_event)
BROKEN_PLAYER_FUNCTION(mpv_set_wakeup_callback)
BROKEN_PLAYER_FUNCTION(mpv_render_context_create)
BROKEN_PLAYER_FUNCTION(mpv_render_context_set_update_callback)
BROKEN_PLAYER_FUNCTION(mpv_render_context_update)
BROKEN_PLAYER_FUNCTION(mpv_render_context_render)
BROKEN_PLAYER_FUNCTION(mpv_render_context_report_swap)
BROKEN_PLAYER_FUNCTION(mpv_render_context_free)
BROKEN_PLAYER_FUNCTION(mpv_hook_add)
BROKEN_PLAYER_FUNCTION(mpv_hook_continue)
BROKEN_PLAYER_FUNCTION(mpv_render_context_get_info)
BROKEN_PLAYER_FUNCTION(mpv_set_property_string)
BROKEN_PLAYER_FUNCTION(mpv_command_async)
BROKEN_PLAYER_FUNCTION(mpv_set_property_async)
BROKEN_PLAYER_FUNCTION(mpv_get_property_async)
BROKEN_PLAYER_FUNCTION(mpv_free_node_contents)
