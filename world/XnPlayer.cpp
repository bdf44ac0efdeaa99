/*
 * Passes a player's console command along a chain of handlers until one takes it, and removes the
 * player's controller and pawn from the level when the player object is destroyed while the game
 * runs. Both work from Actor, the player's controller. Without one a command reaches just the
 * engine, and destruction goes straight to the base class.
 */
#include "world/XnPlayer.h"

#include "engine/XnEngine.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

IMPLEMENT_CLASS(UPlayer)

UBOOL UPlayer::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (g_pEngine && g_pEngine->Exec(Cmd, Ar))
        return 1;
    if (!Actor)
        return 0;
    if (Actor->XLevel && Actor->XLevel->Exec(Cmd, Ar))
        return 1;
    // The script objects, each with the pawn as the executor (none without).
    UObject* const Executor = Actor->Pawn;
    ALevelInfo* Info = Actor->XLevel ? Actor->XLevel->GetLevelInfo() : nullptr;
    UObject* const Handlers[] = {Info ? Info->Game : nullptr, Actor->PlayerHUD, Actor->CommandObject, Actor,
                                 Actor->PlayerInput, Actor->Pawn};
    for (UObject* Handler : Handlers)
        if (Handler && Handler->ScriptConsoleExec(Cmd, Ar, Executor))
            return 1;
    return 0;
}

void UPlayer::Destroy()
{
    if (GIsRunning && Actor)
    {
        // Kept in a local, since Actor is cleared before the controller is destroyed.
        APlayerController* Controller = Actor;
        ULevel* Level = Controller->XLevel;
        ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
        // A missing level info or game info skips its steps; the links are
        // cleared all the same.
        if (Info && Info->Game)
        {
            struct
            {
                APlayerController* Exiting;
            } Parms{Controller};
            Info->Game->ProcessEvent(Info->Game->FindFunctionChecked(FName("PreLogOut")), &Parms);
        }
        if (Info)
            Info->bPlayerLoggingOut = 1;
        // The links are cut before anything is destroyed, so code run by the destruction finds no
        // player behind the controller.
        Controller->ViewTarget = nullptr;
        Controller->Player = nullptr;
        if (Level && Controller->Pawn && !Controller->bNoWalkUpdate)
            Level->DestroyActor(Controller->Pawn, 1);
        // In render modes 20 and 21 the controller stays in the level and just the link to it is
        // dropped.
        if (Controller->RenderMode != 20 && Controller->RenderMode != 21)
        {
            Actor = nullptr;
            if (Level)
                Level->DestroyActor(Controller, 1);
        }
        Actor = nullptr;
        if (Info)
            Info->bPlayerLoggingOut = 0;
    }
    UObject::Destroy();
}
