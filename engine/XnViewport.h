// The viewport: the player's output and input surface, its local
// interactions and its pending client travel. Drawing, locking and the
// input object come with the console viewport.
#pragma once

#include "core/XnString.h"
#include "world/XnPlayer.h"

class UClient;
class UInteraction;

// Pad key codes and input actions; their names come with the input code.
enum EInputKey : BYTE
{
};
enum EInputAction : BYTE
{
};

class UCanvas;
class FRenderInterface;

class UViewport : public UPlayer
{
    DECLARE_ABSTRACT_CLASS(UViewport, UPlayer, 0x9, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    UCanvas* Canvas;
    FRenderInterface* RenderInterface;
    INT SizeX;
    INT SizeY;
    TArray<UInteraction*> LocalInteractions;
    FString PendingTravelURL;
    INT PendingTravelType;
    INT bPendingTravelItems;

    UViewport()
        : Canvas(nullptr), RenderInterface(nullptr), SizeX(640), SizeY(480), PendingTravelType(0),
          bPendingTravelItems(0)
    {
    }
    ~UViewport() override { ConditionalDestroy(); }

    using UObject::Serialize;

    // The client owning this viewport (its outer), or null.
    UClient* GetOuterUClient() const;

    // Console commands: none handled here.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    // The pads are read by the input object, which is not here yet: the
    // call is recorded.
    void ReadInput(FLOAT DeltaSeconds) override;
    // Every line written to the viewport goes to the interaction master as
    // a message whose life is the event's name index.
    void Serialize(const char* Text, EName Event) override;
};
