#pragma once

#include <QWidget>

// A part of the player (its bar, view, track menu, core), found as Qt keeps
// it: a child of the player.
template <class Part>
Part* playerPart(const QWidget* player)
{
    return player->findChild<Part*>();
}

// A control of the player's bar, by its object name: "play", "stop",
// "seek", "time", "mute", "volume", "fullScreen", "tracks".
template <class Control>
Control* barPart(const QWidget* bar, const char* name)
{
    auto* control = bar->findChild<Control*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT_X(control, "barPart", name);
    return control;
}
