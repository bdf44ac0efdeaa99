// The bullet tracers of a level: short streaks flying along a bullet's
// path, kept as plain records in one array, moved every level tick and drawn
// as coloured lines after the level's opaque geometry.
#pragma once

#include "core/XnArray.h"
#include "core/XnColor.h"
#include "core/XnVector.h"
#include "render/XnRenderInterface.h"

class ULevel;
class AActor;
class FLevelSceneNode;
class FRenderInterface;

// Draws the bullet tracers in fixed colours (red for the player's team,
// blue for everybody else); the game tick clears it outside a standalone
// game.
extern UBOOL GBulletTracerFixedColours;

// One tracer: its tail point, unit direction and speed, the seconds it has
// left and has lived, and whether the player's team fired it.
struct FBulletTracerVertex
{
    FVector Position;
    FVector Direction;
    FLOAT Speed;
    FLOAT LifeTime;
    FLOAT Age;
    INT bTeamShot;
};

class FBulletTracerManager;

// The tracers as a vertex stream for a generic device: two 32-byte vertices
// (tail, head) a tracer, position then diffuse colour.
class FBulletTracerVertexStream : public FVertexStream
{
public:
    struct FVertex
    {
        FLOAT X, Y, Z, W;
        FColor Colour;
        BYTE Padding[12];
    };

    FBulletTracerManager* Manager = nullptr;
    QWORD CacheId = 0;

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return (INT)sizeof(FVertex); }
    INT GetSize() override;
    INT GetComponents(FVertexComponent* Components) override;
    // Positions as drawn; both alphas fade in over the first quarter second
    // up to 128 (255 with the fixed colours).
    void GetStreamData(void* Dest) override;
    // No raw access: Dest is set to null.
    void GetRawStreamData(void** Dest, INT FirstVertex) override;
};

// Where Draw sends the tracers: the device's tracer set-up, then one line
// per tracer, tail to head.
class FTracerLineSink
{
public:
    virtual ~FTracerLineSink() = default;
    virtual void StartTracers() = 0;
    virtual void TracerLine(const FVector& Tail, const FVector& Head, const FColor& TailColour,
                            const FColor& HeadColour) = 0;
};

class FBulletTracerManager
{
public:
    ULevel* Level;
    FBulletTracerVertexStream VertexStream;
    TArray<FBulletTracerVertex> Tracers;

    // Empty; the stream's cache id counts the managers made so far.
    FBulletTracerManager();
    ~FBulletTracerManager() = default;
    FBulletTracerManager(const FBulletTracerManager&) = delete;
    FBulletTracerManager& operator=(const FBulletTracerManager&) = delete;

    // Adds a tracer from Start toward End whose head reaches End as it
    // expires; a team shot when Instigator's player pawn is a team member.
    // None while the tracer speed setting is not positive.
    void Add(const FVector& Start, const FVector& End, AActor* Instigator);
    // Moves every tracer on by DeltaSeconds and removes, in place and in
    // order, those whose lifetime fell below 0.
    void Update(FLOAT DeltaSeconds);
    // Draws the tracers with the render device's tracer lines; an empty
    // manager does not touch the device.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
    // The same drawing into Sink.
    void Draw(FTracerLineSink& Sink) const;

    // The tail and head colours of a tracer as drawn (alpha 255).
    static void Colours(INT bTeamShot, FColor& Tail, FColor& Head);
};
