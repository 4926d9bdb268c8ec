/*
 * Fails one chosen call into the player's core: failNextCall() stores its kind, and the __wrap_
 * functions check that before passing the call on to the __real_ ones.
 */
#include "PlayerFaults.h"

#include "player/MpvCore.h"

#include <QString>

namespace {

int failing = -1;

void failIfTold(PlayerCall call)
{
    if (failing != int(call))
        return;
    // Cleared before raise(), so the failure is spent even when an exception leaves from there.
    failing = -1;
    MpvCore::raise(QStringLiteral("Plejer je odbio naredbu"), MpvCore::commandRefused());
}

} // namespace

void failNextCall(PlayerCall call) { failing = int(call); }

// MpvCore::loadFile, MpvCore::stop and MpvCore::setVolume, as the player
// widget calls them.
extern "C" {
// C linkage keeps the mangled names as spelled; the object becomes an explicit first argument,
// matching how the member function receives this.
qint64 __real__ZN7MpvCore8loadFileERK7QStringd(MpvCore* core, const QString& path, double startSecs);
void __real__ZN7MpvCore4stopEv(MpvCore* core);
void __real__ZN7MpvCore9setVolumeEd(MpvCore* core, double volume);

qint64 __wrap__ZN7MpvCore8loadFileERK7QStringd(MpvCore* core, const QString& path, double startSecs)
{
    failIfTold(PlayerCall::Load);
    return __real__ZN7MpvCore8loadFileERK7QStringd(core, path, startSecs);
}

void __wrap__ZN7MpvCore4stopEv(MpvCore* core)
{
    failIfTold(PlayerCall::Stop);
    __real__ZN7MpvCore4stopEv(core);
}

void __wrap__ZN7MpvCore9setVolumeEd(MpvCore* core, double volume)
{
    failIfTold(PlayerCall::Volume);
    __real__ZN7MpvCore9setVolumeEd(core, volume);
}
}
