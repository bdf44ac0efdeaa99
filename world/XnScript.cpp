// The actor's script natives: placement, tracing and attachment, and the
// game's services (singletons, map files, the console feed, colours).
#include <cmath>

#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/XnSystem.h"
#include "engine/XnClient.h"
#include "engine/UKvGameOptions.h"
#include "engine/UKvMissionDescription.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnGameHooks.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "mesh/XnPrimitive.h"
#include "mesh/XnSkeletalMesh.h"
#include "ps2render/effects/XnPS2FlashBang.h"
#include "render/projectors/AKvLightProjector.h"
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
    // Both globals describe the argument read last, so the call has to follow that argument's read
    // directly, before the next step replaces them.
    if (GPropObject && GProperty)
        GPropObject->NetDirty(GProperty);
}

// A vector written back to a reference argument (X, Y and Z only).
void WriteVector(void* Addr, const FVector& V)
{
    // Written as three bare floats, so memory behind Z in the script's variable stays as it was.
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
    // Arguments are read in the order the script passes them, as each step moves the code position
    // on. NoteReference stands directly behind each reference for the same reason.
    P_GET_VECTOR_REF(HitLocation);
    NoteReference();
    P_GET_VECTOR_REF(HitNormal);
    NoteReference();
    P_GET_VECTOR(TraceEnd);
    // An omitted optional argument leaves the variable as it is, so the value set before the step
    // is the default: here the trace starts at the actor's own Location.
    FVector TraceStart = Self->Location;
    Stack.Step(Stack.Object, &TraceStart);
    // By default a colliding actor traces against actors too, and another one against the world
    // alone.
    DWORD Options = Self->bCollideActors ? TRACEOPT_Actors : 0;
    Stack.Step(Stack.Object, &Options);
    // Trace passes a yes or no in this place, so a nonzero value is cut down to the actors bit.
    // Without this a value of 2 would be read as the line of sight option.
    if (!bIntOptions)
        Options = Options ? TRACEOPT_Actors : 0;
    FVector Extent(0, 0, 0);
    Stack.Step(Stack.Object, &Extent);
    UObject* MaterialValue = nullptr;
    // Tells whether a material variable was passed. If not, the address stays null, no material is
    // asked for and nothing is written back.
    GPropAddr = nullptr;
    Stack.Step(Stack.Object, &MaterialValue);
    UObject** MaterialAddr = (UObject**)GPropAddr;
    if (MaterialAddr)
        NoteReference();
    P_FINISH;

    // The two masks differ just in bit 0x08, which TRACEOPT_NoVolumes leaves out. Without the
    // actors bit the trace covers the world alone, and TRACEOPT_NoVolumes changes nothing.
    DWORD Flags = (Options & TRACEOPT_Actors) ? ((Options & TRACEOPT_NoVolumes) ? 0xB7 : 0xBF) : (DWORD)TRACE_World;
    if (Options & TRACEOPT_LineOfSight)
        Flags |= TRACE_LineOfSight;
    if (Options & TRACEOPT_DamageCheck)
        Flags |= TRACE_DamageCheck;
    if (Options & TRACEOPT_Lighting)
        Flags |= TRACE_Lighting;
    // Takes out the pawn bit and leaves the other actor bits, so other kinds of actors can still
    // be hit.
    if (Options & TRACEOPT_NoPawns)
        Flags &= ~(DWORD)TRACE_Pawns;
    if (Self->bTraceNodeFlag)
        Flags |= TRACE_NodeFlag;
    if (MaterialAddr)
        Flags |= TRACE_Material;

    // Without a level no trace runs, and the values set by this constructor are what the script
    // gets back.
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

// The natives share one pattern: step through the arguments, finish the list with P_FINISH, then
// act and store the answer in Result. Finishing first leaves the code position behind the call
// before other engine code, which may run script itself, is entered. Here an omitted flag keeps
// its present value.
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
    // Nothing happens for an actor that does not collide, so its flag stays as it is. Comparing
    // both sides as yes or no also skips a call that would change nothing.
    if (!bCollideActors || (bNew != 0) == (bOnlyAffectPawns != 0))
        return;
    // The flag is switched between turning collision off and on again, so it does not change while
    // the actor is colliding. The two block flags are passed through unchanged.
    SetCollision(0, bBlockActors, bBlockPlayers);
    bOnlyAffectPawns = bNew != 0;
    SetCollision(1, bBlockActors, bBlockPlayers);
}

void AActor::execSetBase(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, NewBase);
    // The floor normal points straight up unless the script gives another.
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

// Answers 1 when the line is free of world geometry, and also when there is no level. Stopping at
// the first hit is enough, since the place of the hit is not reported.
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
    // No extent, or a zero one, means the actor's own size: its radius in X and Y and its height
    // in Z.
    if (Extent == FVector(0, 0, 0))
        Extent = FVector(CollisionRadius, CollisionRadius, CollisionHeight);
    const UBOOL bFound = XLevel && XLevel->FindSpot(Extent, SpotLocation, 0, this);
    // Written back whether or not a spot was found, so the script has to look at the answer before
    // using the location.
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
    // Place and rotation default to those of the spawning actor.
    FVector SpawnLocation = Location;
    Stack.Step(Stack.Object, &SpawnLocation);
    FRotator SpawnRotation = Rotation;
    Stack.Step(Stack.Object, &SpawnRotation);
    P_GET_UBOOL_OPTX(bNoCollisionFail, 0);
    P_FINISH;
    AActor* Spawned = nullptr;
    // The spawning actor's Instigator is handed on to the new actor. Without a class or a level
    // the answer is null.
    if (SpawnClass && XLevel)
        Spawned = XLevel->SpawnActor(SpawnClass, NAME_None, SpawnLocation, SpawnRotation, nullptr, bNoCollisionFail, 0,
                                     SpawnOwner, Instigator);
    // The tag is set after SpawnActor returns, so code run during the spawn does not see it yet.
    // The class default decides whether the given tag is ignored.
    if (Spawned && SpawnTag != NAME_None && !((AActor*)SpawnClass->GetDefaultObject())->bIgnoreSpawnTag)
        Spawned->Tag = SpawnTag;
    *(AActor**)Result = Spawned;
}

void AActor::execMove(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Delta);
    P_FINISH;
    // Filled by MoveActor and then dropped; the script learns just whether the move succeeded.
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
    // A turn is a move of zero length, so it goes through the same level code as a move and can be
    // refused.
    FCheckResult Hit(1.0f);
    *(UBOOL*)Result = XLevel && XLevel->MoveActor(this, FVector(0, 0, 0), NewRotation, Hit);
}

void AActor::execSetRelativeLocation(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(NewLocation);
    P_FINISH;
    // Stored before the checks, so the new offset is kept even when the answer is 0 for lack of a
    // base.
    RelativeLocation = NewLocation;
    // For an actor attached to a bone just the relative value is stored; its world location is not
    // changed here.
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
    // The base's axes in world space. The offset is laid along them: a base at (100, 0, 0) turned
    // by a quarter yaw has its X axis at (0, 1, 0), so an offset of (10, 0, 0) lands at (100, 10,
    // 0).
    const FCoords Axes = GMath.IdentityCoords / Base->Rotation;
    const FVector World = Base->Location + Axes.XAxis * NewLocation.X + Axes.YAxis * NewLocation.Y +
                          Axes.ZAxis * NewLocation.Z;
    *(UBOOL*)Result = XLevel && XLevel->FarMoveActor(this, World, 0, 0, 1, 0);
}

// Stores the relative rotation, works out the matching world rotation in one of three ways (no
// base, rigid attachment, ordinary base), and turns the actor to it with MoveActor.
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
    // Without a base the relative rotation already is the world rotation.
    FRotator WorldRotation = NewRotation;
    if (Base && bHardAttach && !bBlockActors && !bBlockPlayers)
    {
        // The rotation part of the rigid attachment replaced, its place kept.
        const FMatrix Turn = FRotationMatrix(NewRotation);
        // Just the upper 3 by 3 part is replaced; the fourth row holds the offset from the base
        // and has to survive.
        for (INT Row = 0; Row < 3; Row++)
            for (INT Column = 0; Column < 3; Column++)
                HardRelMatrix.M[Row][Column] = Turn.M[Row][Column];
        // Read from left to right: the actor's place relative to the base, then the base's
        // rotation, then its location.
        const FMatrix Place = HardRelMatrix * (FRotationMatrix(Base->Rotation) * FTranslationMatrix(Base->Location));
        // The columns of the matrix become the axes here, because multiplying a frame by these
        // axes takes the dot product of each vector with them.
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
        // The base's frame is orthonormal, so its transpose is its inverse. Multiplying by it
        // carries the axes of NewRotation out of the base's space into the world.
        FCoords Transposed = BaseAxes;
        Transposed.XAxis = FVector(BaseAxes.XAxis.X, BaseAxes.YAxis.X, BaseAxes.ZAxis.X);
        Transposed.YAxis = FVector(BaseAxes.XAxis.Y, BaseAxes.YAxis.Y, BaseAxes.ZAxis.Y);
        Transposed.ZAxis = FVector(BaseAxes.XAxis.Z, BaseAxes.YAxis.Z, BaseAxes.ZAxis.Z);
        Transposed.Origin = FVector(0, 0, 0);
        FCoords Relative = GMath.IdentityCoords / NewRotation;
        Relative *= Transposed;
        // With yaw alone the two angles add up: a base at 16384 and a relative 16384 give a world
        // yaw of 32768.
        WorldRotation = Relative.OrthoRotation();
    }
    // The turn may still be refused, and RelativeRotation keeps the new value in that case.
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
    // The standby client is considered just when the caller asks for it and the normal client is
    // missing. A normal client without viewports still gives null.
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
    // Results wrap instead of stopping at 255: 200 times 2 is 400, whose low byte is 144, and 10
    // times -1 is -10, which becomes 246.
    const FLOAT Product = (FLOAT)Channel * Factor;
    return (BYTE)(std::isnan(Product) ? 0 : appTrunc(Product));
}

FColor ScaleColor(FColor Color, FLOAT Factor)
{
    // Starting from a copy keeps the alpha unscaled.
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
    // Asks without the standby client, unlike the console and canvas natives.
    UViewport* Viewport = FirstEngineViewport(0);
    return Viewport ? Viewport->Actor : nullptr;
}

// Lists the map files that start with Prefix in the search paths, finds CurrentMap among them and
// answers the one Direction places further on. The order is the one in which the paths and the
// file search deliver the names.
FString AActor::GetMapName(const FString& Prefix, const FString& CurrentMap, INT Direction)
{
    const FString Wildcard = FString::Printf("*.%s", *FURL::DefaultMapExt);
    TArray<FString> Maps;
    for (INT p = 0; GSys && p < GSys->Paths.Num(); p++)
    {
        const char* Path = *GSys->Paths(p);
        // Search paths for other kinds of files do not contain the map wildcard and are passed
        // over.
        const char* At = appStrstr(Path, *Wildcard);
        if (!At)
            continue;
        const FString Pattern = FString((INT)(At - Path), Path) + Prefix + Wildcard;
        const TArray<FString> Found = GFileManager->FindFiles(*Pattern, 1, 0);
        for (INT f = 0; f < Found.Num(); f++)
        {
            // Down to the file's own name, so one map in two paths is one.
            const char* Name = *Found(f);
            // Each separator moves Name behind it, so after the loop it stands behind the last
            // one.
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
            // A step past either end lands on the other end, however large it is. With three maps,
            // index 2 and direction 1 give 3 and so index 0; index 0 and direction -1 give index
            // 2.
            const INT Next = i + Direction;
            return Maps(Next < 0 ? Maps.Num() - 1 : Next >= Maps.Num() ? 0 : Next);
        }
    // A current map that is not in the list leads to the first one.
    return Maps(0);
}

// 125 seconds give 2 minutes and 5 seconds, so 2:05, or 02:05 when padded. Hours are not split
// off: 3600 seconds read 60:00. Negative times count as zero.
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
    // Raw storage for the bytes of one string. No FString is constructed in it, so none is
    // destroyed at the end and the text buffer is not freed twice.
    alignas(FString) BYTE Oldest[sizeof(FString)];
    appMemcpy(Oldest, &Engine->ConsoleMessages[Lines - 1], (INT)sizeof(FString));
    // The strings are shifted as bytes, without copying their text. The oldest one is then put in
    // slot 0, so each string object exists exactly once again before the normal assignment below.
    // memmove is needed because source and target overlap.
    memmove((void*)&Engine->ConsoleMessages[1], (void*)&Engine->ConsoleMessages[0], (Lines - 1) * sizeof(FString));
    appMemcpy((void*)&Engine->ConsoleMessages[0], Oldest, (INT)sizeof(FString));
    memmove(&Engine->ConsoleMessageColors[1], &Engine->ConsoleMessageColors[0], (Lines - 1) * sizeof(FColor));
    Engine->ConsoleMessages[0] = Line;
    Engine->ConsoleMessageColors[0] = Color;
    // The count stops at 32, the size of the history.
    if (Engine->ConsoleMessageCount < Lines)
        Engine->ConsoleMessageCount++;
}

// Splits a message into lines that fit the width of the viewport and adds them from first to last.
// As each new line goes to index 0, the end of the message stands there afterwards.
void AActor::AddWrappedMessageToConsole(const FString& Message, FColor Color)
{
    const INT Len = Message.Len();
    UViewport* Viewport = FirstEngineViewport(1);
    if (Len == 0 || !Viewport)
        return;
    // Without a canvas or a font each glyph counts as zero wide, so the message stays on one line.
    const UFont* Font = Viewport->Canvas ? Viewport->Canvas->Font : nullptr;
    const char* Text = *Message;
    INT Start = 0, Width = 0, LastSpace = -1;
    for (INT i = 0; i < Len; i++)
    {
        // The cast keeps characters above 127 from becoming negative glyph numbers.
        Width += Font ? Font->GlyphWidth((BYTE)Text[i]) : 0;
        if (Text[i] == ' ')
            LastSpace = i;
        if (Width <= Viewport->SizeX)
            continue;
        // With glyphs 10 wide and a viewport of 40, "ab cd" reaches 50 at the d. The line "ab"
        // goes out, Start moves to the c and measuring begins again there.
        if (LastSpace >= 0)
        {
            // Break at the space (dropped); what followed it is measured again
            // on the new line.
            AddMessageToConsole(FString(LastSpace - Start, Text + Start), Color);
            Start = LastSpace + 1;
            // The loop's own increment then moves i to the first character behind the space.
            i = LastSpace;
        }
        else if (i > Start)
        {
            // Cut before the glyph that overflows; it starts the next line.
            AddMessageToConsole(FString(i - Start, Text + Start), Color);
            Start = i;
            // Steps back so that the increment returns to the same glyph, which is now measured as
            // the first of its line.
            i--;
        }
        else
        {
            // A glyph wider than the viewport is a line of its own.
            AddMessageToConsole(FString(1, Text + Start), Color);
            Start = i + 1;
        }
        // The new line starts with no width and no known space; an old space would lie before
        // Start and give a negative length.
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
    // Read before the switch of files below, as it names the file to return to.
    GConfig->GetString("Engine.Server", "CurrentServerFile", Configured);
    if (appStricmp(*FileName, "") == 0)
        FileName = Configured;
    if (!GServerOptions)
        return;
    // The configuration is pointed at the chosen file just for the save and then back at the
    // configured one, so later reads of server settings are not taken from the file saved to.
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
    // Accepts the standby client, so a canvas can be had before the normal client exists.
    UViewport* Viewport = FirstEngineViewport(1);
    *(UCanvas**)Result = Viewport ? Viewport->Canvas : nullptr;
}

void AActor::execSwitchController(FFrame& Stack, void*)
{
    P_FINISH;
    if (GGameHooks.NextButtonScheme)
        GGameHooks.NextButtonScheme();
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

void AActor::execGetGameManager(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UObject**)Result = GGameHooks.GameManager ? GGameHooks.GameManager() : nullptr;
}

void AActor::execGetPlayerSetupInfo(FFrame& Stack, void*)
{
    FString* Outputs[5];
    FString Temporaries[5];
    for (INT i = 0; i < 5; i++)
    {
        // Cleared for each argument, or one without a variable would take the address left by the
        // argument before it.
        GPropAddr = nullptr;
        Stack.Step(Stack.Object, &Temporaries[i]);
        Outputs[i] = GPropAddr ? (FString*)GPropAddr : &Temporaries[i];
    }
    P_FINISH;
    // Without the options object the five variables keep their values.
    for (INT i = 0; GGameOptions && i < 5; i++)
        *Outputs[i] = GGameOptions->m_aPlayerSetup[i];
}

void AActor::execSetFPlayerMenuInfo(FFrame& Stack, void*)
{
    P_GET_INT(Index);
    FPlayerMenuInfo Info;
    Stack.Step(Stack.Object, &Info);
    P_FINISH;
    // An index outside the table is ignored, so a wrong number from script does not write past its
    // end.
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
    // For an index outside the table the script's variable is left as it was.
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

// Starts a measurement by subtracting the cycle counter; execscriptunclock ends it by adding the
// counter. From 0, a start at 1000 gives -1000 and an end at 1500 gives 500. Further pairs on the
// same variable add up. The arithmetic is unsigned, so a wrap of the counter between the two calls
// does no harm.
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

// Gives a tag's place in the static mesh's own space, with Scale applied to the location but not
// to the rotation. The return value is the actor's Location, not the tag's.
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
    // Without a static mesh or a tag of that name both variables receive zeros, so an old value
    // does not pass for a result.
    if (const FTags* Tag = StaticMesh ? StaticMesh->GetTag(TagName) : nullptr)
    {
        OutRotation = Tag->Coords.OrthoRotation();
        OutLocation = Tag->Coords.Origin * Scale;
    }
    WriteVector(TagLocationAddr, OutLocation);
    // The rotator is written as three integers in the order pitch, yaw, roll.
    INT* Angles = (INT*)TagRotationAddr;
    Angles[0] = OutRotation.Pitch;
    Angles[1] = OutRotation.Yaw;
    Angles[2] = OutRotation.Roll;
    *(FVector*)Result = Location;
}

// Channels wrap instead of stopping at 0: 10 minus 20 becomes 246. The alpha comes from the first
// colour.
void AActor::execSubtract_ColorColor(FFrame& Stack, void* Result)
{
    FColor A(0, 0, 0, 0), B(0, 0, 0, 0);
    Stack.Step(Stack.Object, &A);
    Stack.Step(Stack.Object, &B);
    P_FINISH;
    *(FColor*)Result = FColor((BYTE)(A.R - B.R), (BYTE)(A.G - B.G), (BYTE)(A.B - B.B), A.A);
}

// Wraps as the subtraction does: 200 plus 100 is 300 and becomes 44. The alpha again comes from
// the first colour.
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

// The same result as execMultiply_FloatColor; just the order in which the operands are read
// differs, as it follows the order in the script.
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
    // Collects the text the command prints, which becomes the return value. Without an engine
    // nothing is run and the reply has no text.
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
    // Sounds play just for a controller of a local player on a machine that has an audio system.
    if (!LocalPlayerController() || !g_pEngine || !g_pEngine->Audio)
        return;
    // A source that is being destroyed is dropped, but the sound is still played, without a
    // source.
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

/*-----------------------------------------------------------------------------
	Iterators.
-----------------------------------------------------------------------------*/

namespace
{
// Reads an iterator's class filter (none: every actor) and its loop
// variable (a scratch slot when the argument names no variable).
struct FIteratorHead
{
    UClass* Class = nullptr;
    AActor* Scratch = nullptr;
    AActor** Variable = nullptr;

    // Reads the first two arguments of the script call, so an iterator has to build its head
    // before it reads its other arguments.
    explicit FIteratorHead(FFrame& Stack)
    {
        Stack.Step(Stack.Object, &Class);
        CheckObjectArgument<UClass>(Stack, Class);
        // IsA against AActor accepts each actor, so a missing class filters nothing.
        if (!Class)
            Class = AActor::StaticClass();
        GPropAddr = nullptr;
        Stack.Step(Stack.Object, &Scratch);
        // May point into this very object, so a head is passed on by reference; a copy would still
        // write to the Scratch of the first one.
        Variable = GPropAddr ? (AActor**)GPropAddr : &Scratch;
        NoteReference();
    }
    // Empty slots in the actor list and in the hit chain are refused here, so the Qualifies tests
    // may use the actor without a null check.
    UBOOL Accepts(const AActor* Actor) const { return Actor && Actor->IsA(Class); }
};

// A GMem mark released on every exit of the iterator.
struct FScopedMemMark
{
    // Query results live in GMem and are read between runs of the loop body. The mark is declared
    // before the query and so releases them after the loop is over.
    FMemStackMark Mark;
    explicit FScopedMemMark(FMemStack& Mem) : Mark(Mem) {}
    ~FScopedMemMark() { Mark.Pop(); }
};

// Runs the loop over the slots of the level's actor list from First on, for
// the actors Qualifies accepts; the list's length is read at every step, so
// actors spawned by the body are visited.
template <class TQualifies>
void IterateActorList(FFrame& Stack, ULevel* Level, INT First, FIteratorHead& Head, TQualifies Qualifies)
{
    // Lives outside the step function and is changed through the reference, so each step goes on
    // where the last one stopped.
    INT Slot = First;
    RunIteratorLoop(Stack, [&]() -> UBOOL {
        *Head.Variable = nullptr;
        for (; Level && Slot < Level->Actors.Num(); Slot++)
        {
            AActor* Actor = Level->Actors(Slot);
            if (Head.Accepts(Actor) && Qualifies(Actor))
            {
                *Head.Variable = Actor;
                // Moved on before returning, or the next step would find the same actor again.
                // Clearing the variable at the start of each step leaves it null when the list has
                // run out.
                Slot++;
                return 1;
            }
        }
        return 0;
    });
}

// The same over a collision query's hit chain.
template <class TQualifies>
void IterateHits(FFrame& Stack, FCheckResult* Hits, FIteratorHead& Head, TQualifies Qualifies)
{
    RunIteratorLoop(Stack, [&]() -> UBOOL {
        *Head.Variable = nullptr;
        for (; Hits; Hits = Hits->Next)
            if (Head.Accepts(Hits->Actor) && Qualifies(Hits->Actor))
            {
                *Head.Variable = Hits->Actor;
                // The chain is advanced before the loop body runs, so the next step starts at the
                // following hit.
                Hits = Hits->Next;
                return 1;
            }
        return 0;
    });
}

// An optional location argument, the caller's Location when left out.
FVector ReadLocationOpt(FFrame& Stack, const AActor* Self)
{
    FVector Location = Self->Location;
    Stack.Step(Stack.Object, &Location);
    return Location;
}

// Whether nothing but Target blocks the line from Start to End.
UBOOL ClearTo(AActor* Source, const FVector& End, const FVector& Start, AActor* Target, DWORD Flags)
{
    // SingleLineCheck answers true for a free line; a line stopped by Target itself counts as free
    // too. The level is used without a check: the callers get here from its actors or hits, so it
    // exists.
    FCheckResult Hit(1.0f);
    return Source->XLevel->SingleLineCheck(Hit, Source, End, Start, Flags, FVector(0, 0, 0)) || Hit.Actor == Target;
}
} // namespace

void AActor::execAllActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_GET_NAME_OPTX(TagName, NAME_None);
    P_FINISH;
    IterateActorList(Stack, XLevel, 0, Head,
                     [&](AActor* Actor) -> UBOOL { return TagName == NAME_None || Actor->Tag == TagName; });
}

void AActor::execDynamicActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_GET_NAME_OPTX(TagName, NAME_None);
    P_FINISH;
    // Starts at the first dynamic actor, so the static part of the list is not walked.
    IterateActorList(Stack, XLevel, XLevel ? XLevel->iFirstDynamicActor : 0, Head,
                     [&](AActor* Actor) -> UBOOL { return TagName == NAME_None || Actor->Tag == TagName; });
}

void AActor::execChildActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_FINISH;
    // Indirect ownership counts: an actor whose owner is owned by this one is visited as well.
    IterateActorList(Stack, XLevel, 0, Head, [&](AActor* Actor) -> UBOOL {
        // Owner chains may loop: the walk stops at a repeat.
        return WalkActorChain(
            Actor, [](const AActor* A) { return A->Owner; }, [&](const AActor* A) { return A == this; });
    });
}

void AActor::execBasedActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_FINISH;
    // Just actors resting directly on this one count, not those further up the stack.
    IterateActorList(Stack, XLevel, 0, Head, [&](AActor* Actor) -> UBOOL { return Actor->Base == this; });
}

void AActor::execTouchingActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_FINISH;
    // Kept between steps. The length of Touching is read again at each step, so touches that begin
    // in the loop body are visited too.
    INT Index = 0;
    RunIteratorLoop(Stack, [&]() -> UBOOL {
        *Head.Variable = nullptr;
        for (; Index < Touching.Num(); Index++)
            if (Head.Accepts(Touching(Index)))
            {
                *Head.Variable = Touching(Index++);
                return 1;
            }
        return 0;
    });
}

void AZoneInfo::execZoneActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_FINISH;
    IterateActorList(Stack, XLevel, 0, Head, [&](AActor* Actor) -> UBOOL {
        // An actor in no particular zone is in every zone.
        return Actor->Region.Zone == this || Actor->Region.Zone == (AZoneInfo*)Level;
    });
}

void AActor::execRadiusActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_GET_FLOAT(Radius);
    const FVector Center = ReadLocationOpt(Stack, this);
    P_FINISH;
    IterateActorList(Stack, XLevel, 0, Head, [&](AActor* Actor) -> UBOOL {
        // The actor's own radius is added, so touching the sphere is enough: with Radius 100 and a
        // collision radius of 20, centres closer than 120 pass. Comparing squares spares the
        // square root.
        const FLOAT Reach = Radius + Actor->CollisionRadius;
        return (Actor->Location - Center).SizeSquared() < Reach * Reach;
    });
}

// Visits the actors that are not hidden and can be seen from the centre, as far as world geometry
// is concerned. Radius may be left out, and 0 means no limit.
void AActor::execVisibleActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    FLOAT Radius = 0.0f;
    Stack.Step(Stack.Object, &Radius);
    const FVector Center = ReadLocationOpt(Stack, this);
    P_FINISH;
    IterateActorList(Stack, XLevel, 0, Head, [&](AActor* Actor) -> UBOOL {
        if (Actor->bHidden)
            return 0;
        // The radius first: a distant actor costs no trace.
        if (Radius != 0.0f && (Actor->Location - Center).SizeSquared() >= Radius * Radius)
            return 0;
        // The target is passed along because the trace may end on the actor itself, which does not
        // hide it.
        return ClearTo(this, Actor->Location, Center, Actor, TRACE_StopAtFirstHit | TRACE_World);
    });
}

void AActor::execCollidingActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_GET_FLOAT(Radius);
    const FVector Center = ReadLocationOpt(Stack, this);
    P_FINISH;
    FScopedMemMark Mark(GMem);
    // The query goes to the collision hash, so just actors registered there are found, without a
    // walk over the whole actor list.
    FCheckResult* Hits = XLevel && XLevel->Hash ? XLevel->Hash->ActorRadiusCheck(GMem, Center, Radius, 0) : nullptr;
    IterateHits(Stack, Hits, Head, [](AActor*) -> UBOOL { return 1; });
}

void AActor::execVisibleCollidingActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_GET_FLOAT(Radius);
    const FVector Center = ReadLocationOpt(Stack, this);
    P_GET_UBOOL_OPTX(bIgnoreHidden, 0);
    P_FINISH;
    FScopedMemMark Mark(GMem);
    FCheckResult* Hits = XLevel && XLevel->Hash ? XLevel->Hash->ActorRadiusCheck(GMem, Center, Radius, 0) : nullptr;
    IterateHits(Stack, Hits, Head, [&](AActor* Actor) -> UBOOL {
        // Hidden actors are visited unless the script asks to leave them out, while
        // execVisibleActors skips them at all times.
        if (bIgnoreHidden && Actor->bHidden)
            return 0;
        // An actor may name a point of its own to be seen by, for use where its Location would be
        // a poor target.
        const FVector Aim = Actor->bUseVisibilityPoint ? Actor->VisibilityPoint : Actor->Location;
        return ClearTo(this, Aim, Center, Actor, TRACE_DamageCheck | TRACE_World);
    });
}

void AActor::execTraceActors(FFrame& Stack, void*)
{
    FIteratorHead Head(Stack);
    P_GET_VECTOR_REF(HitLocation);
    NoteReference();
    P_GET_VECTOR_REF(HitNormal);
    NoteReference();
    P_GET_VECTOR(End);
    const FVector Start = ReadLocationOpt(Stack, this);
    FVector Extent(0, 0, 0);
    Stack.Step(Stack.Object, &Extent);
    P_FINISH;
    FScopedMemMark Mark(GMem);
    // The query gathers the hits along the line before the first step, so moves made by the loop
    // body do not change which actors are visited.
    FCheckResult* Hits = XLevel ? XLevel->MultiLineCheck(GMem, End, Start, Extent, Level, 0x9F, this) : nullptr;
    // The loop variable keeps the last hit between steps.
    const UBOOL bRanOut = RunIteratorLoop(Stack, [&]() -> UBOOL {
        for (; Hits; Hits = Hits->Next)
            if (Head.Accepts(Hits->Actor))
            {
                *Head.Variable = Hits->Actor;
                // Location and normal are written along with the actor, so the three variables
                // describe the same hit while the body runs.
                WriteVector(HitLocationAddr, Hits->Location);
                WriteVector(HitNormalAddr, Hits->Normal);
                Hits = Hits->Next;
                return 1;
            }
        return 0;
    });
    // A loop left early keeps the actor it stopped at; the variable is cleared just when the hits
    // have run out.
    if (bRanOut)
        *Head.Variable = nullptr;
}

/*-----------------------------------------------------------------------------
	Timers, destruction, display settings, animation groups and debug
	drawing.
-----------------------------------------------------------------------------*/

TArray<DrawTextBuffer*> aDrawTextBuffer;
// Both lists hold bare pointers to entries that the drawing natives below create with new, so
// emptying a list does not free them.
TArray<DrawLineBuffer*> aDrawLineBuffer;

void AActor::execSetTimer(FFrame& Stack, void*)
{
    P_GET_FLOAT(NewTimerRate);
    P_GET_UBOOL(bLoop);
    P_FINISH;
    // The count starts again from zero, so setting a timer that is already running restarts it.
    TimerCounter = 0.0f;
    TimerRate = NewTimerRate;
    bTimerLoop = bLoop != 0;
}

void AActor::execDestroy(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = XLevel && XLevel->DestroyActor(this, 0);
}

void AActor::execSetDrawScale(FFrame& Stack, void*)
{
    P_GET_FLOAT(NewScale);
    P_FINISH;
    SetDrawScale(NewScale);
}

void AActor::execSetDrawScale3D(FFrame& Stack, void*)
{
    P_GET_VECTOR(NewScale3D);
    P_FINISH;
    SetDrawScale3D(NewScale3D);
}

void AActor::execSetDrawType(FFrame& Stack, void*)
{
    P_GET_BYTE(NewDrawType);
    P_FINISH;
    SetDrawType((EDrawType)NewDrawType);
}

void AActor::execSetStaticMesh(FFrame& Stack, void*)
{
    P_GET_OBJECT(UStaticMesh, NewStaticMesh);
    P_FINISH;
    SetStaticMesh(NewStaticMesh);
}

// Turns the primitive's sphere from its own space into the world. Without a primitive the answer
// is a sphere of radius 0 at Location.
FSphere AActor::GetRenderBoundingSphere()
{
    UPrimitive* Primitive = GetPrimitive();
    if (!Primitive)
        return FSphere(Location, 0.0f);
    FMatrix ToWorld;
    // An actor drawn as a mesh takes its matrix from the mesh instance; the others use the actor's
    // own.
    if (DrawType == DT_Mesh && Mesh)
        ToWorld = Mesh->MeshGetInstance(this)->MeshToWorld();
    else
        ToWorld = LocalToWorld();
    const FSphere Local = Primitive->GetRenderBoundingSphere(this);
    // The length of each matrix row is the scale along one axis, and the largest is used so that
    // the sphere still covers the shape under uneven scaling. Scales of 1, 2 and 3 give a largest
    // square of 9, so a radius of 10 becomes 30.
    FLOAT LargestScaleSquared = 0.0f;
    for (INT Row = 0; Row < 3; Row++)
    {
        const FLOAT Squared = ToWorld.M[Row][0] * ToWorld.M[Row][0] + ToWorld.M[Row][1] * ToWorld.M[Row][1] +
                              ToWorld.M[Row][2] * ToWorld.M[Row][2];
        LargestScaleSquared = Squared > LargestScaleSquared ? Squared : LargestScaleSquared;
    }
    return FSphere(ToWorld.TransformFVector(FVector(Local.X, Local.Y, Local.Z)), Local.W * appSqrt(LargestScaleSquared));
}

void AActor::execGetRenderBoundingSphere(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FSphere*)Result = GetRenderBoundingSphere();
}

void AActor::execAnimIsInGroup(FFrame& Stack, void* Result)
{
    P_GET_INT(Channel);
    P_GET_NAME(GroupName);
    P_FINISH;
    // The answer stays 0 without a mesh, without a sequence active on the channel, or when the
    // sequence is not found.
    UBOOL bInGroup = 0;
    if (Mesh)
    {
        UMeshInstance* Instance = Mesh->MeshGetInstance(this);
        const FName Sequence = Instance->GetActiveAnimSequence(Channel);
        if (Sequence != NAME_None)
            if (void* Animation = Instance->GetAnimNamed(Sequence))
                bInGroup = Instance->AnimIsInGroup(Animation, GroupName);
    }
    *(UBOOL*)Result = bInGroup;
}

void AActor::execGetAnimGroup(FFrame& Stack, void* Result)
{
    P_GET_NAME(Sequence);
    P_FINISH;
    // Stays NAME_None in both failure cases, each of which leaves a line in the log.
    FName Group = NAME_None;
    if (!Mesh)
        Stack.Logf("GetAnimGroup: No mesh for this actor.");
    else
    {
        UMeshInstance* Instance = Mesh->MeshGetInstance(this);
        if (void* Animation = Instance->GetAnimNamed(Sequence))
            Group = Instance->AnimGetGroup(Animation);
        else
            Stack.Logf("GetAnimGroup: Sequence '%s' not found in Mesh '%s'", *Sequence, Mesh->GetName());
    }
    *(FName*)Result = Group;
}

void AActor::execClearChannel(FFrame& Stack, void*)
{
    P_GET_INT(Channel);
    P_FINISH;
    if (Mesh)
        Mesh->MeshGetInstance(this)->ClearChannel(Channel);
}

void AActor::execAddTag(FFrame& Stack, void*)
{
    P_GET_NAME(Alias);
    P_GET_NAME(BoneName);
    P_GET_FLOAT(OffsetX);
    P_GET_FLOAT(OffsetY);
    P_GET_FLOAT(OffsetZ);
    P_GET_FLOAT(RotA);
    P_GET_FLOAT(RotB);
    P_GET_FLOAT(RotC);
    // Turns the script's angles into rotator units. With the default of 256 a full circle is 256
    // steps: an angle of 64 gives 16384, a quarter of 65536.
    FLOAT Units = 256.0f;
    Stack.Step(Stack.Object, &Units);
    P_FINISH;
    // An alias belongs to a bone, so another kind of mesh, or none, ends the call here.
    USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh);
    if (!Skeletal)
        return;
    const FRotator Turn(appTrunc(RotA * Units), appTrunc(RotB * Units), appTrunc(RotC * Units));
    FCoords Frame = GMath.IdentityCoords;
    Frame.Origin += FVector(OffsetX, OffsetY, OffsetZ);
    Skeletal->SetAttachAlias(Alias, BoneName, Frame / Turn);
}

void AActor::execIsAvailableInGameType(FFrame& Stack, void* Result)
{
    P_GET_BYTE(GameType);
    P_FINISH;
    *(UBOOL*)Result = IsAvailableInGameType(GameType);
}

void AActor::execConvertGameTypeIntToEnum(FFrame& Stack, void* Result)
{
    P_GET_INT(Value);
    P_FINISH;
    *(BYTE*)Result = (BYTE)(Value & 0xFF);
}

void AActor::execDrawText3D(FFrame& Stack, void*)
{
    P_GET_VECTOR(Position);
    P_GET_STR(Text);
    P_FINISH;
    // The text is just queued; position and string are stored in the entry, so the script may
    // change its own afterwards.
    aDrawTextBuffer.AddItem(new DrawTextBuffer{Position, Text});
}

void AActor::execDrawDashedLine(FFrame& Stack, void*)
{
    P_GET_VECTOR(Start);
    P_GET_VECTOR(End);
    FColor Color(0, 0, 0, 0);
    Stack.Step(Stack.Object, &Color);
    P_GET_FLOAT(DashLength);
    P_FINISH;
    aDrawLineBuffer.AddItem(new DrawLineBuffer{Start, End, Color, DashLength});
}

/*-----------------------------------------------------------------------------
	Projections laid on actors.
-----------------------------------------------------------------------------*/

AActor* AActor::GetProjectorBase()
{
    // Climbs the chain of bases until it meets an actor that collides, takes no projectors or has
    // no base. An attachment without collision thus passes the projection on to the actor carrying
    // it.
    if (bCollideActors || !bAcceptsProjectors || !Base)
        return this;
    return Base->GetProjectorBase();
}

// Adds a projector's record to this actor. A projection that is clipped to its volume goes to the
// static mesh instance; otherwise the shared record is entered in Projectors, at most once, with a
// reference taken for the entry.
void AActor::AttachProjector(AProjector* Projector)
{
    if (DrawType == DT_StaticMesh && StaticMesh && (Projector->ProjectorFlags & AProjector::bTrimMeshesToVolume))
    {
        // The instance is created when first needed and then kept for later projections.
        if (!StaticMeshInstance)
            StaticMeshInstance =
                (UStaticMeshInstance*)StaticConstructObject(UStaticMeshInstance::StaticClass(), GetOuter());
        StaticMeshInstance->AttachProjectorClipped(this, Projector);
        return;
    }
    // Expired projections go; the rest are marked used now.
    const FLOAT Now = (FLOAT)appSeconds();
    for (INT i = 0; i < Projectors.Num(); i++)
    {
        FProjectorRenderInfo* Info = Projectors(i).RenderInfo;
        // An Expires of 0 means that the projection has no time limit.
        if (Info && Info->Expires != 0.0f && Info->Expires <= Now)
        {
            ReleaseProjectorRenderInfo(Info);
            // The entries behind the removed one move up, so the index steps back to look at the
            // one now in its place.
            Projectors.Remove(i--);
        }
        else if (Info)
            Info->LastRenderTime = Now;
    }
    // One transparent material is enough to refuse the projection. This stands behind the loop
    // above, so expired entries are cleared even then.
    if (DrawType == DT_StaticMesh && StaticMesh)
        for (INT i = 0; i < StaticMesh->Materials.Num(); i++)
            if (StaticMesh->Materials(i).Material && StaticMesh->Materials(i).Material->IsTransparent())
                return;
    FProjectorRenderInfo* Info = Projector->ProjectionRecord;
    if (!Info)
        return;
    // A record that is already listed is not entered again, so the reference count matches the
    // number of entries.
    for (INT i = 0; i < Projectors.Num(); i++)
        if (Projectors(i).RenderInfo == Info)
            return;
    // Taken for the new entry; ReleaseProjectorRenderInfo is called when an expired entry is
    // removed above.
    Info->ReferenceCount++;
    FProjectorRelativeRenderInfo* Entry = new (Projectors) FProjectorRelativeRenderInfo;
    Entry->RenderInfo = Info;
    if (bProjectorsFollow && (Projector->ProjectorFlags & AProjector::bRelativeToMovers))
    {
        // The projector's place in this actor's frame.
        Entry->RelativeLocation = (Projector->Location - Location).TransformVectorBy(GMath.IdentityCoords / Rotation);
        // Multiplying by the transpose takes the actor's rotation out: a projector yaw of 24576 on
        // an actor at 8192 leaves 16384. Here the rows are read as axes, because they are the
        // projector's axes seen from the actor.
        const FMatrix Relative =
            FRotationMatrix(Projector->Rotation) * FRotationMatrix(Rotation).Transpose();
        Entry->RelativeRotation = FCoords(FVector(0, 0, 0), FVector(Relative.M[0][0], Relative.M[0][1], Relative.M[0][2]),
                                          FVector(Relative.M[1][0], Relative.M[1][1], Relative.M[1][2]),
                                          FVector(Relative.M[2][0], Relative.M[2][1], Relative.M[2][2]))
                                      .OrthoRotation();
    }
}

void AActor::AttachLightProjector(AKvLightProjector* LightProjector)
{
    // Added just once, however often the projector is attached.
    LightProjector->LitActors.AddUniqueItem(this);
}

void AActor::DetachLightProjector(AKvLightProjector* LightProjector)
{
    LightProjector->LitActors.RemoveItem(this);
}

/*-----------------------------------------------------------------------------
	Warp zones.
-----------------------------------------------------------------------------*/

namespace
{
// The origin is taken off before the axes are applied: with plain axes and an origin of (10, 0,
// 0), the point (15, 0, 0) becomes (5, 0, 0).
FVector PointThrough(const FVector& Point, const FCoords& Frame) { return (Point - Frame.Origin).TransformVectorBy(Frame); }

// The frame with its axes transposed and its origin carried along: the
// inverse of an orthonormal frame.
FCoords TransposedFrame(const FCoords& W)
{
    FCoords T;
    // The origin of the inverse is the old one turned into the frame and negated. With plain axes
    // and an origin of (10, 0, 0) it is (-10, 0, 0), which takes (5, 0, 0) back to (15, 0, 0).
    T.Origin = FVector(-(W.Origin | W.XAxis), -(W.Origin | W.YAxis), -(W.Origin | W.ZAxis));
    T.XAxis = FVector(W.XAxis.X, W.YAxis.X, W.ZAxis.X);
    T.YAxis = FVector(W.XAxis.Y, W.YAxis.Y, W.ZAxis.Y);
    T.ZAxis = FVector(W.XAxis.Z, W.YAxis.Z, W.ZAxis.Z);
    return T;
}

// A location through a frame (as a point), a velocity (as a direction) and
// a rotation (its unit frame turned, then read back), each in place.
void WarpThrough(const FCoords& Frame, FVector& Location, FVector& Velocity, FRotator& Rotation)
{
    Location = PointThrough(Location, Frame);
    // A velocity has no place, so the frame's origin must not be subtracted from it.
    Velocity = Velocity.TransformVectorBy(Frame);
    FCoords Turned = GMath.IdentityCoords / Rotation;
    Turned.Origin = PointThrough(Turned.Origin, Frame);
    Turned.XAxis = Turned.XAxis.TransformVectorBy(Frame);
    Turned.YAxis = Turned.YAxis.TransformVectorBy(Frame);
    Turned.ZAxis = Turned.ZAxis.TransformVectorBy(Frame);
    Rotation = Turned.OrthoRotation();
}

// The shared body of UnWarp and Warp: reads the three references, carries them through Frame and
// writes them back to the script's variables.
void WarpNative(FFrame& Stack, const FCoords& Frame)
{
    P_GET_VECTOR_REF(WarpLocation);
    NoteReference();
    P_GET_VECTOR_REF(WarpVelocity);
    NoteReference();
    P_GET_ROTATOR_REF(WarpRotation);
    NoteReference();
    P_FINISH;
    WarpThrough(Frame, WarpLocation, WarpVelocity, WarpRotation);
    WriteVector(WarpLocationAddr, WarpLocation);
    WriteVector(WarpVelocityAddr, WarpVelocity);
    INT* Angles = (INT*)WarpRotationAddr;
    Angles[0] = WarpRotation.Pitch;
    Angles[1] = WarpRotation.Yaw;
    Angles[2] = WarpRotation.Roll;
}
} // namespace

void AWarpZoneInfo::execUnWarp(FFrame& Stack, void*)
{
    // UnWarp goes from the world into the zone's frame. Warp uses the inverse frame, so for an
    // orthonormal WarpCoords one undoes the other.
    WarpNative(Stack, WarpCoords);
}

void AWarpZoneInfo::execWarp(FFrame& Stack, void*)
{
    WarpNative(Stack, TransposedFrame(WarpCoords));
}
