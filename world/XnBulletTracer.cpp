/*
 * Keeps the bullet tracers in flight and turns them into coloured lines. A shot enters through the
 * actor's level, becomes a record with a position, direction and remaining life, and is moved and
 * finally dropped by Update. The same records are read in two ways: Render draws them through a
 * sink wrapped around the PS2 device, while the vertex stream writes two vertices for each. Both
 * take the line length from the gameplay settings and the base colours from one function, but only
 * the stream fades new tracers in.
 */
#include "world/XnBulletTracer.h"

#include <algorithm>

#include "engine/XnGameplaySettings.h"
#include "physics/XnPawn.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "world/XnLevel.h"

// When set, tracers are red for team shots and blue for others, and the stream skips its fade, so
// they show at full alpha.
UBOOL GBulletTracerFixedColours = 0;

namespace
{
// The managers made so far: each stream's cache id counts them.
INT GTracerManagerCount = 0;

FLOAT TracerLength() { return GGameplaySettings ? GGameplaySettings->m_fTracerLength : 0.0f; }

// The render device's tracer lines.
class FDeviceTracerLines : public FTracerLineSink
{
public:
    // The interface is borrowed, not owned; the adapter lives only for the duration of one Render
    // call.
    explicit FDeviceTracerLines(FPSX2RenderInterface* InRI) : RI(InRI) {}
    void StartTracers() override { RI->StartRenderBulletTracer(); }
    void TracerLine(const FVector& Tail, const FVector& Head, const FColor& TailColour,
                    const FColor& HeadColour) override
    {
        RI->RenderBulletTracerLine(Tail, Head, TailColour, HeadColour);
    }

private:
    FPSX2RenderInterface* RI;
};
} // namespace

/*-----------------------------------------------------------------------------
	The manager.
-----------------------------------------------------------------------------*/

FBulletTracerManager::FBulletTracerManager() : Level(nullptr)
{
    VertexStream.Manager = this;
    // The count sits above a constant low byte, giving 0xE1, 0x1E1, 0x2E1 and so on, so managers
    // never share an id. The cast comes before the shift to keep it in 64 bits.
    VertexStream.CacheId = ((QWORD)GTracerManagerCount++ << 8) | 0xE1;
}

void FBulletTracerManager::Add(const FVector& Start, const FVector& End, AActor* Instigator)
{
    const FVector Path = End - Start;
    const FLOAT Length = Path.Size();
    const FLOAT Speed = GGameplaySettings ? GGameplaySettings->m_fTracerSpeed : 0.0f;
    // A tracer that does not fly would never expire: none is added.
    if (!(Speed > 0.0f))
        return;
    FBulletTracerVertex& T = Tracers(Tracers.Add());
    T.Position = Start;
    T.Direction = Path / Length;
    T.Speed = Speed;
    // Position is the tail, so life ends when the head reaches End. A 5000 unit path with a 500
    // unit tracer at speed 10000 gives 0.45 s, by which time the tail has flown 4500. A path
    // shorter than the tracer starts with a negative life and goes at the next Update.
    T.LifeTime = (Length - TracerLength()) / Speed;
    T.Age = 0.0f;
    APawn* Shooter = Instigator ? Instigator->GetPlayerPawn() : nullptr;
    // A shot with no instigator, or one without a player pawn, is not a team shot.
    T.bTeamShot = Shooter && Shooter->PawnType == 1;
}

void FBulletTracerManager::Update(FLOAT DeltaSeconds)
{
    // Every record moves, then the expired ones close up behind the
    // survivors, which keep their order: the same as removing each at once
    // and going on with the one that moved into its place.
    FBulletTracerVertex* Data = Tracers.GetTypedData();
    const INT Count = Tracers.Num();
    for (INT i = 0; i < Count; i++)
    {
        FBulletTracerVertex& T = Data[i];
        T.Position += T.Direction * (T.Speed * DeltaSeconds);
        T.Age += DeltaSeconds;
        T.LifeTime -= DeltaSeconds;
    }
    // The first loop skips the leading survivors so none is copied onto itself. With A alive, B
    // expired and C alive, Kept stops at 1, C moves into slot 1 and the list is cut to 2. A life
    // of exactly zero still survives.
    INT Kept = 0;
    while (Kept < Count && !(Data[Kept].LifeTime < 0.0f))
        Kept++;
    for (INT i = Kept + 1; i < Count; i++)
        if (!(Data[i].LifeTime < 0.0f))
            Data[Kept++] = Data[i];
    // The storage stays for the tracers to come.
    if (Kept < Count)
        Tracers.Truncate(Kept);
}

void FBulletTracerManager::Colours(INT bTeamShot, FColor& Tail, FColor& Head)
{
    if (GBulletTracerFixedColours)
        Tail = Head = bTeamShot ? FColor(255, 64, 64) : FColor(64, 64, 255);
    else if (GGameplaySettings)
    {
        Tail = bTeamShot ? GGameplaySettings->m_TracerColourTeamTail : GGameplaySettings->m_TracerColourOtherTail;
        Head = bTeamShot ? GGameplaySettings->m_TracerColourTeamHead : GGameplaySettings->m_TracerColourOtherHead;
    }
    else
        Tail = Head = FColor(0, 0, 0);
    // Alpha from the settings is ignored; the vertex stream replaces this value with its fade.
    Tail.A = Head.A = 255;
}

void FBulletTracerManager::Draw(FTracerLineSink& Sink) const
{
    // Returning before StartTracers spares the sink from being set up for an empty list.
    if (!Tracers.Num())
        return;
    Sink.StartTracers();
    const FLOAT Length = TracerLength();
    for (const FBulletTracerVertex& T : Tracers)
    {
        FColor Tail, Head;
        Colours(T.bTeamShot, Tail, Head);
        Sink.TracerLine(T.Position, T.Position + T.Direction * Length, Tail, Head);
    }
}

void FBulletTracerManager::Render(FLevelSceneNode*, FRenderInterface*)
{
    // The tracers are the PS2 device's own lines, whichever interface
    // (a vision proxy) the pass draws through.
    if (!Tracers.Num() || !PSX2RenderInterface)
        return;
    FDeviceTracerLines Lines(PSX2RenderInterface);
    Draw(Lines);
}

/*-----------------------------------------------------------------------------
	The vertex stream.
-----------------------------------------------------------------------------*/

INT FBulletTracerVertexStream::GetSize() { return GetStride() * 2 * (Manager ? Manager->Tracers.Num() : 0); }

INT FBulletTracerVertexStream::GetComponents(FVertexComponent* Components)
{
    // The order must match FVertex as GetStreamData fills it: three position floats, then the
    // colour.
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_Color, FVF_Diffuse};
    return 2;
}

void FBulletTracerVertexStream::GetStreamData(void* Dest)
{
    if (!Manager)
        return;
    // Dest must have room for GetSize bytes, so no tracer may be added between the two calls.
    FVertex* Out = (FVertex*)Dest;
    const FLOAT Length = TracerLength();
    for (const FBulletTracerVertex& T : Manager->Tracers)
    {
        FColor Tail, Head;
        FBulletTracerManager::Colours(T.bTeamShot, Tail, Head);
        // Alpha rises with age for a quarter of a second: 0 at birth, 64 at 0.125 s, then 128 from
        // 0.25 s on.
        if (!GBulletTracerFixedColours)
            Tail.A = Head.A = (BYTE)std::min(512.0f * std::min(T.Age, 0.25f), 255.0f);
        const FVector Ends[2] = {T.Position, T.Position + T.Direction * Length};
        const FColor Colours[2] = {Tail, Head};
        for (INT End = 0; End < 2; End++, Out++)
        {
            *Out = FVertex{};
            Out->X = Ends[End].X;
            Out->Y = Ends[End].Y;
            Out->Z = Ends[End].Z;
            Out->Colour = Colours[End];
        }
    }
}

// There is no stored vertex array to point at, as the vertices are built on request, so the caller
// gets null.
void FBulletTracerVertexStream::GetRawStreamData(void** Dest, INT) { *Dest = nullptr; }

/*-----------------------------------------------------------------------------
	Adding from an actor.
-----------------------------------------------------------------------------*/

void AActor::AddBulletTracer(const FVector& Start, const FVector& End, AActor* Instigator)
{
    // A shot is silently dropped when the actor has no level or the level has no tracer manager.
    if (XLevel && XLevel->BulletTracers)
        XLevel->BulletTracers->Add(Start, End, Instigator);
}
