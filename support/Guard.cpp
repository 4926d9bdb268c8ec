/*
 * Takes failures caught by guarded() to the installed reporter, or to stderr while none is set. An
 * exception of unknown type is replaced by UnknownFailure and goes the same way.
 */
#include "Guard.h"

#include <cstdio>

namespace {
std::function<void(const std::exception&)>& reporter()
{
    static std::function<void(const std::exception&)> shown;
    return shown;
}

// What no box can show: an unknown exception type, or no reporter yet.
struct UnknownFailure : std::exception {
    const char* what() const noexcept override { return "Nepoznata greška"; }
};
}

void setFailureReporter(std::function<void(const std::exception&)> shown) { reporter() = std::move(shown); }

void reportFailure(const std::exception& failure) noexcept
{
    // A reporter must not throw, as an exception leaving this noexcept function ends the program.
    if (reporter())
        reporter()(failure);
    else
        std::fprintf(stderr, "%s\n", failure.what());
}

void reportUnknownFailure() noexcept { reportFailure(UnknownFailure()); }
