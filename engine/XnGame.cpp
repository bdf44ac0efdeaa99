#include "engine/XnGame.h"

#include "core/XnStandIns.h"
#include "game/XnKvGame.h"
#include "menu/XnKvZolvaInteraction.h"

IMPLEMENT_CLASS(UGameEngine)

void UGameEngine::Tick(FLOAT /*DeltaSeconds*/) { appNotBuiltYet("UGameEngine::Tick"); }

void UGameEngine::Draw(UViewport* /*Viewport*/, UBOOL /*Blit*/, BYTE* /*HitData*/, INT* /*HitSize*/)
{
    appNotBuiltYet("UGameEngine::Draw");
}

void UGameEngine::SetClientTravel(UPlayer* /*Viewport*/, const char* /*NextURL*/, UBOOL /*bItems*/,
                                  ETravelType /*TravelType*/)
{
    appNotBuiltYet("UGameEngine::SetClientTravel");
}

/*-----------------------------------------------------------------------------
	Empty defaults of the menu interaction and the game manager.
-----------------------------------------------------------------------------*/

UBOOL UKvZolvaInteraction::ForceMenuPage(const FString& /*Page*/)
{
    return 0;
}

void UKvAbstractGameManager::SetLobbyServerState() {}
