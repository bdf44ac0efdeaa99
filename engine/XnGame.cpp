#include "engine/XnGame.h"

#include "core/XnStandIns.h"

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
