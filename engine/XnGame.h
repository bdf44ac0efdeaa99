// UGameEngine: the engine object of the running game. Least form: the
// levels, the travel addresses and the operations its tick, draw, travel and
// mouse entries will fill.
#pragma once

#include "engine/XnEngine.h"

class ULevel;

// Set by a travel request (RequestTravel): the main loop returns to the
// program entry, which restarts in place for the new level. The restart's
// snapshot clears it. Least form until travel requests are built.
extern UBOOL g_bRequestedTravel;
bool TravelRequested();

class UGameEngine : public UEngine
{
    DECLARE_ENGINE_CLASS(UGameEngine, UEngine, 0xc, Engine)

public:
    // The current level and the entry level (or null).
    ULevel* GLevel;
    ULevel* GEntry;
    // The address of the level now loaded: the base of relative travels.
    FURL CurrentURL;
    // The next-level address a server travel took; empty otherwise.
    FStringNoInit ServerTravelURL;

    UGameEngine() {}
    ~UGameEngine() override { ConditionalDestroy(); }

    void Tick(FLOAT DeltaSeconds) override;
    void Draw(UViewport* Viewport, UBOOL Blit, BYTE* HitData, INT* HitSize) override;
    void MouseDelta(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void MousePosition(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void MouseWheel(UViewport*, DWORD, INT) override {}
    void Click(UViewport*, DWORD, FLOAT, FLOAT) override {}
    void UnClick(UViewport*, DWORD, INT, INT) override {}
    void SetClientTravel(UPlayer* Viewport, const char* NextURL, UBOOL bItems, ETravelType TravelType) override;
};
