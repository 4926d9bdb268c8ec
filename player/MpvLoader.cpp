/*
 * Stands in for libmpv's client and render functions: each is defined here under its own name and
 * forwards to a pointer looked up at run time. One macro list generates the pointer table, the
 * symbol lookups and the forwarding functions, so the three cannot drift apart. All paths go
 * through ready(), which loads on the first call from whichever thread gets there and makes others
 * wait. The outcome is kept for the rest of the process, failure included: there is no second
 * attempt.
 */
#include "MpvLoader.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QtConcurrent>

#include <atomic>
#include <mutex>
#include <string>

#include <dlfcn.h>

// Every libmpv function the player calls: return type, name, parameters,
// the call's arguments, and what it gives when the library is missing.
#define PUSTIFILM_MPV_FUNCTIONS(X) \
    X(mpv_handle*, mpv_create, (), (), nullptr) \
    X(int, mpv_initialize, (mpv_handle* ctx), (ctx), MPV_ERROR_UNINITIALIZED) \
    X(void, mpv_terminate_destroy, (mpv_handle* ctx), (ctx), void()) \
    X(const char*, mpv_error_string, (int error), (error), "") \
    X(int, mpv_set_option_string, (mpv_handle* ctx, const char* name, const char* data), (ctx, name, data), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_get_property, (mpv_handle* ctx, const char* name, mpv_format format, void* data), (ctx, name, format, data), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_observe_property, (mpv_handle* mpv, uint64_t reply_userdata, const char* name, mpv_format format), (mpv, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED) \
    X(mpv_event*, mpv_wait_event, (mpv_handle* ctx, double timeout), (ctx, timeout), nullptr) \
    X(void, mpv_set_wakeup_callback, (mpv_handle* ctx, void (*cb)(void* d), void* d), (ctx, cb, d), void()) \
    X(int, mpv_render_context_create, (mpv_render_context** res, mpv_handle* mpv, mpv_render_param* params), (res, mpv, params), MPV_ERROR_UNINITIALIZED) \
    X(void, mpv_render_context_set_update_callback, (mpv_render_context* ctx, mpv_render_update_fn callback, void* callback_ctx), (ctx, callback, callback_ctx), void()) \
    X(uint64_t, mpv_render_context_update, (mpv_render_context* ctx), (ctx), 0) \
    X(int, mpv_render_context_render, (mpv_render_context* ctx, mpv_render_param* params), (ctx, params), MPV_ERROR_UNINITIALIZED) \
    X(void, mpv_render_context_report_swap, (mpv_render_context* ctx), (ctx), void()) \
    X(void, mpv_render_context_free, (mpv_render_context* ctx), (ctx), void()) \
    X(int, mpv_hook_add, (mpv_handle* ctx, uint64_t reply_userdata, const char* name, int priority), (ctx, reply_userdata, name, priority), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_hook_continue, (mpv_handle* ctx, uint64_t id), (ctx, id), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_render_context_get_info, (mpv_render_context* ctx, mpv_render_param param), (ctx, param), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_set_property_string, (mpv_handle* ctx, const char* name, const char* data), (ctx, name, data), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_command_async, (mpv_handle* ctx, uint64_t reply_userdata, const char** args), (ctx, reply_userdata, args), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_set_property_async, (mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format, void* data), (ctx, reply_userdata, name, format, data), MPV_ERROR_UNINITIALIZED) \
    X(int, mpv_get_property_async, (mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format), (ctx, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED) \
    X(void, mpv_free_node_contents, (mpv_node* node), (node), void())

namespace {

constexpr const char* libraryName = "libmpv.so.2";

// One pointer per listed function, typed from mpv's own headers by decltype, which names the
// function without calling it. A signature in the list that disagrees with the header fails to
// compile.
struct Functions {
#define PUSTIFILM_MPV_POINTER(ret, name, params, args, missing) decltype(&::name) name = nullptr;
    PUSTIFILM_MPV_FUNCTIONS(PUSTIFILM_MPV_POINTER)
#undef PUSTIFILM_MPV_POINTER
};

// Written once by whichever thread loads, read only after that.
Functions functions;
// True only when every listed function was found. One missing name leaves it false, and then even
// the pointers already filled in go unused.
bool loaded = false;
std::string failure;

// Says that the attempt is over, not that it succeeded; loaded tells which.
std::atomic<bool> done{false};
std::mutex lock;

// Runs under the lock, from ready() alone. Each early return leaves loaded false and the reason in
// failure.
void load()
{
    // Every call bound now, in libmpv and every library under it: one that
    // lacks a function fails here, with the loader's reason in the box,
    // instead of ending the program at its first call into the player.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Read once into a variable, as dlerror() clears its message when called. It may also give
        // null, which a std::string cannot be built from.
        const char* why = ::dlerror();
        failure = why ? why : libraryName;
        return;
    }
    // Never closed: the player's threads run in it until the process ends.
#define PUSTIFILM_MPV_RESOLVE(ret, name, params, args, missing) \
    functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
    if (!functions.name) { \
        const char* why = ::dlerror(); \
        failure = why ? why : #name; \
        return; \
    }
    PUSTIFILM_MPV_FUNCTIONS(PUSTIFILM_MPV_RESOLVE)
#undef PUSTIFILM_MPV_RESOLVE
    loaded = true;
}

bool ready()
{
    // The path of nearly every call: no mutex once loading is over. The acquire pairs with the
    // release store below, so a thread that sees done also sees the pointers, loaded and failure.
    if (done.load(std::memory_order_acquire))
        return loaded;
    const std::lock_guard guard(lock);
    // Checked again, since another thread may have loaded while this one waited for the lock.
    // Relaxed is enough here because the mutex already orders the two.
    if (!done.load(std::memory_order_relaxed)) {
        load();
        // Stored last: set any earlier, it would let the unlocked path read a half-filled table.
        done.store(true, std::memory_order_release);
    }
    return loaded;
}

} // namespace

QFuture<void> MpvLoader::loading()
{
    // ready()'s result is dropped, so the future tells only that the attempt has ended.
    return QtConcurrent::run([] { ready(); });
}

QString MpvLoader::problem()
{
    if (ready())
        return {};
    // failure is read without the lock: nothing writes to it after ready() has returned.
    return QStringLiteral("biblioteka plejera nije dostupna (%1)").arg(QString::fromLocal8Bit(failure));
}

QString MpvLoader::withProblem(const QString& what)
{
    const QString why = problem();
    return why.isEmpty() ? what : what + QStringLiteral(": ") + why;
}

// The player's calls, under libmpv's own names.
extern "C" {
// args carries its own parentheses, so the last line expands to a call such as
// functions.mpv_hook_continue (ctx, id). For functions returning nothing, missing is void(), which
// a void function may return.
#define PUSTIFILM_MPV_TRAMPOLINE(ret, name, params, args, missing) \
    ret name params \
    { \
        if (!ready()) \
            return missing; \
        return functions.name args; \
    }
PUSTIFILM_MPV_FUNCTIONS(PUSTIFILM_MPV_TRAMPOLINE)
#undef PUSTIFILM_MPV_TRAMPOLINE
}
