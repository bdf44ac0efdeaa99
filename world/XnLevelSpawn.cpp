// Spawning actors: any actor, a viewport's camera and a player's actors.
#include "core/XnParse.h"
#include "engine/XnGameHooks.h"
#include "engine/XnViewport.h"
#include "physics/XnPawn.h"
#include "script/XnNative.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevelPrivate.h"

namespace
{
// Object flag of every spawned actor; flags that mark a viewport's camera.
enum : DWORD
{
    SPAWNED_FLAGS = 0x00000001,
    VIEW_ACTOR_FLAGS = 0x00300000,
};
} // namespace

/*-----------------------------------------------------------------------------
	Spawning.
-----------------------------------------------------------------------------*/

AActor* ULevel::SpawnActor(UClass* Class, FName InName, FVector Location, FRotator Rotation, AActor* Template,
                           UBOOL bNoCollisionFail, UBOOL bRemoteOwned, AActor* Owner, APawn* Instigator)
{
    // Builds the actor, enters it in the level's lists and runs its start events in a fixed order.
    // Null is the answer to each refusal, including an actor that its own events destroyed, so
    // callers must test the result.
    if (!Class || (Class->ClassFlags & CLASS_Abstract) || !Class->IsChildOf(AActor::StaticClass()))
        return nullptr;
    // These two flags are read from the class defaults, so a Template can't make such a class
    // spawnable.
    AActor* Defaults = (AActor*)Class->GetDefaultObject();
    if (!Defaults || Defaults->bStatic || Defaults->bNoDelete)
        return nullptr;
    if (!Template)
        Template = Defaults;
    ALevelInfo* Info = GetLevelInfo();
    const BYTE NetMode = Info ? Info->NetMode : 0;

    // In net mode 3 bCollideWhenPlacing is ignored, and only bCollideWorld asks for a free spot.
    if (Template->bCollideWorld || (Template->bCollideWhenPlacing && NetMode != 3))
    {
        const FVector Extent(Template->CollisionRadius, Template->CollisionRadius, Template->CollisionHeight);
        // FindSpot works on Location itself, so the actor may start beside the place asked for.
        // With bNoCollisionFail a failed search is ignored, and Location stays as the search left
        // it.
        if (!FindSpot(Extent, Location, 0, nullptr) && !bNoCollisionFail)
            return nullptr;
    }

    const INT Index = Actors.Add();
    AActor* Actor = (AActor*)StaticConstructObject(Class, GetOuter(), InName, 0, Template, GError);
    Actors(Index) = Actor;
    if (iFirstDynamicActor)
        AddActor(Actor, Index);

    Actor->SetFlags(SPAWNED_FLAGS);
    Actor->Tag = Class->GetFName();
    Actor->Region = FPointRegion(Info);
    Actor->Level = Info;
    // A tick group outside 0 to 2 counts as group 2. bTicked starts as the opposite of that
    // group's Parity.
    const INT Group = CurrentTickGroup >= 0 && CurrentTickGroup < 3 ? CurrentTickGroup : 2;
    Actor->bTicked = !TickGroups[Group].Parity;
    Actor->XLevel = this;

    if (Info)
    {
        if (APlayerReplicationInfo* PRI = Cast<APlayerReplicationInfo>(Actor))
            Info->PlayerReplicationInfos.AddUniqueItem(PRI);
        if (AKvAbstractSoundReplicationInfo* SRI = Cast<AKvAbstractSoundReplicationInfo>(Actor))
            Info->SoundReplicationInfos.AddUniqueItem(SRI);
    }
    // Done before the swap below, so a local-only actor that is also remote-owned ends up with
    // ROLE_None as its Role.
    if (Actor->bLocalOnly)
        Actor->RemoteRole = ROLE_None;
    // For a remote-owned actor this side takes the role meant for the other side, and the other
    // way round.
    if (bRemoteOwned)
    {
        const BYTE Swap = Actor->Role;
        Actor->Role = Actor->RemoteRole;
        Actor->RemoteRole = Swap;
    }
    Actor->Brush = nullptr;
    Actor->Location = Location;
    Actor->Rotation = Rotation;
    // Entered only after Location and Rotation are set, so that the hash files the actor at its
    // spawn place and not at the Template's.
    if (Actor->bCollideActors && Hash)
        Hash->AddActor(Actor);
    Actor->Region = FPointRegion(Info);
    Actor->PhysicsVolume = Info ? Info->PhysicsVolume : nullptr;
    Actor->SetOwner(Owner);
    Actor->Instigator = Instigator;
    Actor->InitExecution();

    SendEvent(Actor, Events().PreBeginPlay);
    SendEvent(Actor, Events().BeginPlay);
    // Script may destroy the actor in either of the two events, so nothing further is done with it
    // then.
    if (Actor->bDeleteMe)
        return nullptr;

    Actor->SetZone(Index == 0, 1);
    Actor->Spawned();
    Actor->UpdateRenderData();

    if (!bNoCollisionFail)
    {
        // The actor leaves the hash while its place is tested and returns only if it may stay. A
        // refused actor is already out of the hash when it is destroyed.
        if (Actor->bCollideActors && Hash)
            Hash->RemoveActor(Actor);
        if (CheckEncroachment(Actor, Actor->Location, Actor->Rotation, 1))
        {
            DestroyActor(Actor, 0);
            return nullptr;
        }
        if (Actor->bCollideActors && Hash)
            Hash->AddActor(Actor);
    }

    SendEvent(Actor, Events().PostBeginPlay);
    Actor->PostBeginPlay();
    SendEvent(Actor, Events().SaveAndResetData);
    if (NetMode != 3)
        SendEvent(Actor, Events().PostNetBeginPlay);
    // Sent after the begin-play events, so the first state starts with what they have set up.
    SendEvent(Actor, Events().SetInitialState);

    // Only an actor that stands still or merely rotates looks for a base here, and only if the
    // events above haven't given it one.
    if (!Actor->Base && Actor->bCollideWorld && Actor->bShouldBaseAtStartup &&
        (Actor->Physics == PHYS_None || Actor->Physics == PHYS_Rotating))
        Actor->FindBase();

    // Actors spawned during a tick are also linked into NewlySpawned, latest first. The links are
    // taken from GEngineMem, so they last no longer than that memory.
    if (InTick)
    {
        GMalloc->MemDebugPush(23);
        FActorLink* Link = New<FActorLink>(GEngineMem);
        Link->Actor = Actor;
        Link->Next = NewlySpawned;
        NewlySpawned = Link;
        GMalloc->MemDebugPop();
    }
    return Actor;
}

ABrush* ULevel::SpawnBrush()
{
    return (ABrush*)SpawnActor(ABrush::StaticClass());
}

// Gives the viewport a camera: its present actor, else a camera without a player whose Tag is the
// viewport's name, else a new one. A new camera gets that Tag, so a later search can find it
// again.
void ULevel::SpawnViewActor(UViewport* Viewport)
{
    const FName ViewportName = Viewport->GetFName();
    for (INT i = 0; i < Actors.Num() && !Viewport->Actor; i++)
    {
        ACamera* Camera = Cast<ACamera>(Actors(i));
        if (Camera && !Camera->Player && Camera->Tag == ViewportName)
            Viewport->Actor = Camera;
    }
    if (!Viewport->Actor)
    {
        // The final 1 is bNoCollisionFail: geometry at this fixed place can't refuse the camera.
        ACamera* Camera =
            Cast<ACamera>(SpawnActor(ACamera::StaticClass(), NAME_None, FVector(-500, -300, 300), FRotator(0, 0, 0),
                                     nullptr, 1));
        if (!Camera)
            appErrorf("%s: cannot spawn a camera for %s", GetFullName(), Viewport->GetName());
        Viewport->Actor = Camera;
        Camera->ViewTarget = Camera;
        Camera->Tag = ViewportName;
    }
    APlayerController* Actor = Viewport->Actor;
    // A camera that is used again keeps its input object; a new object has the camera as its
    // outer.
    if (!Actor->PlayerInput)
        Actor->PlayerInput = (UPlayerInput*)StaticConstructObject(UPlayerInput::StaticClass(), Actor);
    Actor->SetFlags(VIEW_ACTOR_FLAGS);
    // Takes back the flag that SpawnActor put on the actor.
    Actor->ClearFlags(SPAWNED_FLAGS);
    // Marks the camera as taken: the search above skips cameras that have a player.
    Actor->Player = Viewport;
    Actor->ShowFlags = 0x23C6844D;
    Actor->RenderMode = 5;
    Actor->SetZone(0, 1);
}

/*-----------------------------------------------------------------------------
	The player's actors.
-----------------------------------------------------------------------------*/

namespace
{
enum : INT
{
    // Load flags of a travelled actor's class.
    TRAVEL_CLASS_LOAD_FLAGS = 0x22,
    // The longest class name, actor name and property line a travel block
    // may hold; longer ones are never cut to another name.
    TRAVEL_TEXT_MAX = 255,
};

// One accepted block of the travel text.
struct FAcceptInfo
{
    AActor* Actor;
    // The name from the travel text, not that of the new actor. References between travelled
    // actors are resolved through it.
    FString Name;
    TArray<FString> Lines;
};

// The next line of Text (without its CR LF or LF) into Line; Text moves past
// it. Answers whether there was one.
UBOOL ReadTravelLine(const char*& Text, FString& Line)
{
    // At the end of the text Line keeps its old value. An empty line still answers 1, so callers
    // must not take an empty Line for the end.
    if (!*Text)
        return 0;
    const char* End = Text;
    while (*End && *End != '\r' && *End != '\n')
        End++;
    Line = FString((INT)(End - Text), Text);
    // CR LF is passed over as one line end, and a CR alone ends a line too.
    if (*End == '\r')
        End++;
    if (*End == '\n')
        End++;
    Text = End;
    return 1;
}

UBOOL IsNameChar(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

// Sets one travelled property line on Record's actor.
void ImportTravelLine(const FString& Text, const FAcceptInfo& Record, const TArray<FAcceptInfo>& Accepted)
{
    // Reads "Name=Value" or "Name[Index]=Value" after leading blanks. Without brackets the index
    // is 0.
    const char* Str = *Text;
    while (*Str == ' ' || *Str == '\t')
        Str++;
    const char* NameStart = Str;
    while (IsNameChar(*Str))
        Str++;
    const FString Name((INT)(Str - NameStart), NameStart);
    INT Index = 0;
    if (*Str == '[')
    {
        // A decimal index, closed by "]"; no digits, other text or an
        // overflow ignore the line.
        Str++;
        if (*Str < '0' || *Str > '9')
            return;
        QWORD Value = 0;
        while (*Str >= '0' && *Str <= '9')
        {
            Value = Value * 10 + (QWORD)(*Str++ - '0');
            // Tested after each digit, so Value is at most 0x7FFFFFFF before the next
            // multiplication and the sum can't overflow 64 bits.
            if (Value > 0x7FFFFFFF)
                return;
        }
        if (*Str++ != ']')
            return;
        Index = (INT)Value;
    }
    // No blank may stand before "=": "Ammo =5" is ignored. Afterwards Str is at the first
    // character of the value.
    if (*Str++ != '=' || !Name.Len())
        return;
    // Only properties marked PF_Travel are set, with names compared without regard to case. The
    // index must lie within the property's array, so no line writes past it.
    for (TFieldIterator<UProperty> It(Record.Actor->GetClass()); It; ++It)
    {
        UProperty* Property = *It;
        if (!(Property->PropertyFlags & PF_Travel) || appStricmp(Property->GetName(), *Name) != 0 ||
            Index >= Property->ArrayDim)
            continue;
        // An element of 4 bytes at index 2 of a property at offset 100 is written at byte 108 of
        // the actor.
        BYTE* Data = (BYTE*)Record.Actor + Property->Offset + Index * Property->ElementSize;
        UObjectProperty* Reference = Cast<UObjectProperty>(Property);
        // An actor reference holds the name of another travelled actor and is set to the actor now
        // standing for it. If no record has that name, the property keeps its value.
        if (Reference && Reference->PropertyClass && Reference->PropertyClass->IsChildOf(AActor::StaticClass()))
        {
            for (const FAcceptInfo& Other : Accepted)
                if (appStricmp(*Other.Name, Str) == 0)
                {
                    *(AActor**)Data = Other.Actor;
                    break;
                }
        }
        else
            Property->ImportText(Str, Data, 0);
    }
}

// Restores the actors and properties that travelled with the player.
void ImportTravel(ULevel* Level, APlayerController* Controller, const char* Text)
{
    // Works in two passes: first all actors are made and their lines kept, then the lines are
    // applied. A line may name an actor from a later block, which doesn't exist until the first
    // pass is over. Controller must have a pawn.
    TArray<FAcceptInfo> Accepted;
    FString ClassName, ActorName, Line;
    while (Parse(Text, "CLASS=", ClassName) && Parse(Text, "NAME=", ActorName))
    {
        // A block with an overlong name gets no actor, but its lines are still read so that the
        // next block is found.
        const UBOOL bFits = ClassName.Len() <= TRAVEL_TEXT_MAX && ActorName.Len() <= TRAVEL_TEXT_MAX;
        AActor* Actor = nullptr;
        if (bFits)
            if (UClass* Class = UObject::StaticLoadClass(AActor::StaticClass(), nullptr, *ClassName, nullptr,
                                                         TRAVEL_CLASS_LOAD_FLAGS, nullptr))
            {
                // A pawn class spawns nothing: its block applies to the pawn the player already
                // has. Other actors appear at that pawn and are owned by it, even where they don't
                // fit.
                APawn* Pawn = Controller->Pawn;
                if (Class->IsChildOf(APawn::StaticClass()))
                    Actor = Pawn;
                else
                    Actor = Level->SpawnActor(Class, NAME_None, Pawn->Location, Pawn->Rotation, nullptr, 1, 0, Pawn);
            }
        FAcceptInfo* Record = nullptr;
        if (Actor)
        {
            // Points into Accepted, whose storage may move when it grows, so Record is used only
            // within this pass.
            Record = new (Accepted) FAcceptInfo;
            Record->Actor = Actor;
            Record->Name = ActorName;
        }
        // The header and "{" lines, then the block's lines up to "}". Every
        // pass moves on by at least one line.
        ReadTravelLine(Text, Line);
        ReadTravelLine(Text, Line);
        // Only a line that is exactly "}" closes the block. Lines without a record, and overlong
        // ones, are read and dropped.
        while (ReadTravelLine(Text, Line) && Line != FString("}"))
            if (Record && Line.Len() <= TRAVEL_TEXT_MAX)
                Record->Lines.AddItem(Line);
    }
    for (const FAcceptInfo& Record : Accepted)
        for (const FString& Text : Record.Lines)
            ImportTravelLine(Text, Record, Accepted);
}
} // namespace

// The ban state given to a local player whose identity the hook supplies.
UBOOL GIsVoiceBanned = 0;

// Logs a player in through the game's script event, then sets up the returned controller in order:
// identity, player and roles, travelled actors, PostLogin. Null means no login, with the reason in
// Error as far as the script gave one.
APlayerController* ULevel::SpawnPlayActor(UPlayer* Player, ENetRole RemoteRole, const FURL& URL, FString& Error)
{
    Error = "";
    ALevelInfo* Info = GetLevelInfo();
    AGameInfo* Game = Info ? Info->Game : nullptr;
    if (!Game)
    {
        Error = "No game info to log the player in";
        return nullptr;
    }
    FString Options;
    // Joins the options into one string again, as in "?A=1?B=2".
    for (const FString& Option : URL.Options)
        Options += FString("?") + Option;
    const INT ActorsBefore = Actors.Num();

    // ProcessEvent reads and writes this block as the event's parameters, so the fields must keep
    // the order and types of the script function, with the return value last.
    struct
    {
        FString Portal;
        FString Options;
        FString Error;
        APlayerController* ReturnValue;
    } Login{URL.Portal, Options, FString(), nullptr};
    Game->ProcessEvent(Game->FindFunctionChecked(FName("Login")), &Login);
    // Copied before the controller is tested, so that a refused login still hands its message to
    // the caller.
    Error = Login.Error;
    APlayerController* Controller = Login.ReturnValue;
    if (!Controller)
        return nullptr;

    if (RemoteRole == ROLE_AutonomousProxy)
    {
        Controller->GamerTag = URL.GetOption("XGAMERTAG=", "");
        Controller->PlayerXUID = URL.GetOption("XUID=", "");
        Controller->PlayerXNADDR = URL.GetOption("XNADDR=", "");
        // A missing option counts as "false", meaning not banned; any other text bans.
        Controller->bIsVoiceBanned = appStrcmp(URL.GetOption("ISVOICEBANNED=", "false"), "false") != 0;
    }
    else if (RemoteRole == ROLE_SimulatedProxy && GGameHooks.LocalPlayerIdentity &&
             GGameHooks.LocalPlayerIdentity(Controller->GamerTag, Controller->PlayerXNADDR, Controller->PlayerXUID))
        Controller->bIsVoiceBanned = GIsVoiceBanned != 0;
    else
    {
        Controller->GamerTag = "";
        Controller->PlayerXUID = "";
        Controller->PlayerXNADDR = "";
        Controller->bIsVoiceBanned = 0;
    }
    // Taken before the travel import, which spawns actors of its own and would change the count.
    const UBOOL bLoginSpawned = Actors.Num() != ActorsBefore;

    Controller->SetPlayer(Player);
    Controller->Role = ROLE_Authority;
    Controller->RemoteRole = RemoteRole;
    Controller->ShowFlags = 0x234CC80C;
    Controller->RenderMode = 5;

    // A login that left the actor count unchanged gets no import, and ImportTravel needs the pawn.
    if (Controller->Pawn && bLoginSpawned)
    {
        const FString* Travel = TravelInfo.Find(URL.GetOption("NAME=", *FURL::DefaultName));
        // In net mode 0 the first entry of the map serves when none is stored under the player's
        // name.
        if (!Travel && Info->NetMode == 0)
            for (TMap<FString, FString>::TIterator It(TravelInfo); It && !Travel; ++It)
                Travel = &It.Value();
        if (Travel)
        {
            // The map may change while actors spawn: import from a copy.
            const FString Text = *Travel;
            ImportTravel(this, Controller, *Text);
        }
    }

    UViewport* Viewport = Cast<UViewport>(Player);
    // A player that is not a viewport gets index 0.
    Controller->LocalPlayerIndex = Viewport ? Viewport->LocalPlayerIndex : 0;
    // Sent last, so the game's script sees the controller with its player, roles and travelled
    // actors in place.
    SendEvent(Game, FName("PostLogin"), Controller);
    return Controller;
}
