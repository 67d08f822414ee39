#pragma once

#include "player/playerarea.h"

// What tests set inside the player that no control sets: a list that plays
// without one playing.
class PlayerAreaPeer final
{
public:
    static void setMblnMoveing(PlayerArea& player, bool playing) { player.m_playing = playing; }
};
