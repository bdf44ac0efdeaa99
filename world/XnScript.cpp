// The actor's script natives: placement, tracing and attachment, and the
// game's services (singletons, map files, the console feed, colours).
#include <cmath>

#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/XnSystem.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "mesh/XnPrimitive.h"
#include "render/PSX2RenderFlashBang.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnGameUtilities.h"
#include "world/XnLevel.h"

namespace
{
// After a reference argument: the object owning the variable hears that it
// changes.
void NoteReference()
{
    if (GPropObject && GProperty)
        GPropObject->NetDirty(GProperty);
}

// A vector written back to a reference argument (X, Y and Z only).
void WriteVector(void* Addr, const FVector& V)
{
    FLOAT* Out = (FLOAT*)Addr;
    Out[0] = V.X;
    Out[1] = V.Y;
    Out[2] = V.Z;
}

// Options of the trace natives.
enum
{
    TRACEOPT_Actors = 1,
    TRACEOPT_LineOfSight = 2,
    TRACEOPT_DamageCheck = 4,
    TRACEOPT_NoVolumes = 8,
    TRACEOPT_Lighting = 16,
    TRACEOPT_NoPawns = 32,
};

// The shared body of Trace and KvTrace: reads every argument after the
// options' place (Options holds their value) and answers the hit actor.
void TraceNative(AActor* Self, FFrame& Stack, void* Result, UBOOL bIntOptions)
{
    P_GET_VECTOR_REF(HitLocation);
    NoteReference();
    P_GET_VECTOR_REF(HitNormal);
    NoteReference();
    P_GET_VECTOR(TraceEnd);
    FVector TraceStart = Self->Location;
    Stack.Step(Stack.Object, &TraceStart);
    DWORD Options = Self->bCollideActors ? TRACEOPT_Actors : 0;
    Stack.Step(Stack.Object, &Options);
    if (!bIntOptions)
        Options = Options ? TRACEOPT_Actors : 0;
    FVector Extent(0, 0, 0);
    Stack.Step(Stack.Object, &Extent);
    UObject* MaterialValue = nullptr;
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &MaterialValue);
    UObject** MaterialAddr = (UObject**)GPropAddr;
    if (MaterialAddr)
        NoteReference();
    P_FINISH;

    DWORD Flags = (Options & TRACEOPT_Actors) ? ((Options & TRACEOPT_NoVolumes) ? 0xB7 : 0xBF) : (DWORD)TRACE_World;
    if (Options & TRACEOPT_LineOfSight)
        Flags |= TRACE_LineOfSight;
    if (Options & TRACEOPT_DamageCheck)
        Flags |= TRACE_DamageCheck;
    if (Options & TRACEOPT_Lighting)
        Flags |= TRACE_Lighting;
    if (Options & TRACEOPT_NoPawns)
        Flags &= ~(DWORD)TRACE_Pawns;
    if (Self->bTraceNodeFlag)
        Flags |= TRACE_NodeFlag;
    if (MaterialAddr)
        Flags |= TRACE_Material;

    FCheckResult Hit(1.0f);
    if (Self->XLevel)
        Self->XLevel->SingleLineCheck(Hit, Self, TraceEnd, TraceStart, Flags, Extent);
    WriteVector(HitLocationAddr, Hit.Location);
    WriteVector(HitNormalAddr, Hit.Normal);
    if (MaterialAddr)
        *MaterialAddr = (UObject*)Hit.Material;
    *(AActor**)Result = Hit.Actor;
}
} // namespace

void AActor::execSetCollision(FFrame& Stack, void*)
{
    P_GET_UBOOL_OPTX(NewCollideActors, bCollideActors);
    P_GET_UBOOL_OPTX(NewBlockActors, bBlockActors);
    P_GET_UBOOL_OPTX(NewBlockPlayers, bBlockPlayers);
    P_FINISH;
    SetCollision(NewCollideActors, NewBlockActors, NewBlockPlayers);
}

void AActor::execSetCollisionSize(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(NewRadius);
    P_GET_FLOAT(NewHeight);
    P_FINISH;
    SetCollisionSize(NewRadius, NewHeight);
    *(UBOOL*)Result = 1;
}

void AActor::execOnlyAffectPawns(FFrame& Stack, void*)
{
    P_GET_UBOOL(bNew);
    P_FINISH;
    if (!bCollideActors || (bNew != 0) == (bOnlyAffectPawns != 0))
        return;
    SetCollision(0, bBlockActors, bBlockPlayers);
    bOnlyAffectPawns = bNew != 0;
    SetCollision(1, bBlockActors, bBlockPlayers);
}

void AActor::execSetBase(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewBase);
    FVector NewFloor(0, 0, 1);
    Stack.Step(Stack.Object, &NewFloor);
    P_FINISH;
    SetBase(NewBase, NewFloor, 1);
}

void AActor::execSetOwner(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewOwner);
    P_FINISH;
    SetOwner(NewOwner);
}

void AActor::execAttachToBone(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Attachment);
    P_GET_NAME(BoneName);
    P_FINISH;
    *(UBOOL*)Result = AttachToBone(Attachment, BoneName);
}

void AActor::execDetachFromBone(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Attachment);
    P_FINISH;
    *(UBOOL*)Result = DetachFromBone(Attachment);
}

void AActor::execTrace(FFrame& Stack, void* Result)
{
    TraceNative(this, Stack, Result, 0);
}

void AActor::execKvTrace(FFrame& Stack, void* Result)
{
    TraceNative(this, Stack, Result, 1);
}

void AActor::execFastTrace(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(TraceEnd);
    FVector TraceStart = Location;
    Stack.Step(Stack.Object, &TraceStart);
    P_FINISH;
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = !XLevel || XLevel->SingleLineCheck(Hit, this, TraceEnd, TraceStart,
                                                         TRACE_StopAtFirstHit | TRACE_World, FVector(0, 0, 0));
}

void AActor::execFindSpot(FFrame& Stack, void* Result)
{
    P_GET_VECTOR_REF(SpotLocation);
    NoteReference();
    FVector Extent(0, 0, 0);
    Stack.Step(Stack.Object, &Extent);
    P_FINISH;
    if (Extent == FVector(0, 0, 0))
        Extent = FVector(CollisionRadius, CollisionRadius, CollisionHeight);
    const UBOOL bFound = XLevel && XLevel->FindSpot(Extent, SpotLocation, 0, this);
    WriteVector(SpotLocationAddr, SpotLocation);
    *(BYTE*)Result = (BYTE)bFound;
}

/*-----------------------------------------------------------------------------
	Spawning.
-----------------------------------------------------------------------------*/

void AActor::execSpawn(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UClass, SpawnClass);
    P_GET_OBJECT(AActor, SpawnOwner);
    P_GET_NAME_OPTX(SpawnTag, NAME_None);
    FVector SpawnLocation = Location;
    Stack.Step(Stack.Object, &SpawnLocation);
    FRotator SpawnRotation = Rotation;
    Stack.Step(Stack.Object, &SpawnRotation);
    P_GET_UBOOL_OPTX(bNoCollisionFail, 0);
    P_FINISH;
    AActor* Spawned = nullptr;
    if (SpawnClass && XLevel)
        Spawned = XLevel->SpawnActor(SpawnClass, NAME_None, SpawnLocation, SpawnRotation, nullptr, bNoCollisionFail, 0,
                                     SpawnOwner, Instigator);
    if (Spawned && SpawnTag != NAME_None && !((AActor*)SpawnClass->GetDefaultObject())->bIgnoreSpawnTag)
        Spawned->Tag = SpawnTag;
    *(AActor**)Result = Spawned;
}

void AActor::execMove(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Delta);
    P_FINISH;
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, Delta, Rotation, Hit);
}

void AActor::execSetLocation(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(NewLocation);
    P_GET_UBOOL_OPTX(bNoCheck, 0);
    P_FINISH;
    *(UBOOL*)Result = SetLocation(NewLocation, bNoCheck);
}

void AActor::execSetRotation(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(NewRotation);
    P_FINISH;
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, FVector(0, 0, 0), NewRotation, Hit);
}

void AActor::execSetRelativeLocation(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(NewLocation);
    P_FINISH;
    RelativeLocation = NewLocation;
    if (AttachmentBone != NAME_None)
    {
        *(UBOOL*)Result = 1;
        return;
    }
    if (!Base)
    {
        *(UBOOL*)Result = 0;
        return;
    }
    const FCoords Axes = GMath.IdentityCoords / Base->Rotation;
    const FVector World = Base->Location + Axes.XAxis * NewLocation.X + Axes.YAxis * NewLocation.Y +
                          Axes.ZAxis * NewLocation.Z;
    *(UBOOL*)Result = XLevel && XLevel->FarMoveActor(this, World, 0, 0, 1, 0);
}

void AActor::execSetRelativeRotation(FFrame& Stack, void* Result)
{
    P_GET_ROTATOR(NewRotation);
    P_FINISH;
    RelativeRotation = NewRotation;
    if (AttachmentBone != NAME_None)
    {
        *(UBOOL*)Result = 1;
        return;
    }
    FRotator WorldRotation = NewRotation;
    if (Base && bHardAttach && !bBlockActors && !bBlockPlayers)
    {
        // The rotation part of the rigid attachment replaced, its place kept.
        const FMatrix Turn = FRotationMatrix(NewRotation);
        for (INT Row = 0; Row < 3; Row++)
            for (INT Column = 0; Column < 3; Column++)
                HardRelMatrix.M[Row][Column] = Turn.M[Row][Column];
        const FMatrix Place = HardRelMatrix * (FRotationMatrix(Base->Rotation) * FTranslationMatrix(Base->Location));
        const FCoords Axes(FVector(0, 0, 0), FVector(Place.M[0][0], Place.M[1][0], Place.M[2][0]),
                           FVector(Place.M[0][1], Place.M[1][1], Place.M[2][1]),
                           FVector(Place.M[0][2], Place.M[1][2], Place.M[2][2]));
        FCoords Turned = GMath.IdentityCoords;
        Turned *= Axes;
        WorldRotation = Turned.OrthoRotation();
    }
    else if (Base)
    {
        // NewRotation taken in the base's frame.
        FCoords BaseAxes = GMath.IdentityCoords / Base->Rotation;
        FCoords Transposed = BaseAxes;
        Transposed.XAxis = FVector(BaseAxes.XAxis.X, BaseAxes.YAxis.X, BaseAxes.ZAxis.X);
        Transposed.YAxis = FVector(BaseAxes.XAxis.Y, BaseAxes.YAxis.Y, BaseAxes.ZAxis.Y);
        Transposed.ZAxis = FVector(BaseAxes.XAxis.Z, BaseAxes.YAxis.Z, BaseAxes.ZAxis.Z);
        Transposed.Origin = FVector(0, 0, 0);
        FCoords Relative = GMath.IdentityCoords / NewRotation;
        Relative *= Transposed;
        WorldRotation = Relative.OrthoRotation();
    }
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, FVector(0, 0, 0), WorldRotation, Hit);
}

/*-----------------------------------------------------------------------------
	Game services: the singletons, map files, time text, the console feed,
	colours, tagged points and the fixed answers of this platform.
-----------------------------------------------------------------------------*/

namespace
{
// The first viewport of the engine's client, or of its standby client when
// there is none (bStandby); null without engine, client or viewport.
UViewport* FirstEngineViewport(UBOOL bStandby)
{
    if (!g_pEngine)
        return nullptr;
    UClient* Client = g_pEngine->Client;
    if (!Client && bStandby)
        Client = g_pEngine->DedicatedClient;
    if (!Client || Client->Viewports.Num() == 0)
        return nullptr;
    return Client->Viewports(0);
}

// A colour channel times a factor: the product truncated to 32 bits (NaN 0,
// out of range saturated), its low byte kept.
BYTE ScaleChannel(BYTE Channel, FLOAT Factor)
{
    const FLOAT Product = (FLOAT)Channel * Factor;
    return (BYTE)(std::isnan(Product) ? 0 : appTrunc(Product));
}

FColor ScaleColor(FColor Color, FLOAT Factor)
{
    FColor Out = Color;
    Out.R = ScaleChannel(Color.R, Factor);
    Out.G = ScaleChannel(Color.G, Factor);
    Out.B = ScaleChannel(Color.B, Factor);
    return Out;
}

// Whether Name is already in List (case-insensitive).
UBOOL ListedName(const TArray<FString>& List, const FString& Name)
{
    for (INT i = 0; i < List.Num(); i++)
        if (appStricmp(*List(i), *Name) == 0)
            return 1;
    return 0;
}
} // namespace

APlayerController* AActor::GetLocalPlayerController()
{
    UViewport* Viewport = FirstEngineViewport(0);
    return Viewport ? Viewport->Actor : nullptr;
}

FString AActor::GetMapName(const FString& Prefix, const FString& CurrentMap, INT Direction)
{
    const FString Wildcard = FString::Printf("*.%s", *FURL::DefaultMapExt);
    TArray<FString> Maps;
    for (INT p = 0; GSys && p < GSys->Paths.Num(); p++)
    {
        const char* Path = *GSys->Paths(p);
        const char* At = appStrstr(Path, *Wildcard);
        if (!At)
            continue;
        const FString Pattern = FString((INT)(At - Path), Path) + Prefix + Wildcard;
        const TArray<FString> Found = GFileManager->FindFiles(*Pattern, 1, 0);
        for (INT f = 0; f < Found.Num(); f++)
        {
            // Down to the file's own name, so one map in two paths is one.
            const char* Name = *Found(f);
            for (const char* C = Name; *C; C++)
                if (*C == '\\' || *C == '/')
                    Name = C + 1;
            const FString Short(Name);
            if (!ListedName(Maps, Short))
                new (Maps) FString(Short);
        }
    }
    if (Maps.Num() == 0)
        return FString();
    for (INT i = 0; i < Maps.Num(); i++)
        if (appStrcmp(*Maps(i), *CurrentMap) == 0)
        {
            const INT Next = i + Direction;
            return Maps(Next < 0 ? Maps.Num() - 1 : Next >= Maps.Num() ? 0 : Next);
        }
    return Maps(0);
}

FString AActor::ConvertIntTimeToString(INT Seconds, UBOOL bPadMinutes)
{
    INT Minutes = 0;
    if (Seconds < 0)
        Seconds = 0;
    else if (Seconds >= 60)
    {
        Minutes = Seconds / 60;
        Seconds -= 60 * Minutes;
    }
    return FString::Printf(bPadMinutes ? "%02i:%02i" : "%i:%02i", Minutes, Seconds);
}

void AActor::AddMessageToConsole(const FString& Line, FColor Color)
{
    UEngine* Engine = g_pEngine;
    if (!Engine)
        return;
    // The oldest line's string moves to the front and takes the new text, so
    // the history keeps its buffers.
    enum { Lines = 32 };
    alignas(FString) BYTE Oldest[sizeof(FString)];
    appMemcpy(Oldest, &Engine->ConsoleMessages[Lines - 1], (INT)sizeof(FString));
    memmove((void*)&Engine->ConsoleMessages[1], (void*)&Engine->ConsoleMessages[0], (Lines - 1) * sizeof(FString));
    appMemcpy((void*)&Engine->ConsoleMessages[0], Oldest, (INT)sizeof(FString));
    memmove(&Engine->ConsoleMessageColors[1], &Engine->ConsoleMessageColors[0], (Lines - 1) * sizeof(FColor));
    Engine->ConsoleMessages[0] = Line;
    Engine->ConsoleMessageColors[0] = Color;
    if (Engine->ConsoleMessageCount < Lines)
        Engine->ConsoleMessageCount++;
}

void AActor::AddWrappedMessageToConsole(const FString& Message, FColor Color)
{
    const INT Len = Message.Len();
    UViewport* Viewport = FirstEngineViewport(1);
    if (Len == 0 || !Viewport)
        return;
    const UFont* Font = Viewport->Canvas ? Viewport->Canvas->Font : nullptr;
    const char* Text = *Message;
    INT Start = 0, Width = 0, LastSpace = -1;
    for (INT i = 0; i < Len; i++)
    {
        Width += Font ? Font->GlyphWidth((BYTE)Text[i]) : 0;
        if (Text[i] == ' ')
            LastSpace = i;
        if (Width <= Viewport->SizeX)
            continue;
        if (LastSpace >= 0)
        {
            // Break at the space (dropped); what followed it is measured again
            // on the new line.
            AddMessageToConsole(FString(LastSpace - Start, Text + Start), Color);
            Start = LastSpace + 1;
            i = LastSpace;
        }
        else if (i > Start)
        {
            // Cut before the glyph that overflows; it starts the next line.
            AddMessageToConsole(FString(i - Start, Text + Start), Color);
            Start = i;
            i--;
        }
        else
        {
            // A glyph wider than the viewport is a line of its own.
            AddMessageToConsole(FString(1, Text + Start), Color);
            Start = i + 1;
        }
        Width = 0;
        LastSpace = -1;
    }
    AddMessageToConsole(FString(Len - Start, Text + Start), Color);
}

void AActor::execGetMapName(FFrame& Stack, void* Result)
{
    P_GET_STR(Prefix);
    P_GET_STR(CurrentMap);
    P_GET_INT(Direction);
    P_FINISH;
    *(FString*)Result = GetMapName(Prefix, CurrentMap, Direction);
}

void AActor::execGetMapNameExt(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = FURL::DefaultMapExt;
}

void AActor::execConvertIntTimeToString(FFrame& Stack, void* Result)
{
    P_GET_INT(Seconds);
    P_GET_UBOOL(bPadMinutes);
    P_FINISH;
    *(FString*)Result = ConvertIntTimeToString(Seconds, bPadMinutes);
}

void AActor::execGetMissionDescription(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GKvMissionDescription;
}

void AActor::execSaveServerOptions(FFrame& Stack, void*)
{
    P_GET_STR_OPTX(FileName, "");
    P_FINISH;
    FString Configured;
    GConfig->GetString("Engine.Server", "CurrentServerFile", Configured);
    if (appStricmp(*FileName, "") == 0)
        FileName = Configured;
    if (!GServerOptions)
        return;
    GConfig->InitServer(*FileName);
    GServerOptions->SaveConfig(PF_Config);
    GConfig->InitServer(*Configured);
}

void AActor::execGetServerOptions(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GServerOptions;
}

void AActor::execGarbageCollect(FFrame& Stack, void*)
{
    P_FINISH;
    UObject::CollectGarbage(OF_Native);
}

void AActor::execAddMessageToConsole(FFrame& Stack, void*)
{
    P_GET_STR(Message);
    FColor Color(0, 0, 0, 0);
    Stack.Step(Stack.Object, &Color);
    P_FINISH;
    AddWrappedMessageToConsole(Message, Color);
}

void AActor::execGetCanvas(FFrame& Stack, void* Result)
{
    P_FINISH;
    UViewport* Viewport = FirstEngineViewport(1);
    *(UCanvas**)Result = Viewport ? Viewport->Canvas : nullptr;
}

void AActor::execSwitchController(FFrame& Stack, void*)
{
    P_FINISH;
    if (GGameManager)
        GGameManager->ControllerSetup = (BYTE)((GGameManager->ControllerSetup + 1) % 3);
}

void AActor::execGetTime(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FLOAT*)Result = g_pEngine ? g_pEngine->EngineTime : 0.0f;
}

void AActor::execIsSignedInLive(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = GSignedInLive != 0;
}

void AActor::execGetTrainingTextures(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GTrainingTextures;
}

void AActor::execGetHudTextures(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GHudTextures;
}

void AActor::execGetGameplaySettings(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GGameplaySettings;
}

void AActor::execGetGameOptions(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GGameOptions;
}

void AActor::execGetPlayerSetupInfo(FFrame& Stack, void*)
{
    FString* Outputs[5];
    FString Temporaries[5];
    for (INT i = 0; i < 5; i++)
    {
        GPropAddr = nullptr;
        Stack.Step(Stack.Object, &Temporaries[i]);
        Outputs[i] = GPropAddr ? (FString*)GPropAddr : &Temporaries[i];
    }
    P_FINISH;
    // The player set-up texts are the first five option texts.
    for (INT i = 0; GGameOptions && i < 5; i++)
        *Outputs[i] = GGameOptions->OptionTexts[i];
}

void AActor::execSetFPlayerMenuInfo(FFrame& Stack, void*)
{
    P_GET_INT(Index);
    FPlayerMenuInfo Info;
    Stack.Step(Stack.Object, &Info);
    P_FINISH;
    if (Index >= 0 && Index < PLAYER_MENU_INFO_MAX)
        g_stPlayerMenuInfo[Index] = Info;
}

void AActor::execGetFPlayerMenuInfo(FFrame& Stack, void*)
{
    P_GET_INT(Index);
    FPlayerMenuInfo Temporary;
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &Temporary);
    FPlayerMenuInfo* Out = GPropAddr ? (FPlayerMenuInfo*)GPropAddr : &Temporary;
    P_FINISH;
    if (Index >= 0 && Index < PLAYER_MENU_INFO_MAX)
        *Out = g_stPlayerMenuInfo[Index];
}

void AActor::execSortFPlayerMenuInfo(FFrame& Stack, void*)
{
    P_GET_INT(Count);
    P_GET_INT(GameType);
    P_FINISH;
    SortFPlayerMenuInfo(Count, GameType);
}

void AActor::execPauseFlashandSmoke(FFrame& Stack, void*)
{
    P_GET_UBOOL(bPause);
    P_FINISH;
    PSX2Render_FlashBangPause(bPause != 0);
}

void AActor::execscriptclock(FFrame& Stack, void*)
{
    P_GET_INT_REF(Cycles);
    P_FINISH;
    *Cycles = (INT)((DWORD)*Cycles - appCycles());
}

void AActor::execscriptunclock(FFrame& Stack, void*)
{
    P_GET_INT_REF(Cycles);
    P_FINISH;
    *Cycles = (INT)((DWORD)*Cycles + appCycles());
}

void AActor::execGetIndexofVoice(FFrame& Stack, void*)
{
    P_GET_INT_REF(Index);
    P_FINISH;
    *Index = Engine_IndexofVoice;
}

void AActor::execGetLocalPlayerController(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(AActor**)Result = GetLocalPlayerController();
}

void AActor::execIsDemoVersion(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = 1;
}

void AActor::execIsRunningOnXBox(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = 1;
}

void AActor::execGetTagInformations(FFrame& Stack, void* Result)
{
    P_GET_STR(TagName);
    P_GET_VECTOR_REF(TagLocation);
    NoteReference();
    P_GET_ROTATOR_REF(TagRotation);
    NoteReference();
    FLOAT Scale = 1.0f;
    Stack.Step(Stack.Object, &Scale);
    P_FINISH;
    FVector OutLocation(0, 0, 0);
    FRotator OutRotation(0, 0, 0);
    if (const FCoords* Tag = StaticMesh ? StaticMesh->GetTag(*TagName) : nullptr)
    {
        OutRotation = Tag->OrthoRotation();
        OutLocation = Tag->Origin * Scale;
    }
    WriteVector(TagLocationAddr, OutLocation);
    INT* Angles = (INT*)TagRotationAddr;
    Angles[0] = OutRotation.Pitch;
    Angles[1] = OutRotation.Yaw;
    Angles[2] = OutRotation.Roll;
    *(FVector*)Result = Location;
}

void AActor::execSubtract_ColorColor(FFrame& Stack, void* Result)
{
    FColor A(0, 0, 0, 0), B(0, 0, 0, 0);
    Stack.Step(Stack.Object, &A);
    Stack.Step(Stack.Object, &B);
    P_FINISH;
    *(FColor*)Result = FColor((BYTE)(A.R - B.R), (BYTE)(A.G - B.G), (BYTE)(A.B - B.B), A.A);
}

void AActor::execAdd_ColorColor(FFrame& Stack, void* Result)
{
    FColor A(0, 0, 0, 0), B(0, 0, 0, 0);
    Stack.Step(Stack.Object, &A);
    Stack.Step(Stack.Object, &B);
    P_FINISH;
    *(FColor*)Result = FColor((BYTE)(A.R + B.R), (BYTE)(A.G + B.G), (BYTE)(A.B + B.B), A.A);
}

void AActor::execMultiply_FloatColor(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(Factor);
    FColor Color(0, 0, 0, 0);
    Stack.Step(Stack.Object, &Color);
    P_FINISH;
    *(FColor*)Result = ScaleColor(Color, Factor);
}

void AActor::execMultiply_ColorFloat(FFrame& Stack, void* Result)
{
    FColor Color(0, 0, 0, 0);
    Stack.Step(Stack.Object, &Color);
    P_GET_FLOAT(Factor);
    P_FINISH;
    *(FColor*)Result = ScaleColor(Color, Factor);
}

void AActor::execError(FFrame& Stack, void*)
{
    P_GET_STR(Message);
    P_FINISH;
    // Printed only in strict runs, and there as a fatal error.
    Stack.Logf("%s", *Message);
    if (XLevel)
        XLevel->DestroyActor(this);
}

void AActor::execConsoleCommand(FFrame& Stack, void* Result)
{
    P_GET_STR(Command);
    P_FINISH;
    FStringOutputDevice Reply;
    if (g_pEngine)
        g_pEngine->Exec(*Command, Reply);
    *(FString*)Result = Reply;
}

void AVolume::execEncompasses(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Other);
    P_FINISH;
    *(UBOOL*)Result = Other && Encompasses(Other->Location);
}

void AGameInfo::execGetNetworkNumber(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = FString();
}

void ALevelInfo::execGetAddressURL(FFrame& Stack, void* Result)
{
    P_FINISH;
    const FURL& URL = XLevel->LevelURL;
    *(FString*)Result = FString::Printf("%s:%i", *URL.Host, URL.Port);
}

void ALevelInfo::execGetLocalURL(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = XLevel->LevelURL.String();
}

void APlayerController::execGetPlayerNetworkAddress(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = FString();
}

void APlayerController::execClientHearSound(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Source);
    P_GET_OBJECT(UObject, Sound);
    P_GET_BYTE(Slot);
    P_FINISH;
    if (!LocalPlayerController() || !g_pEngine || !g_pEngine->Audio)
        return;
    if (Source && Source->bDeleteMe)
        Source = nullptr;
    g_pEngine->Audio->PlaySound(Source, (USound*)Sound, Slot, 0);
}

void APlayerController::execClientTravel(FFrame& Stack, void*)
{
    P_GET_STR(Address);
    P_GET_BYTE(TravelType);
    P_GET_UBOOL(bItems);
    P_FINISH;
    if (Player && g_pEngine)
        g_pEngine->SetClientTravel(Player, *Address, bItems, (ETravelType)TravelType);
}

void APlayerController::execSpecialDestroy(FFrame& Stack, void*)
{
    P_FINISH;
}
