#pragma once

#include "browser/navigator.h"
#include "distributor/bannerbar.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"

// What tests set inside the areas that no control of the program sets.

class PlayerAreaPeer final
{
public:
    // A list that plays without one playing.
    static void setMblnMoveing(PlayerArea& player, bool playing) { player.m_playing = playing; }
};

class BannerBarPeer final
{
public:
    // The version check as the start-up routine runs it, silent.
    static void setUDCheck(BannerBar& banner, bool silent) { banner.m_silentCheck = silent; }
};

class NavigatorPeer final
{
public:
    // The watch page taken as reloaded already.
    static void setNowURL(Navigator& navigator, const QString& url) { navigator.m_nowUrl = url; }
    // No page handed to the desktop's browser yet.
    static void forgetHandOuts(Navigator& navigator) { navigator.m_lastHandOut.invalidate(); }
};

class PlaylistAreaPeer final
{
public:
    // The rows locked as a list that plays locks them.
    static void setLocked(PlaylistArea& playlist, bool playing)
    {
        playlist.setLocked(StepGate::Locks{playing, playing, playing});
    }
};
