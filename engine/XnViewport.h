// UViewport: a player's view of the game, with its input object and the
// view settings kept while no actor views through it.
#pragma once

#include "world/XnPlayer.h"

class UClient;
class UInput;

class UViewport : public UPlayer
{
    DECLARE_ABSTRACT_CLASS(UViewport, UPlayer, CLASS_Abstract | CLASS_Transient, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    UClient* Client;
    UInput* Input;
    INT SizeX;
    // Set by the level's restart of a mission.
    INT bLevelReset;
    // View settings of the viewing actor, kept while the viewport has none.
    FLOAT SavedViewZoom;
    FLOAT SavedFieldOfView;
    INT SavedShowFlags;
    INT SavedRenderMode;
    INT SavedViewMisc1;
    INT SavedViewMisc2;

    UViewport() {}
    ~UViewport() override { ConditionalDestroy(); }
};
