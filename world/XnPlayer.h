// UPlayer: the base of the objects a player controls the game through (the
// viewports): an output device and a console-command target.
#pragma once

#include "core/XnSubsystem.h"
#include "world/XnActor.h"

class UConsole;

class UPlayer : public UObject, public FOutputDevice, public FExec
{
    DECLARE_ABSTRACT_CLASS(UPlayer, UObject, 0xd, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    APlayerController* Actor;
    UConsole* Console;

    UPlayer() {}
    ~UPlayer() override { ConditionalDestroy(); }

    using UObject::Serialize;
    using FOutputDevice::Serialize;

    // Offers a command typed or bound for this player to the engine, the
    // level, the game info, the HUD, the command object, the controller, its
    // input object and its pawn, in that order; true when one took it.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    // Logs the player out (the game info hears "PreLogOut"; the pawn and
    // controller go unless kept), then destroys the object.
    void Destroy() override;

    // Lets the player's input devices read their state for the frame.
    virtual void ReadInput(FLOAT DeltaSeconds) = 0;
};
