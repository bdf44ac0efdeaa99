#include "world/XnPlayer.h"

IMPLEMENT_CLASS(UPlayer)

UBOOL UPlayer::Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/)
{
    return 0;
}

void UPlayer::Destroy()
{
    Super::Destroy();
}
