#include "MpvLoader.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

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

struct Functions {
#define PUSTIFILM_MPV_POINTER(ret, name, params, args, missing) decltype(&::name) name = nullptr;
    PUSTIFILM_MPV_FUNCTIONS(PUSTIFILM_MPV_POINTER)
#undef PUSTIFILM_MPV_POINTER
};

// Written once by whichever thread loads, read only after that.
Functions functions;
bool loaded = false;
std::string failure;

std::atomic<bool> done{false};
std::mutex lock;
std::thread loader;

constexpr unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// count items of T read at offset; none when the file is shorter.
template <class T>
std::vector<T> readAt(int fd, ElfW(Off) offset, size_t count)
{
    if (count == 0 || count > (size_t(1) << 20))
        return {};
    std::vector<T> items(count);
    const auto size = ssize_t(count * sizeof(T));
    if (::pread(fd, items.data(), size_t(size), off_t(offset)) != size)
        return {};
    return items;
}

// The libraries a shared object names as needed, read from its file.
struct Needed {
    std::vector<std::string> names;
    // It names folders of its own to find them in (RUNPATH, RPATH, perhaps
    // $ORIGIN), which only the dynamic loader reads right.
    bool ownFolders = false;
};

Needed neededBy(const std::string& path)
{
    Needed needed;
    auto& names = needed.names;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return needed;
    const auto header = readAt<ElfW(Ehdr)>(fd, 0, 1);
    if (header.empty() || std::memcmp(header[0].e_ident, ELFMAG, SELFMAG) != 0
        || header[0].e_ident[EI_CLASS] != ownClass || header[0].e_phentsize != sizeof(ElfW(Phdr))) {
        ::close(fd);
        return needed;
    }
    const auto segments = readAt<ElfW(Phdr)>(fd, header[0].e_phoff, header[0].e_phnum);
    // The dynamic section gives addresses as mapped, not file offsets.
    const auto fileOffset = [&](ElfW(Addr) address) -> ElfW(Off) {
        for (const auto& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
                return address - s.p_vaddr + s.p_offset;
        return 0;
    };
    for (const auto& segment : segments) {
        if (segment.p_type != PT_DYNAMIC)
            continue;
        const auto entries = readAt<ElfW(Dyn)>(fd, segment.p_offset, segment.p_filesz / sizeof(ElfW(Dyn)));
        ElfW(Addr) table = 0;
        size_t tableSize = 0;
        for (const auto& entry : entries) {
            if (entry.d_tag == DT_STRTAB)
                table = entry.d_un.d_ptr;
            else if (entry.d_tag == DT_STRSZ)
                tableSize = entry.d_un.d_val;
            else if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
                needed.ownFolders = true;
        }
        const ElfW(Off) offset = table ? fileOffset(table) : 0;
        auto text = offset ? readAt<char>(fd, offset, tableSize) : std::vector<char>();
        if (text.empty())
            break;
        text.back() = '\0';
        for (const auto& entry : entries) {
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < text.size())
                names.emplace_back(text.data() + entry.d_un.d_val);
        }
        break;
    }
    ::close(fd);
    return needed;
}

// Opens libmpv's 230 libraries one at a time, each after those it needs:
// a single dlopen() of libmpv holds the dynamic loader's lock throughout,
// so Qt could not load its own plugins meanwhile, and the window comes a
// third later. Each is opened by its name, so the dynamic loader finds it
// as it would for libmpv (its cache, LD_LIBRARY_PATH, hardware-tuned
// copies); the folders here only find a file to read what it needs. Below
// a library that names folders of its own, the loader finds the rest.
class Dependencies {
public:
    Dependencies()
    {
        void* self = ::dlopen(nullptr, RTLD_LAZY);
        Dl_serinfo size{};
        if (self && ::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0) {
            std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
            auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
            *info = size;
            if (::dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 && ::dlinfo(self, RTLD_DI_SERINFO, info) == 0)
                for (unsigned i = 0; i < info->dls_cnt; ++i)
                    m_folders.emplace_back(info->dls_serpath[i].dls_name);
        }
        ::dl_iterate_phdr([](dl_phdr_info* info, size_t, void* seen) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            static_cast<std::set<std::string>*>(seen)->insert(path.substr(path.rfind('/') + 1));
            return 0;
        }, &m_seen);
    }

    // Opens what name needs, deepest first, then name itself unless it is
    // the top library, which the caller opens.
    void open(const std::string& name, bool top = false)
    {
        if (!m_seen.insert(name).second)
            return;
        const std::string path = name.find('/') == std::string::npos ? find(name) : name;
        if (path.empty())
            return;
        const Needed needed = neededBy(path);
        if (!needed.ownFolders)
            for (const std::string& below : needed.names)
                open(below);
        // Bound at once, as libmpv itself: a failure here is left for the
        // last dlopen() to meet and tell.
        if (!top)
            ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

private:
    std::string find(const std::string& name) const
    {
        for (const std::string& folder : m_folders) {
            std::string path = folder + '/' + name;
            if (::access(path.c_str(), R_OK) == 0)
                return path;
        }
        return {};
    }

    std::vector<std::string> m_folders;
    std::set<std::string> m_seen;
};

void load()
{
    // Only a quicker way: what it misses, the last dlopen() loads.
    Dependencies().open(libraryName, true);
    // Every call bound now, in libmpv and every library under it: one that
    // lacks a function fails here, with the loader's reason in the box,
    // instead of ending the program at its first call into the player.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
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

// Joins the loading thread on the way out when start-up ended before
// anything waited for it.
struct JoinAtExit {
    ~JoinAtExit()
    {
        if (loader.joinable())
            loader.join();
    }
} joinAtExit;

bool ready()
{
    if (done.load(std::memory_order_acquire))
        return loaded;
    const std::lock_guard guard(lock);
    if (!done.load(std::memory_order_relaxed)) {
        if (loader.joinable())
            loader.join();
        else
            load();
        done.store(true, std::memory_order_release);
    }
    return loaded;
}

} // namespace

void MpvLoader::startLoading()
{
    const std::lock_guard guard(lock);
    if (!done.load(std::memory_order_relaxed) && !loader.joinable())
        loader = std::thread(load);
}

QString MpvLoader::problem()
{
    if (ready())
        return {};
    return QStringLiteral("biblioteka plejera nije dostupna (%1)").arg(QString::fromLocal8Bit(failure));
}

QString MpvLoader::withProblem(const QString& what)
{
    const QString why = problem();
    return why.isEmpty() ? what : what + QStringLiteral(": ") + why;
}

// The player's calls, under libmpv's own names.
extern "C" {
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
