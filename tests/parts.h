#pragma once

#include <QWidget>

// A part of the player (its bar, view, track menu, core), found as Qt keeps
// it: a child of the player.
template <class Part>
Part* playerPart(const QWidget* player)
{
    return player->findChild<Part*>();
}
