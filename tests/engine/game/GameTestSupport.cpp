#include "GameTestSupport.h"

#include <cstring>

#include "console/Clock.h"
#include "core/FBufferArchive.h"
#include "core/FFileManager.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "core/XnStandIns.h"
#include "script/XnNative.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/PackageWriter.h"
#include "tests/fixtures/ThrowingError.h"
#include "game/XnKvGame.h"
#include "render/util/XnStats.h"
#include "tools/PackageFiles.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

std::vector<std::string> GEvents;
FRecordingMemFiles GMemFiles;

FArchive* FRecordingMemFiles::CreateFileWriter(const char* Filename, DWORD, FOutputDevice*)
{
    Written.push_back(Filename);
    return Target ? Target->CreateFileWriter(Filename, 0, GThrow) : new FBufferArchive;
}

std::function<void(UObject*, const std::string&)> GEventHook;

namespace
{
void Recorder(UObject* Context, FFrame& Stack, void*)
{
    const std::string Event = Stack.Node->GetName();
    std::string Call = std::string(Context->GetName()) + "." + Event;
    // The inputs that are texts or objects.
    std::string Inputs;
    for (UField* Field = Stack.Node->Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property || !(Property->PropertyFlags & PF_Parm))
            break;
        if (Property->PropertyFlags & (PF_OutParm | PF_ReturnParm))
            continue;
        const BYTE* Value = Stack.Locals + Property->Offset;
        std::string Text;
        if (Property->IsA(UStrProperty::StaticClass()))
            Text = **(const FString*)Value;
        else if (Property->IsA(UObjectProperty::StaticClass()) && !Property->IsA(UClassProperty::StaticClass()))
            Text = *(UObject* const*)Value ? (*(UObject* const*)Value)->GetName() : "None";
        else
            continue;
        Inputs += (Inputs.empty() ? "" : ",") + Text;
    }
    if (!Inputs.empty())
        Call += "(" + Inputs + ")";
    GEvents.push_back(Call);
    if (GEventHook)
        GEventHook(Context, Event);
}
Native GRecorder = &Recorder;

// Every script event of the disc: the lookups before this one answer the
// real natives.
void* EventLookup(const char* Name)
{
    return strncmp(Name, "int", 3) == 0 && strstr(Name, "exec") ? &GRecorder : nullptr;
}
} // namespace

std::vector<std::string> EventsWith(const std::string& Part)
{
    std::vector<std::string> Result;
    for (const std::string& Event : GEvents)
        if (Event.find(Part) != std::string::npos)
            Result.push_back(Event);
    return Result;
}

IMPLEMENT_CLASS(UCommandLevel)

UBOOL UCommandLevel::Exec(const char* Cmd, FOutputDevice&)
{
    return appStricmp(Cmd, "LEVELCMD") == 0 || (bTakeAll && appStricmp(Cmd, "STAT FPS") == 0);
}

void RegisterGameTestClasses()
{
    UScriptedLevel::StaticClass();
    UCommandLevel::StaticClass();
}

void InstallEventRecorder()
{
    UPackage::GNativeLookupFuncs[MAX_NATIVE_LOOKUPS - 1] = &EventLookup;
}

void WriteGameTestMaps()
{
    FMapWriter Map("BaseMap", UScriptedLevel::StaticClass());
    Map.Info->DefaultGameClass = "Engine.GameInfo";
    Map.Add(AActor::StaticClass(), "Alpha")->Tag = FName("Alpha");
    AActor* Lost = Map.Add(AActor::StaticClass(), "Lost");
    Lost->AttachTag = FName("Nobody");
    Lost->bCollideWorld = Lost->bShouldBaseAtStartup = 1;
    AActor* Faller = Map.Add(AActor::StaticClass(), "Faller");
    Faller->bCollideWorld = Faller->bShouldBaseAtStartup = 1;
    AActor* Spinner = Map.Add(AActor::StaticClass(), "Spinner");
    Spinner->bCollideWorld = Spinner->bShouldBaseAtStartup = 1;
    Spinner->Physics = PHYS_Rotating;
    AActor* Walker = Map.Add(AActor::StaticClass(), "Walker");
    Walker->bCollideWorld = Walker->bShouldBaseAtStartup = 1;
    Walker->Physics = PHYS_Walking;
    Map.Save();

    FMapWriter Commands("CommandMap", UCommandLevel::StaticClass());
    Commands.Info->DefaultGameClass = "Engine.GameInfo";
    Commands.Save();
}

void GameEngineTest::SetUpTestSuite()
{
    static const bool Written = [] {
        // The package of the test's native level class: a file without
        // exports.
        FTestPackage Empty;
        Empty.Name("None");
        const std::vector<uint8_t> Bytes = Empty.Build();
        FArchive* Writer = GFileManager->CreateFileWriter("LevelTest.u", 0, GError);
        Writer->Serialize((void*)Bytes.data(), (INT)Bytes.size());
        delete Writer;
        FDiscOptions Options;
        Options.bTestContent = 1;
        Options.Engine.bNativeEvents = 1;
        Options.Extra = &WriteGameTestMaps;
        if (!WriteDiscInChild(Options))
            return false;
        UEngine::LoadNativeClassScripts();
        return true;
    }();
    ASSERT_TRUE(Written);
}

void GameEngineTest::SetUp()
{
    // No blank handler moves the count into the core's total here: the count
    // alone keeps time. Started afresh, it stays far from its 32-bit wrap,
    // where a sleep begun in the wrap's last 7 ms would never end (the
    // travel clean-up sleeps 50 times).
    SetCop0Count(0);
    GEvents.clear();
    GEventHook = nullptr;
    ClearStandInCalls();
    Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
    Engine->AddToRoot();
    Error = "";
    // Maps without a game class of their own play the manager's next one.
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    GGameManager->m_szGameTypeClassName = "Engine.GameInfo";
}

void GameEngineTest::TearDown()
{
    GEventHook = nullptr;
    GGameManager = nullptr;
    Engine->RemoveFromRoot();
    Engine->GLevel = Engine->GEntry = nullptr;
    // Every level goes, so the next test loads its maps from the files; the
    // script packages stay loaded. The impact-effect pools hold a level's
    // actors: they let go first.
    EmptyWallHitPools();
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object->IsA(ULevel::StaticClass()))
            UObject::ResetLoaders(Object->GetOuter(), 0, 1);
    UObject::CollectGarbage(OF_Native);
    GIsLoading = 0;
    slMapName = "";
}

ULevel* GameEngineTest::Load(const char* Address)
{
    FURL URL(nullptr, Address, TRAVEL_Absolute);
    return Engine->LoadMap(URL, nullptr, nullptr, Error);
}

ULevel* GameEngineTest::LoadOrFail(const char* Address)
{
    ULevel* Level = nullptr;
    const std::string Message = FatalMessage([&] { Level = Load(Address); });
    if (!Message.empty())
        ADD_FAILURE() << Address << ": " << Message;
    return Level;
}

AActor* GameEngineTest::Actor(const char* Name)
{
    if (Engine->GLevel)
        for (AActor* A : Engine->GLevel->Actors)
            if (A && appStricmp(A->GetName(), Name) == 0)
                return A;
    return nullptr;
}
