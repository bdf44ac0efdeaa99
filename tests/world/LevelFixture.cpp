/*
 * Builds small levels in memory for tests and records the script events that reach their actors.
 * The first fixture installs a native lookup and gives a set of actor classes a native function
 * per listed event; calls to these end in one recorder, which adds a line of text to a shared list
 * and then runs an optional hook. List and hook are global and reset by each new fixture, so two
 * fixtures alive at once would disturb each other. The collision fixture adds an engine, a default
 * primitive and a live collision hash, and takes them down before the base fixture deletes the
 * actors.
 */
#include "tests/fixtures/LevelFixture.h"

#include <cstring>

#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnMover.h"

IMPLEMENT_CLASS(UScriptedLevel)
IMPLEMENT_CLASS(UBoxZoneModel)
IMPLEMENT_CLASS(ALevelTestActor)
IMPLEMENT_CLASS(ALevelTestPawn)
IMPLEMENT_CLASS(AKvAIController)
IMPLEMENT_CLASS(ALevelTestAI)
IMPLEMENT_CLASS(ALevelTestSubAI)
IMPLEMENT_CLASS(AKvAIControllerInfo)
IMPLEMENT_CLASS(URecordingAudio)
IMPLEMENT_CLASS(ULevelTestEngine)
IMPLEMENT_CLASS(ULevelTestViewport)
IMPLEMENT_CLASS(ULevelTestClient)
IMPLEMENT_CLASS(ULevelTestInput)

std::vector<std::string> GLevelEvents;
// Runs after the event is in GLevelEvents, so a hook can already find it there.
std::function<void(UObject*, const std::string&)> GLevelEventHook;

namespace
{
// Events with one object parameter, then those without.
const char* const ObjectEvents[] = {"ZoneChange", "ActorEntered", "ActorLeaving", "PhysicsVolumeChange",
                                    "ActorEnteredVolume", "ActorLeavingVolume", "PawnEnteredVolume",
                                    "PawnLeavingVolume", "LostChild", "GainedChild", "Touch", "UnTouch",
                                    "Attach", "Detach"};
const char* const PlainEvents[] = {"BaseChange", "PreBeginPlay", "BeginPlay", "PostBeginPlay", "SaveAndResetData",
                                   "PostNetBeginPlay", "SetInitialState", "EndState", "DetailChange", "Destroyed"};

// Serves each event: the name comes from the function being run, not from a separate handler per
// event.
void Recorder(UObject* Context, FFrame& Stack, void*)
{
    const std::string Event = Stack.Node->GetName();
    std::string Call = std::string(Context->GetName()) + "." + Event;
    if (((UFunction*)Stack.Node)->ParameterCount)
    {
        // Reading one pointer from the start of Locals is enough because AddEvent declares at most
        // one parameter, an object reference.
        UObject* Param = *(UObject**)Stack.Locals;
        Call += std::string("(") + (Param ? Param->GetName() : "None") + ")";
    }
    GLevelEvents.push_back(Call);
    if (GLevelEventHook)
        GLevelEventHook(Context, Event);
}
// A variable, because the lookup hands out the address of a function pointer, not the function
// itself.
Native GRecorder = &Recorder;

UBOOL IsLevelEvent(const char* Name)
{
    for (const char* Event : ObjectEvents)
        if (strcmp(Name, Event) == 0)
            return 1;
    for (const char* Event : PlainEvents)
        if (strcmp(Name, Event) == 0)
            return 1;
    return 0;
}

void* LevelEventLookup(const char* Name)
{
    // For "intALevelTestActorexecTouch" this finds "execTouch", and skipping four characters
    // leaves "Touch" to compare with the tables.
    const char* Exec = strstr(Name, "exec");
    return strncmp(Name, "int", 3) == 0 && Exec && IsLevelEvent(Exec + 4) ? &GRecorder : nullptr;
}

void AddEvent(UClass* Class, const char* Name, UBOOL bObjectParm)
{
    const FName EventName(Name);
    // A name the class already finds is left alone, so calling this again does not link the
    // function twice.
    if (Class->FindHashedField(EventName))
        return;
    UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Class, EventName);
    F->FunctionFlags |= FUNC_Native;
    if (bObjectParm)
    {
        UObjectProperty* P = (UObjectProperty*)UObject::StaticConstructObject(UObjectProperty::StaticClass(), F,
                                                                              FName("Other"));
        P->ArrayDim = 1;
        P->PropertyFlags |= PF_Parm;
        P->PropertyClass = UObject::StaticClass();
        // The parameter must hang under the function before Link and CountParameters run, since
        // the recorder decides by ParameterCount whether to read one.
        F->Children = P;
    }
    FArchive Ar;
    F->Link(Ar, 1);
    F->CountParameters();
    F->Bind();
    F->Next = Class->Children;
    Class->Children = F;
    // The mask keeps the bucket below FUNCTION_HASH_SIZE, which must be a power of two; with 256
    // buckets, index 300 would land in 44. The function becomes the head of both the field list
    // and its bucket chain.
    const INT Bucket = EventName.GetIndex() & (FUNCTION_HASH_SIZE - 1);
    F->HashNext = Class->FunctionHash[Bucket];
    Class->FunctionHash[Bucket] = F;
}
} // namespace

void AddLevelEvents(UClass* Class)
{
    // Installed first, because Bind in AddEvent resolves the native function by name.
    UPackage::GNativeLookupFuncs[26] = &LevelEventLookup;
    for (const char* Event : ObjectEvents)
        AddEvent(Class, Event, 1);
    for (const char* Event : PlainEvents)
        AddEvent(Class, Event, 0);
}

// Matches any substring and keeps the order of the log. "Touch" also finds "UnTouch" events;
// ".Touch" does not.
std::vector<std::string> LevelEventsWith(const std::string& Part)
{
    std::vector<std::string> Result;
    for (const std::string& Event : GLevelEvents)
        if (Event.find(Part) != std::string::npos)
            Result.push_back(Event);
    return Result;
}

FLevelFixture::FLevelFixture()
{
    // Runs once per process, as the changes to the classes and their default objects outlast a
    // single fixture.
    static const UBOOL Ready = [] {
        for (UClass* Class : {ALevelTestActor::StaticClass(), ALevelTestPawn::StaticClass(),
                              ATrigger::StaticClass(), AKvColBox::StaticClass(), AStaticMeshActor::StaticClass(), AMover::StaticClass(), ATerrainInfo::StaticClass(),
                              AVolume::StaticClass(),
                              ALevelTestAI::StaticClass(), ALevelInfo::StaticClass(), AZoneInfo::StaticClass(),
                              APhysicsVolume::StaticClass(), ADefaultPhysicsVolume::StaticClass(),
                              ACamera::StaticClass(), AGameInfo::StaticClass(), ASkyZoneInfo::StaticClass(),
                              APlayerReplicationInfo::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        return 1;
    }();
    (void)Ready;
    GLevelEvents.clear();
    GLevelEventHook = nullptr;
    Level = (UScriptedLevel*)UObject::StaticConstructObject(UScriptedLevel::StaticClass());
    Model = (UBoxZoneModel*)UObject::StaticConstructObject(UBoxZoneModel::StaticClass(), Level);
    Level->Model = Model;
    Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass(), Level->GetOuter());
    Info->Level = Info;
    Info->XLevel = Level;
    Info->bBegunPlay = 1;
    Info->Region = FPointRegion(Info);
    // The level info has to be slot 0: a saved level with another actor there fails to load.
    Level->Actors.AddItem(Info);
}

FLevelFixture::~FLevelFixture()
{
    // Cleared first, so that events during teardown cannot call into locals of a test that has
    // ended.
    GLevelEventHook = nullptr;
    Level->CleanupDestroyed(1);
    for (AActor* Actor : Level->Actors)
        if (Actor && Actor != Info)
            delete Actor;
    // Deleted after the other actors, whose Level pointer refers to it.
    delete Info;
    delete Model;
    delete Level;
}

// Puts the zone straight into the actor list without spawning it. Number must be a valid index
// into the model's Zones.
AZoneInfo* FLevelFixture::AddZone(BYTE Number, FBox Box)
{
    AZoneInfo* Zone = (AZoneInfo*)UObject::StaticConstructObject(AZoneInfo::StaticClass(), Level->GetOuter());
    Zone->Level = Info;
    Zone->XLevel = Level;
    Level->Actors.AddItem(Zone);
    Model->Zones[Number].ZoneActor = Zone;
    Model->Boxes.push_back({Box, Number});
    return Zone;
}

APhysicsVolume* FLevelFixture::AddVolume(INT Priority, FBox Box)
{
    // The volume sits at the centre of the box and its brush is relative to that: a box from
    // (0,0,0) to (100,200,50) gives location (50,100,25) and a brush from (-50,-100,-25) to
    // (50,100,25).
    APhysicsVolume* Volume = Spawn<APhysicsVolume>((Box.Min + Box.Max) * 0.5f);
    UModel* Brush = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
    Brush->BoundingBox = FBox(Box.Min - Volume->Location, Box.Max - Volume->Location);
    Volume->Brush = Brush;
    Volume->Priority = Priority;
    return Volume;
}

FCollisionFixture::FCollisionFixture()
{
    Level->bScripted = 0;
    Engine = (ULevelTestEngine*)UObject::StaticConstructObject(ULevelTestEngine::StaticClass());
    Engine->DefaultPrimitive = (UPrimitive*)UObject::StaticConstructObject(UPrimitive::StaticClass());
    Level->Engine = Engine;
    Info->bWorldGeometry = 1;
    // Switched on last, when the engine, its default primitive and the level info are set up. The
    // destructor goes the other way round: collision off, pointer cleared, then the objects
    // deleted.
    Level->SetActorCollision(1);
}

FCollisionFixture::~FCollisionFixture()
{
    Level->SetActorCollision(0);
    Level->Engine = nullptr;
    delete Engine->DefaultPrimitive;
    delete Engine;
}

void FCollisionFixture::AddSolid(FBox Box, DWORD SurfaceFlags)
{
    const INT Node = Model->Nodes.AddZeroed();
    const INT Surf = Model->Surfs.AddZeroed();
    // AddZeroed gives zeroed memory without running constructors, so both are constructed in
    // place. The solid's box leads to the node, and the node to the surface that holds the flags.
    new (&Model->Nodes(Node)) FBspNode;
    new (&Model->Surfs(Surf)) FBspSurf;
    Model->Nodes(Node).iSurf = Surf;
    Model->Surfs(Surf).PolyFlags = SurfaceFlags;
    Model->Solids.AddItem(FModelSolid{Box, Node});
}
