/*
 * Sends console command text to the object system and checks its effect on live objects, class
 * defaults and the replies it prints. The small classes declared first serve as targets: they
 * count or record the calls they receive, so a test can tell what a command reached. Replies are
 * gathered in an FReplies, calls to script functions in GCalls. The tests run in one process and
 * share its objects, defaults and global switches, so several of them put a changed value back
 * before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjTestSupport.h"
#include "core/FConfigCache.h"
#include "core/XnPSX2.h"
#include "core/XnSystem.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
// Counts the PostEditChange calls it receives.
class UEditedProps : public UNativeProps
{
    DECLARE_CLASS(UEditedProps, UNativeProps, 0, TestPkg)
public:
    INT Edits;
    UEditedProps() {}
    void PostEditChange() override
    {
        Edits++;
        Super::PostEditChange();
    }
};

// Records the parameter blocks of the script functions called on it.
struct FCall
{
    std::string Function;
    INT First;
    INT Second;
    UObject* Object;
};
std::vector<FCall> GCalls;

class UConsoleTarget : public UObject
{
    DECLARE_CLASS(UConsoleTarget, UObject, 0, TestPkg)
public:
    UConsoleTarget() {}
    void ProcessEvent(UFunction* Function, void* Parms, void*) override
    {
        // No call is forwarded: the block is read by offset, the first parameter at 0 and the
        // second at 4. For SetBoth 11 22 that gives First 11 and Second 22. First and Object read
        // the same bytes, and the type of the function's first parameter decides which of them has
        // meaning.
        const BYTE* P = (const BYTE*)Parms;
        GCalls.push_back({Function->GetName(), *(const INT*)P, *(const INT*)(P + 4), *(UObject* const*)P});
    }
};

// Throws from its error shut-down.
class UShutdownCounter : public UObject
{
    DECLARE_CLASS(UShutdownCounter, UObject, 0, TestPkg)
public:
    UShutdownCounter() {}
    void ShutdownAfterError() override
    {
        // Counted before the throw, so the call shows even though it never returns normally.
        Calls++;
        throw 3;
    }
    static INT Calls;
};
INT UShutdownCounter::Calls = 0;

// The key bindings of the input class: one text per key.
class UInput : public UObject
{
    DECLARE_CLASS(UInput, UObject, 0, TestPkg)
public:
    FStringNoInit F1;
    FStringNoInit F2;
    UInput() {}
    void StaticConstructor()
    {
        // The property's name is the key's name: SET INPUT F1 looks up the property F1. PF_Config
        // marks the bindings as values that also live in the configuration, under the class's path
        // name.
        new (GetClass(), FName("F1"), OF_Public) UStrProperty(CPP_PROPERTY(F1), "Keys", PF_Config);
        new (GetClass(), FName("F2"), OF_Public) UStrProperty(CPP_PROPERTY(F2), "Keys", PF_Config);
    }
};

// References for "SET": one of a narrower class, and one the engine is made
// to keep for itself. (The object header's properties, which only the
// script's Object class declares, are refused in the program's runs.)
class UKeptRefs : public UObject
{
    DECLARE_CLASS(UKeptRefs, UObject, 0, TestPkg)
public:
    UEditedProps* Buddy;
    UObject* Kept;
    UKeptRefs() {}
    void StaticConstructor()
    {
        UClass* C = GetClass();
        // Declared with the narrower class: a plain UNativeProps is no UEditedProps, so SET must
        // turn it down for Buddy.
        new (C, FName("Buddy"), OF_Public) UObjectProperty(CPP_PROPERTY(Buddy), "Refs", 0, UEditedProps::StaticClass());
        new (C, FName("Kept"), OF_Public) UObjectProperty(CPP_PROPERTY(Kept), "Refs", 0, UObject::StaticClass());
    }
};

// Collects what a command replies, one entry per line.
class FReplies : public FOutputDevice
{
public:
    std::vector<std::string> Lines;
    std::vector<EName> Events;
    void Serialize(const char* V, EName Event) override
    {
        Lines.push_back(V);
        Events.push_back(Event);
    }
};
} // namespace

IMPLEMENT_CLASS(UEditedProps)
IMPLEMENT_CLASS(UConsoleTarget)
IMPLEMENT_CLASS(UShutdownCounter)
IMPLEMENT_CLASS(UInput)
IMPLEMENT_CLASS(UKeptRefs)

TEST(ObjectCommands, GetReadsTheClassDefaults)
{
    UNativeProps::StaticClass();
    struct Case
    {
        const char* Command;
        const char* Reply;
        EName Event;
    };
    // Class and property names are matched without regard to case, and quotes round a name are
    // dropped. An unknown name is still a GET command: it is taken, returns true and answers with
    // a warning.
    const Case Cases[] = {
        {"GET NativeProps Count", "5", NAME_Log},
        {"get nativeprops label", "Hello", NAME_Log},
        {"GET \"NativeProps\" Label", "Hello", NAME_Log},
        {"GET NoSuchClass Count", "Unrecognized class NoSuchClass", NAME_ExecWarning},
        {"GET NativeProps NoSuchProperty", "Unrecognized property NoSuchProperty", NAME_ExecWarning},
    };
    for (const Case& C : Cases)
    {
        FReplies Ar;
        EXPECT_TRUE(UObject::StaticExec(C.Command, Ar)) << C.Command;
        ASSERT_EQ(Ar.Lines.size(), 1u) << C.Command;
        EXPECT_EQ(Ar.Lines[0], C.Reply) << C.Command;
        EXPECT_EQ(Ar.Events[0], C.Event) << C.Command;
    }
}

TEST(ObjectCommands, SetChangesEveryObjectOfTheClassAndItsDefaults)
{
    UNativeProps* Defaults = (UNativeProps*)UNativeProps::StaticClass()->GetDefaultObject();
    // The commands change the class defaults: later tests of this process see them restored.
    struct FRestore
    {
        UNativeProps* Defaults;
        INT Count;
        // A destructor, so that Count is put back even when an ASSERT leaves the test early.
        ~FRestore() { Defaults->Count = Count; }
    } Restore{Defaults, Defaults->Count};
    UNativeProps* Base = (UNativeProps*)UObject::StaticConstructObject(UNativeProps::StaticClass());
    UEditedProps* Sub = (UEditedProps*)UObject::StaticConstructObject(UEditedProps::StaticClass());
    UObject* Other = UObject::StaticConstructObject(UTestObj::StaticClass());
    (void)Other;
    Sub->Edits = 0;

    FReplies Ar;
    EXPECT_TRUE(UObject::StaticExec("SET NativeProps Count   42", Ar));
    EXPECT_TRUE(Ar.Lines.empty());
    EXPECT_EQ(Base->Count, 42);
    EXPECT_EQ(Sub->Count, 42);
    EXPECT_EQ(Sub->Edits, 1);
    EXPECT_EQ(((UNativeProps*)UNativeProps::StaticClass()->GetDefaultObject())->Count, 42);
    // Only the class named and its subclasses: a superclass keeps its value.
    EXPECT_TRUE(UObject::StaticExec("SET EditedProps Label changed", Ar));
    EXPECT_EQ(Sub->Label, FString("changed"));
    EXPECT_EQ(Base->Label, FString("Hello"));

    // Without an input class, "SET INPUT" is the general form: the test's
    // own (made by an earlier test, if any) is out of the name hash meanwhile.
    UClass* const Input = FindObject<UClass>(ANY_PACKAGE, "Input");
    // Lookup by name goes through the hash, so an unhashed class cannot be found although it lives
    // on. It must be hashed again after the command, or the INPUT form would stay unavailable to
    // later tests.
    if (Input)
        Input->UnhashObject(0);
    // With no Input class to be found, the word INPUT is passed over and the rest reads as an
    // ordinary SET: class NativeProps, property Count, value 7.
    EXPECT_TRUE(UObject::StaticExec("SET INPUT NativeProps Count 7", Ar));
    if (Input)
        Input->HashObject();
    EXPECT_EQ(Base->Count, 7);

    EXPECT_TRUE(UObject::StaticExec("SET Nowhere Count 1", Ar));
    // Ar has been shared by every SET above, so a single line also shows that the successful ones
    // stayed silent.
    ASSERT_EQ(Ar.Lines.size(), 1u);
    EXPECT_EQ(Ar.Lines[0], "Unrecognized class Nowhere");
    EXPECT_EQ(Base->Count, 7);
}

TEST(ObjectCommands, SetRefusesWhatTheEngineKeepsAndReferencesOfTheWrongClass)
{
    UKeptRefs* Refs = (UKeptRefs*)UObject::StaticConstructObject(UKeptRefs::StaticClass());
    UEditedProps* Buddy = (UEditedProps*)UObject::StaticConstructObject(UEditedProps::StaticClass());
    UEditedProps* Other = (UEditedProps*)UObject::StaticConstructObject(UEditedProps::StaticClass());
    UNativeProps* Stranger = (UNativeProps*)UObject::StaticConstructObject(UNativeProps::StaticClass());
    Refs->Buddy = Buddy;
    Refs->Kept = Buddy;
    UBOOL (*const Saved)(const UProperty*) = GEngineKeepsProperty;
    // The hook is one function pointer for the whole process, which is why the old one is saved
    // above and set back at the end. appStricmp returns 0 on a match, hence the negation: only
    // properties named Kept are refused.
    GEngineKeepsProperty = [](const UProperty* P) -> UBOOL { return !appStricmp(P->GetName(), "Kept"); };

    const std::string BuddyName = Buddy->GetName(), OtherName = Other->GetName();
    const std::string StrangerName = Stranger->GetName();
    // None would be a valid value for Kept, so the first refusal is the hook's alone. The stranger
    // exists but is of the parent class UNativeProps. Nonesuch begins with None, yet only the
    // whole word None may clear a reference.
    struct FCase
    {
        std::string Command, Reply;
    } Refused[] = {
        {"SET KeptRefs Kept None", "Can't set KeptRefs Kept: the engine keeps it for itself"},
        {"SET KeptRefs Buddy " + StrangerName,
         "Can't set KeptRefs Buddy to " + StrangerName + ": not an object of class EditedProps"},
        {"SET KeptRefs Buddy NoSuchObject",
         "Can't set KeptRefs Buddy to NoSuchObject: not an object of class EditedProps"},
        {"SET KeptRefs Buddy Nonesuch", "Can't set KeptRefs Buddy to Nonesuch: not an object of class EditedProps"},
    };
    for (const FCase& C : Refused)
    {
        FReplies Ar;
        EXPECT_TRUE(UObject::StaticExec(C.Command.c_str(), Ar)) << C.Command;
        ASSERT_EQ(Ar.Lines.size(), 1u) << C.Command;
        EXPECT_EQ(Ar.Lines[0], C.Reply);
        EXPECT_EQ(Ar.Events[0], NAME_ExecWarning);
        EXPECT_EQ(Refs->Kept, Buddy) << C.Command;
        EXPECT_EQ(Refs->Buddy, Buddy) << C.Command;
    }

    // An object of the class, and None, are taken as before.
    FReplies Ar;
    EXPECT_TRUE(UObject::StaticExec(("SET KeptRefs Buddy " + OtherName).c_str(), Ar));
    EXPECT_EQ(Refs->Buddy, Other);
    EXPECT_TRUE(UObject::StaticExec("SET KeptRefs Buddy none", Ar));
    EXPECT_EQ(Refs->Buddy, nullptr);
    EXPECT_TRUE(Ar.Lines.empty());
    GEngineKeepsProperty = Saved;
}

TEST(ObjectCommands, SetInputRebindsAKeyAndUnbindsTheOldOne)
{
    UInput* Input = (UInput*)UObject::StaticConstructObject(UInput::StaticClass());
    Input->F2 = "Jump";
    // The stored bindings say which key held the command before.
    GConfig->SetString(UInput::StaticClass()->GetPathName(), "F2", "jump", *UInput::StaticClass()->ConfigName);

    // Binding Jump to F1 first looks for the key that held it. The stored text is jump in lower
    // case, so the match ignores case; F2 is then emptied, and the command does not end up on both
    // keys.
    EXPECT_TRUE(UObject::StaticExec("SET INPUT F1 Jump", *GNull));
    EXPECT_EQ(Input->F1, FString("Jump"));
    EXPECT_EQ(Input->F2, FString(""));
    EXPECT_EQ(((UInput*)UInput::StaticClass()->GetDefaultObject())->F1, FString("Jump"));
    // An unknown key changes nothing further.
    EXPECT_TRUE(UObject::StaticExec("SET INPUT F9 Duck", *GNull));
    EXPECT_EQ(Input->F1, FString("Jump"));
}

TEST(ObjectCommands, OtherCommandsAreNotTaken)
{
    // OBJ is taken only with a subcommand it knows, and a command word must stand alone: GETX and
    // SETTINGS are not GET and SET, and OBJGARBAGE is not OBJ GARBAGE.
    for (const char* Command : {"OBJ", "OBJ LIST", "OBJGARBAGE", "GETX NativeProps Count", "", "SETTINGS"})
        EXPECT_FALSE(UObject::StaticExec(Command, *GNull)) << Command;
}

TEST(ObjectCommands, DuplicateNativesStopTheFirstTick)
{
    UObject::StaticTick();
    GNativeDuplicate = 301;
    EXPECT_EQ(FatalMessage([] { UObject::StaticTick(); }), "Duplicate native registered: 301");
    GNativeDuplicate = 0;
    GCastDuplicate = 12;
    EXPECT_EQ(FatalMessage([] { UObject::StaticTick(); }), "Duplicate cast registered: 12");
    GCastDuplicate = 0;
}

TEST(ConsoleCalls, ScriptFunctionsWithTheCommandFlagTakeTheirArguments)
{
    UClass* Class = UConsoleTarget::StaticClass();
    UState* State = (UState*)UObject::StaticConstructObject(UState::StaticClass(), Class, FName("ConsoleState"));
    // Builds a function with three parameters: Who or A, then B, then ReturnValue. The order of
    // the steps matters: every property is added before LinkStruct lays out the block, and
    // CountParameters runs on the linked result. The finished function is pushed on the front of
    // the state's Children.
    auto MakeFunction = [&](const char* Name, DWORD Flags, DWORD SecondFlags, bool FirstIsObject) {
        UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), State, FName(Name));
        F->FunctionFlags = Flags;
        if (FirstIsObject)
        {
            UObjectProperty* P = AddProp<UObjectProperty>(F, "Who");
            P->PropertyClass = UConsoleTarget::StaticClass();
            P->PropertyFlags = PF_Parm;
        }
        else
            AddProp<UIntProperty>(F, "A")->PropertyFlags = PF_Parm;
        AddProp<UIntProperty>(F, "B")->PropertyFlags = PF_Parm | SecondFlags;
        AddProp<UIntProperty>(F, "ReturnValue")->PropertyFlags = PF_Parm | PF_ReturnParm;
        LinkStruct(F);
        F->CountParameters();
        F->Next = State->Children;
        State->Children = F;
        return F;
    };
    MakeFunction("SetBoth", FUNC_Exec, 0, false);
    MakeFunction("SetMaybe", FUNC_Exec, PF_OptionalParm, false);
    MakeFunction("Hidden", 0, 0, false);
    MakeFunction("Greet", FUNC_Exec, 0, true);
    LinkStruct(State);

    UConsoleTarget* Target = (UConsoleTarget*)UObject::StaticConstructObject(Class);
    // InitExecution has to come first, since the next line writes through the state frame. The
    // functions belong to the state and not to the class, so the target must be in that state for
    // a command to find them.
    Target->InitExecution();
    Target->GetStateFrame()->StateNode = State;

    GIsScriptable = 0;
    EXPECT_FALSE(Target->ScriptConsoleExec("SetBoth 1 2", *GNull, nullptr));
    GIsScriptable = 1;
    GCalls.clear();
    FReplies Ar;
    EXPECT_TRUE(Target->ScriptConsoleExec("SetBoth 11 22", Ar, nullptr));
    EXPECT_TRUE(Target->ScriptConsoleExec("setmaybe 5", Ar, nullptr));
    // Hidden exists but lacks FUNC_Exec; the next name belongs to no function. Both are left
    // untaken, without a reply.
    EXPECT_FALSE(Target->ScriptConsoleExec("Hidden 1 2", Ar, nullptr));
    EXPECT_FALSE(Target->ScriptConsoleExec("NeverNamedAnywhere 1", Ar, nullptr));
    // A number that is not there reads as 0.
    EXPECT_TRUE(Target->ScriptConsoleExec("SetBoth 3", Ar, nullptr));
    // An argument that cannot be read skips the call and says why.
    EXPECT_TRUE(Target->ScriptConsoleExec("Greet NoSuchObjectAnywhere 1", Ar, nullptr));
    // The executor fills a first object parameter without text.
    EXPECT_TRUE(Target->ScriptConsoleExec("Greet 9", Ar, Target));
    GIsScriptable = 0;

    // Seven commands were sent while scriptable and four arrive: the two untaken ones and the
    // unreadable Greet never reach ProcessEvent.
    ASSERT_EQ(GCalls.size(), 4u);
    EXPECT_EQ(GCalls[0].Function, "SetBoth");
    EXPECT_EQ(GCalls[0].First, 11);
    EXPECT_EQ(GCalls[0].Second, 22);
    EXPECT_EQ(GCalls[1].Function, "SetMaybe");
    EXPECT_EQ(GCalls[1].First, 5);
    EXPECT_EQ(GCalls[1].Second, 0);
    EXPECT_EQ(GCalls[2].First, 3);
    EXPECT_EQ(GCalls[2].Second, 0);
    EXPECT_EQ(GCalls[3].Function, "Greet");
    EXPECT_EQ(GCalls[3].Object, Target);
    ASSERT_EQ(Ar.Lines.size(), 1u);
    EXPECT_EQ(Ar.Lines[0], "'Greet': Bad or missing property 'Who'");
}

TEST(ErrorShutdown, EveryObjectOnceAndThrowsAreSwallowed)
{
    UObject* A = UObject::StaticConstructObject(UShutdownCounter::StaticClass());
    UObject::StaticConstructObject(UShutdownCounter::StaticClass());
    UShutdownCounter::Calls = 0;
    GShutdownAfterErrorDone = 0; // once per run: here from the start again
    // Both objects throw from ShutdownAfterError. A count of 2 means the first exception was
    // caught and the walk went on to the second object.
    UObject::StaticShutdownAfterError();
    EXPECT_EQ(UShutdownCounter::Calls, 2);
    EXPECT_TRUE(A->GetFlags() & OF_ErrorShutdown);
    UObject::StaticShutdownAfterError();
    EXPECT_EQ(UShutdownCounter::Calls, 2);
}

TEST(SystemObject, CommandsAndSuppressedNames)
{
    USystem* Defaults = (USystem*)USystem::StaticClass()->GetDefaultObject();
    // Added to the defaults before appCreateSystem, because the new object takes its Suppress list
    // from them and the names on it are flagged as suppressed during creation.
    Defaults->Suppress.AddItem(FName("QuietEvent"));
    appCreateSystem();
    ASSERT_NE(GSys, nullptr);
    ASSERT_EQ(GSys->Suppress.Num(), 1);
    EXPECT_NE(UObject::GObjRoot.FindItem(GSys), INDEX_NONE);
    EXPECT_TRUE(FName::GetEntry(FName("QuietEvent").GetIndex())->Flags & NAMEF_Suppressed);
    EXPECT_EQ(GSys->GetClass()->GetFName(), FName("System"));
    for (const char* Prop : {"PurgeCacheDays", "SavePath", "CachePath", "CacheExt", "Paths", "Suppress"})
        EXPECT_NE(FindObject<UProperty>(USystem::StaticClass(), Prop), nullptr) << Prop;

    FReplies Ar;
    // None of these is a whole command: DEBUG needs a known word after it, DEBUGCRASH and EXITNOW
    // run on past the command word, and QUIT is not known at all.
    for (const char* Command : {"DEBUG", "DEBUGCRASH", "DEBUG NOTHING", "EXITNOW", "QUIT"})
        EXPECT_FALSE(GSys->Exec(Command, Ar)) << Command;
    EXPECT_TRUE(Ar.Lines.empty());
    EXPECT_EQ(FatalMessage([&] { GSys->Exec("debug crash", Ar); }), "Ostral crashed at your request");

    GIsRequestingExit = 0;
    // Called through the FExec base to check that the virtual call lands in the system object's
    // Exec.
    FExec* Target = GSys;
    EXPECT_TRUE(Target->Exec("exit", Ar));
    EXPECT_TRUE(GIsRequestingExit);
    ASSERT_EQ(Ar.Lines.size(), 1u);
    EXPECT_EQ(Ar.Lines[0], "Closing by request");
    GIsRequestingExit = 0;
}
