/*
 * Turns the key and axis events of a viewport into changes of its player controller and pawn.
 * PreProcess tracks which keys are down, and Process holds the event in EventAction and EventDelta
 * while the matching row of a fixed key table runs; that row adds to an axis, writes a button byte
 * or runs a script command. ReadInput replays the held keys as IST_Hold, then turns the gathered
 * axis values into rates, so it has to run after the events of the frame. The binding texts only
 * gate Process and serve lookups, while Exec and ExecInputCommands interpret typed command lines
 * and aliases against the same event state.
 */
#include "engine/XnInput.h"

#include "core/XnCache.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "engine/XnInteraction.h"
#include "engine/XnViewport.h"
#include "engine/KvTimers.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "physics/XnPawn.h"

IMPLEMENT_CLASS(UInput)

FLOAT GStrafeJoystick = 0.0f;
FLOAT GMoveJoystick = 0.0f;
FLOAT GStrafeJoystick1 = 0.0f;
FLOAT GMoveJoystick1 = 0.0f;
FLOAT GTurnJoystick = 0.0f;
FLOAT GLookUpJoystick = 0.0f;


namespace
{
// Set while an alias runs: aliases never run aliases.
UBOOL GExecutingAlias = 0;

// The list of a class's input properties kept in the memory cache: a count,
// then the properties.
struct FInputPropertyList
{
    // The alignment pads the struct to a multiple of the pointer size, so the pointers that follow
    // it are aligned. With 8-byte pointers the struct takes 8 bytes although the count needs 4,
    // and the first pointer sits at offset 8.
    alignas(UProperty*) INT Count;

    // Valid only in a block allocated with room for Count pointers behind the struct.
    UProperty** Properties() { return reinterpret_cast<UProperty**>(this + 1); }
};

QWORD InputListId(UClass* Class)
{
    // Widened to 64 bits before the multiplication, so no index bits are lost and two classes
    // never share an id. Index 3 gives 3 * 256 + 31 = 799.
    return (QWORD)(DWORD)Class->GetIndex() * 256 + 31;
}

void GatherInputProperties(UClass* Class, TArray<UProperty*>& Out)
{
    for (TFieldIterator<UProperty> It(Class); It; ++It)
        if ((It->PropertyFlags & PF_Input) &&
            (It->IsA(UByteProperty::StaticClass()) || It->IsA(UFloatProperty::StaticClass())))
            Out.AddItem(*It);
}

// Calls Visit with every input property (byte or float) of the class until
// it answers true; the list is built once and kept in the memory cache.
template <class F>
void ForEachInputProperty(UClass* Class, F Visit)
{
    if (!Class)
        return;
    // A class without an index would share its id with every other such class, so its list is
    // gathered afresh for this call and not cached.
    if (!GCache.IsInitialized || Class->GetIndex() == INDEX_NONE)
    {
        TArray<UProperty*> Found;
        GatherInputProperties(Class, Found);
        for (INT i = 0; i < Found.Num(); i++)
            if (Visit(Found(i)))
                return;
        return;
    }
    const QWORD Id = InputListId(Class);
    FMemCache::FCacheItem* Item = nullptr;
    FInputPropertyList* List = (FInputPropertyList*)GCache.Get(Id, Item, 16);
    if (!List)
    {
        TArray<UProperty*> Found;
        GatherInputProperties(Class, Found);
        // Header plus one pointer per property: with 8-byte pointers, three properties need 8 + 3
        // * 8 = 32 bytes. A class with none still gets a header, with a count of 0, so it is not
        // searched again while the item stays cached.
        const INT Size = (INT)sizeof(FInputPropertyList) + Found.Num() * (INT)sizeof(UProperty*);
        List = (FInputPropertyList*)GCache.Create(Id, Item, Size, 16, 0);
        List->Count = Found.Num();
        for (INT i = 0; i < Found.Num(); i++)
            List->Properties()[i] = Found(i);
    }
    for (INT i = 0; i < List->Count; i++)
        if (Visit(List->Properties()[i]))
            break;
    // Pairs with the Get or Create above, which hand the item out locked. The loop leaves by break
    // and not by return so that this line is reached after an early stop too.
    Item->Unlock();
}

// One entry of the fixed key table: the keys it serves, and either an axis
// (with speed, dead zone and direction) or a command.
enum EKeyRule
{
    KR_Nothing,
    KR_Axis,        // axis only
    KR_CountAxis,   // Button += 1, then the axis
    KR_Command,     // Command on the controller
    KR_Console,     // Command on the viewport's console
    KR_Talk,        // WantToTalk / StopTalking while the level allows talk
    KR_PawnCommand, // Command on the pawn
    KR_ScriptVar,   // SetScriptVar(Button), then Command on press when given
};

struct FKeyRule
{
    BYTE Keys[2]; // a second key of 0 means none (key 0 is never in the table)
    EKeyRule Rule;
    // When set, the row answers IST_Press only, so the IST_Hold events that ReadInput sends for a
    // held key do not repeat the command.
    UBOOL PressOnly;
    const char* Name = nullptr;   // axis or command
    const char* Button = nullptr; // button property
    // Speed and Direction are multiplied together, so two negative values give a positive axis.
    FLOAT Speed = 0.f;
    FLOAT DeadZone = 0.f;
    FLOAT Direction = 0.f;
};

// Searched from the top, the first row with the key wins. Rows that are no axis leave the trailing
// numbers at 0. For key 0xE9 the factor is -6 * -1 = 6, the same as for 0xE8.
const FKeyRule KeyRules[] = {
    {{0xE5, 0}, KR_CountAxis, 0, "aMouseY", "bYAxis", 1.f, 0.2f, 1.f},
    {{0xE4, 0}, KR_CountAxis, 0, "aMouseX", "bXAxis", 1.f, 0.2f, 1.f},
    {{0xE9, 0}, KR_Axis, 0, "alookup", nullptr, -6.f, 8.f, -1.f},
    {{0xE8, 0}, KR_Axis, 0, "aturn", nullptr, 6.f, 8.f, 1.f},
    {{0x28, 0x53}, KR_Axis, 0, "aBaseY", nullptr, -300.f, 0.f, 1.f},
    {{0x26, 0x57}, KR_Axis, 0, "aBaseY", nullptr, 300.f, 0.f, 1.f},
    {{0xE1, 0}, KR_Axis, 0, "aBaseY", nullptr, 2.f, 8.f, 1.f},
    {{0x27, 0x44}, KR_Axis, 0, "aStrafe", nullptr, 300.f, 0.f, 1.f},
    {{0x25, 0x41}, KR_Axis, 0, "aStrafe", nullptr, -300.f, 0.f, 1.f},
    {{0xE0, 0}, KR_Axis, 0, "aStrafe", nullptr, 2.f, 8.f, 1.f},
    {{0xD7, 0}, KR_Command, 1, "Pause"},
    {{0x59, 0}, KR_Console, 0, "Talk"},
    {{0xD6, 0}, KR_Nothing, 0, nullptr},
    {{0x10, 0xD5}, KR_Command, 1, "Zoom"},
    {{0x43, 0}, KR_Command, 1, "LowerPosture"},
    {{0x58, 0}, KR_Command, 1, "RaisePosture"},
    {{0xD4, 0}, KR_Command, 1, "TogglePosture"},
    {{0xD3, 0}, KR_Command, 0, "GraduallyCloseDoor"},
    {{0xD2, 0}, KR_Command, 0, "GraduallyOpenDoor"},
    {{0x45, 0xD1}, KR_Command, 1, "PeekRight"},
    {{0x51, 0xD0}, KR_Command, 1, "PeekLeft"},
    {{0xCF, 0}, KR_Nothing, 0, nullptr},
    {{0xCE, 0}, KR_Command, 1, "GoCodeZulu"},
    {{0x56, 0xCD}, KR_Talk, 0, nullptr},
    {{0xCC, 0}, KR_PawnCommand, 1, "ToggleNightHeatVision"},
    {{0x5A, 0xCB}, KR_Nothing, 0, nullptr},
    {{0x01, 0xCA}, KR_ScriptVar, 0, "Fire", "bFire"},
    {{0x52, 0xC9}, KR_Command, 1, "ToggleTeamHold"},
    {{0x4B, 0xC8}, KR_Command, 1, "CycleWeapon"},
    {{0x37, 0}, KR_Command, 1, "InventoryMenu"},
    {{0x36, 0}, KR_Command, 1, "ToggleHeatVision"},
    {{0x35, 0}, KR_Command, 1, "ToggleVisionModes"},
    {{0x34, 0}, KR_Command, 1, "GadgetTwo"},
    {{0x33, 0}, KR_Command, 1, "GadgetOne"},
    {{0x32, 0}, KR_Command, 1, "SecondaryWeapon"},
    {{0x31, 0}, KR_Command, 1, "PrimaryWeapon"},
    {{0x02, 0}, KR_ScriptVar, 0, nullptr, "m_bPlayerRun"},
};

const FKeyRule* FindKeyRule(INT Key)
{
    for (const FKeyRule& Rule : KeyRules)
        if (Rule.Keys[0] == Key || (Rule.Keys[1] && Rule.Keys[1] == Key))
            return &Rule;
    return nullptr;
}

// Bounds check for KeyDown and KeyBindings. Valid keys are 0 to 254; 255 fits in the byte type
// EInputKey but is past the end of both arrays.
UBOOL IsKey(INT Key)
{
    return Key >= 0 && Key < IK_MAX;
}

// Whether the controller's level lets the player talk.
UBOOL TalkAllowed(APlayerController* Controller)
{
    return Controller->Level && Controller->Level->bTalkEnabled;
}
} // namespace

/*-----------------------------------------------------------------------------
	Construction and configuration.
-----------------------------------------------------------------------------*/

UInput::UInput()
{
    // The class defaults are built before any package is loaded: only input
    // objects look the key enumeration up.
    if (GetClass())
        KeyEnum = FindObjectChecked<UEnum>(UInteractions::StaticClass(), "EInputKey");
}

void UInput::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // The archive works on a plain object reference, so the enumeration passes through a local. It
    // is stored back only on loading, where an object of another class becomes null; the users of
    // KeyEnum check for that.
    UObject* Enum = KeyEnum;
    Ar << Enum;
    if (Ar.IsLoading())
        KeyEnum = Cast<UEnum>(Enum);
}

void UInput::StaticInitInput()
{
    UClass* Class = StaticClass();
    UEnum* Enum = FindObjectChecked<UEnum>(UInteractions::StaticClass(), "EInputKey");
    // Aliases is the last property added below, so finding it means the keys are registered as
    // well. Adding them twice would put duplicates on the class.
    if (FindObject<UProperty>(Class, "Aliases"))
    {
        // Registered by an earlier run: only the configuration is read again.
        Class->GetDefaultObject()->LoadConfig(0, nullptr, nullptr);
        return;
    }

    // The alias record: host sizes and offsets.
    UStruct* AliasStruct = new (Class, FName("Alias"), OF_Public) UStruct(nullptr);
    AliasStruct->PropertiesSize = (INT)sizeof(FAlias);
    new (AliasStruct, FName("Command"), OF_Public)
        UStrProperty(EC_CppProperty, (INT)offsetof(FAlias, Command), (INT)sizeof(FStringNoInit), "", PF_Config);
    new (AliasStruct, FName("Alias"), OF_Public)
        UNameProperty(EC_CppProperty, (INT)offsetof(FAlias, Alias), (INT)sizeof(FName), "", PF_Config);
    FArchive ArDummy;
    // The record is linked before the Aliases property is built on it.
    AliasStruct->Link(ArDummy, 0);

    // Properties are prepended: the keys from the last, then the aliases,
    // leave the aliases first and the keys in code order.

    const INT KeyCount = Enum->Names.Num() < IK_MAX ? Enum->Names.Num() : IK_MAX;
    for (INT i = KeyCount - 1; i >= 0; i--)
    {
        const FName Entry = Enum->Names(i);
        const char* Text = *Entry;
        // An entry needs at least one character after its three-character prefix: "IK_A" gives the
        // property "A". Skipping an entry does not shift the others, because each offset comes
        // from the index i.
        if (Entry == NAME_None || appStrlen(Text) < 4)
            continue;
        new (Class, FName(Text + 3), OF_Public)
            UStrProperty(EC_CppProperty, STRUCT_OFFSET(UInput, KeyBindings) + i * (INT)sizeof(FStringNoInit),
                         (INT)sizeof(FStringNoInit), "RawKeys", PF_Config);
    }

    UStructProperty* AliasProp = new (Class, FName("Aliases"), OF_Public)
        UStructProperty(EC_CppProperty, STRUCT_OFFSET(UInput, Aliases), (INT)sizeof(FAlias), "Aliases", PF_Config,
                        AliasStruct);
    // One property covers the whole array of 40 records.
    AliasProp->ArrayDim = ALIAS_MAX;
    // The operand of sizeof is not evaluated, so the null pointer is never read.
    AliasProp->NativeSize = (INT)sizeof(((UInput*)nullptr)->Aliases);

    // Linking comes before LoadConfig, which fills the defaults through the properties just added.
    Class->Link(ArDummy, 0);
    Class->GetDefaultObject()->LoadConfig(0, nullptr, nullptr);
}

/*-----------------------------------------------------------------------------
	Events.
-----------------------------------------------------------------------------*/

void UInput::Init(UViewport* InViewport)
{
    // Has to be set first: ResetInput reaches the controller through it.
    Viewport = InViewport;
    ResetInput();
}

void UInput::ResetInput()
{
    appMemset(KeyDown, 0, sizeof(KeyDown));
    if (APlayerController* Controller = GetController())
    {
        // Buttons are cleared together with KeyDown. A key held across the reset has its later
        // release refused by PreProcess, so a button left at 1 would stay pressed.
        ForEachInputProperty(Controller->GetClass(), [&](UProperty* P) {
            appMemset((BYTE*)Controller + P->Offset, 0, P->GetSize());
            // False asks for the next property, so the walk covers the whole list.
            return false;
        });
    }
    EventAction = IST_None;
    EventDelta = 0.f;
    if (Viewport)
        Viewport->UpdateInput(1, 0.f);
}

UBOOL UInput::PreProcess(INT Key, INT Action, FLOAT /*Delta*/)
{
    if (!IsKey(Key))
        return 0;
    switch (Action)
    {
    case IST_Press:
    // A hold of a key that is not yet down counts as its press and marks it down.
    case IST_Hold:
        if (KeyDown[Key])
            return 0;
        KeyDown[Key] = 1;
        return 1;
    case IST_Release:
        if (!KeyDown[Key])
            return 0;
        KeyDown[Key] = 0;
        return 1;
    // Axis events and other actions pass without touching KeyDown.
    default:
        return 1;
    }
}

UBOOL UInput::Process(FOutputDevice& Ar, INT Key, INT Action, FLOAT Delta)
{
    // The binding only has to be non-empty; what runs is the key's table row, whatever the text
    // says.
    if (!IsKey(Key) || !KeyBindings[Key].Len())
        return 0;
    EventAction = Action;
    EventDelta = Delta;
    ExecInputCommandsPSX2(Ar, Key);
    EventAction = IST_None;
    EventDelta = 0.f;
    // The answer is 1 for a bound key even when the table has no row for it.
    return 1;
}

UBOOL UInput::DirectAxis(INT Key, FLOAT /*Value*/, FLOAT Delta)
{
    if (!IsKey(Key))
        return 0;
    // A local copy, since Str points into this text while the commands below run and may change
    // the bindings.
    const FString Binding = KeyBindings[Key];
    const char* Str = *Binding;
    FString Piece;
    // The table row runs once per piece of the binding. Each run is an IST_Hold, so rows marked
    // PressOnly do nothing here.
    while (ParseLine(&Str, Piece))
    {
        EventAction = IST_Hold;
        EventDelta = Delta;
        ExecInputCommandsPSX2(*GLog, Key);
        EventAction = IST_None;
        EventDelta = 0.f;
    }
    return 1;
}

void UInput::ReadInput(FLOAT DeltaSeconds, FOutputDevice& /*Ar*/)
{
    if (!GIsRunning)
        return;
    // A time of -1 means no polling: held keys are not replayed, and the scale below becomes 0,
    // which clears the axes.
    if (DeltaSeconds != -1.f)
        for (INT Key = 0; Key < IK_MAX; Key++)
            if (KeyDown[Key])
                Process(*GLog, Key, IST_Hold, DeltaSeconds);

    // Axes become rates: a frame of no time (the first after a load) or
    // no polling gives 0, never an infinite value.
    APlayerController* Controller = GetController();
    if (!Controller)
        return;
    // Makes the result of a held key independent of the frame time. Key 0x57 at 0.02 s adds 300 *
    // 0.02 = 6, times 20 / 0.02 = 1000 gives 6000; at 0.04 s it is 12 * 500, again 6000.
    const FLOAT Scale = DeltaSeconds > 0.f ? 20.f / DeltaSeconds : 0.f;
    ForEachInputProperty(Controller->GetClass(), [&](UProperty* P) {
        // Only the axes are scaled; the byte buttons keep their values.
        if (P->IsA(UFloatProperty::StaticClass()))
            for (INT i = 0; i < P->ArrayDim; i++)
                ((FLOAT*)((BYTE*)Controller + P->Offset))[i] *= Scale;
        return false;
    });
}

/*-----------------------------------------------------------------------------
	Keys and bindings.
-----------------------------------------------------------------------------*/

const char* UInput::GetKeyName(INT Key) const
{
    // Unknown keys give an empty text, never null, so callers can print the result directly.
    if (!IsKey(Key) || !KeyEnum || Key >= KeyEnum->Names.Num())
        return "";
    const char* Name = *KeyEnum->Names(Key);
    return appStrlen(Name) < 4 ? "" : Name + 3;
}

UBOOL UInput::FindKeyName(const char* KeyName, INT& Key) const
{
    if (!KeyEnum)
        return 0;
    char Text[256];
    appSnprintf(Text, sizeof(Text), "IK_%s", KeyName);
    // FNAME_Find looks the name up without adding it, so a mistyped key name leaves no entry in
    // the name table.
    const FName Name(Text, FNAME_Find);
    if (Name == NAME_None)
        return 0;
    // Capped so that a key found here is a valid index into KeyBindings. Key is written only on
    // success.
    const INT Count = KeyEnum->Names.Num() < IK_MAX ? KeyEnum->Names.Num() : IK_MAX;
    for (INT i = 0; i < Count; i++)
    {
        if (KeyEnum->Names(i) == Name)
        {
            Key = i;
            return 1;
        }
    }
    return 0;
}

INT UInput::GetKey(const char* Command, UBOOL bAnalog)
{
    stKvProfStats[KVPROF_GetKey].start();
    // For an analog command the viewport is asked first, and 0 from it leads to the search of the
    // bindings, which then starts at key 200. The result 0 can mean key 0 or no match.
    INT Found = bAnalog && Viewport ? Viewport->GetAnalogKey(Command) : 0;
    if (!Found)
    {
        // The first match wins, key 0 included.
        for (INT i = bAnalog ? 200 : 0; i < IK_MAX; i++)
        {
            if (!appStricmp(*KeyBindings[i], Command))
            {
                Found = i;
                // Leaves by break so that the profile timer started above is stopped.
                break;
            }
        }
    }
    stKvProfStats[KVPROF_GetKey].stop();
    return Found;
}

void UInput::SetKey(const char* Str)
{
    char KeyName[256];
    INT Key = 0;
    // ParseToken moves Str past the key name, so the rest of the text is the command.
    if (ParseToken(Str, KeyName, sizeof(KeyName), 0) && FindKeyName(KeyName, Key))
    {
        // Room for the whole rest: a command is never cut.
        TArray<char> Token(appStrlen(Str) + 1);
        FString Command;
        if (ParseToken(Str, &Token(0), Token.Num(), 0))
            Command = &Token(0);
        // The command moves to the new key: every key that held it is emptied first, so GetKey
        // cannot find an old one. With no command given, the named key is simply unbound.
        if (Command.Len())
            for (INT i = 0; i < IK_MAX; i++)
                if (KeyBindings[i] == Command)
                    KeyBindings[i].Empty();
        KeyBindings[Key] = Command;
    }
    else
        KeyBindings[0].Empty();
    // Saved on both paths, also when the key name was not recognised.
    SaveConfig();
}

FString UInput::GetActionKey(INT Key)
{
    return IsKey(Key) ? FString(KeyBindings[Key]) : FString();
}

UProperty* UInput::FindInputProperty(UObject* Actor, const char* Name, UClass* Kind) const
{
    // A null actor is allowed, since callers pass the result of GetPawn unchecked.
    if (!Actor)
        return nullptr;
    const FName Wanted(Name, FNAME_Find);
    if (Wanted == NAME_None)
        return nullptr;
    UProperty* Result = nullptr;
    ForEachInputProperty(Actor->GetClass(), [&](UProperty* P) {
        // The kind is checked along with the name because the callers cast the address to BYTE or
        // FLOAT by it.
        if (P->GetFName() == Wanted && P->IsA(Kind))
            Result = P;
        return Result != nullptr;
    });
    return Result;
}

BYTE* UInput::FindButtonName(UObject* Actor, const char* ButtonName) const
{
    UProperty* P = FindInputProperty(Actor, ButtonName, UByteProperty::StaticClass());
    // Points into the actor itself, so it must not be kept beyond the actor's life.
    return P ? (BYTE*)Actor + P->Offset : nullptr;
}

FLOAT* UInput::FindAxisName(UObject* Actor, const char* ButtonName) const
{
    UProperty* P = FindInputProperty(Actor, ButtonName, UFloatProperty::StaticClass());
    return P ? (FLOAT*)((BYTE*)Actor + P->Offset) : nullptr;
}

/*-----------------------------------------------------------------------------
	Commands.
-----------------------------------------------------------------------------*/

APlayerController* UInput::GetController() const
{
    return Viewport ? Viewport->Actor : nullptr;
}

APawn* UInput::GetPawn() const
{
    APlayerController* Controller = GetController();
    return Controller ? Controller->Pawn : nullptr;
}

void UInput::SetScriptVar(const char* ButtonName, FOutputDevice& Ar)
{
    APlayerController* Controller = GetController();
    BYTE* Button = Controller ? FindButtonName(Controller, ButtonName) : nullptr;
    // The controller's variable wins; the pawn is searched only when the controller has none of
    // that name.
    if (!Button && Controller)
        Button = FindButtonName(GetPawn(), ButtonName);
    if (!Button)
    {
        Ar.Log("Bad Button command");
        return;
    }
    // Only press and release write the button, so a held key leaves its value alone.
    if (EventAction == IST_Press)
        *Button = 1;
    else if (EventAction == IST_Release && *Button)
        *Button = 0;
}

void UInput::RunCommand(const char* Cmd, FOutputDevice& Ar)
{
    if (APlayerController* Controller = GetController())
        Controller->ScriptConsoleExec(Cmd, Ar, GetPawn());
}

void UInput::ApplyAxis(const char* Axis, FLOAT Speed, FLOAT DeadZone, FLOAT Direction)
{
    // While the viewport's input delay runs, axis input is dropped and not stored for later.
    if (!Viewport || Viewport->InputDelayTime > 0.f)
        return;
    APlayerController* Controller = GetController();
    FLOAT* Value = Controller ? FindAxisName(Controller, Axis) : nullptr;
    if (!Value)
        return;
    const FLOAT D = EventDelta;
    // Compares the magnitude, so a value exactly at the dead zone still counts as rest. With a
    // dead zone of 0 only an exact 0 is dropped.
    if ((D < 0.f ? -D : D) <= DeadZone)
        return;
    // For key 0xE8 a delta of 20 gives 1 * 6 * 0.01 * (20 - 4) = 0.96. Values are added, so
    // several keys share an axis and opposite ones cancel out.
    if (EventAction == IST_Axis)
        *Value += Direction * Speed * 0.01f * (D - DeadZone * 0.5f);
    else if (EventAction == IST_Hold)
        *Value += Direction * Speed * (D - DeadZone * 0.5f);
}

void UInput::ExecInputCommandsPSX2(FOutputDevice& Ar, INT Key)
{
    const FKeyRule* Rule = FindKeyRule(Key);
    if (!Rule || (Rule->PressOnly && EventAction != IST_Press))
        return;
    switch (Rule->Rule)
    {
    case KR_Nothing:
        break;
    case KR_CountAxis:
        // The count goes up for every event of the key, even when ApplyAxis then drops the value
        // for the dead zone or the input delay.
        if (APlayerController* Controller = GetController())
            if (BYTE* Count = FindButtonName(Controller, Rule->Button))
                (*Count)++;
        ApplyAxis(Rule->Name, Rule->Speed, Rule->DeadZone, Rule->Direction);
        break;
    case KR_Axis:
        ApplyAxis(Rule->Name, Rule->Speed, Rule->DeadZone, Rule->Direction);
        break;
    case KR_Command:
        RunCommand(Rule->Name, Ar);
        break;
    case KR_Console:
        if (Viewport)
            if (UConsole* Console = Viewport->Console)
                Console->ScriptConsoleExec(Rule->Name, Ar, GetPawn());
        break;
    case KR_Talk:
        if (APlayerController* Controller = GetController())
            if (TalkAllowed(Controller))
            {
                // Hold counts as well, so the request is repeated each time ReadInput replays the
                // held key.
                if (EventAction == IST_Press || EventAction == IST_Hold)
                    RunCommand("WantToTalk", Ar);
                else if (EventAction == IST_Release)
                    RunCommand("StopTalking", Ar);
            }
        break;
    case KR_PawnCommand:
        if (UObject* Pawn = GetPawn())
            Pawn->ScriptConsoleExec(Rule->Name, Ar, Pawn);
        break;
    case KR_ScriptVar:
        // The variable is set before the command runs, so on a press of key 0x01 the script of
        // "Fire" already sees bFire as 1.
        SetScriptVar(Rule->Button, Ar);
        if (Rule->Name && EventAction == IST_Press)
            RunCommand(Rule->Name, Ar);
        break;
    }
}

void UInput::ExecInputCommands(const char* Cmd, FOutputDevice& Ar)
{
    FString Line;
    while (ParseLine(&Cmd, Line))
    {
        const char* Str = *Line;
        // OnRelease is tested only for a release, and a match moves Str past the word, so the
        // viewport receives just the command behind it. Other lines of a release go to Exec, where
        // a BUTTON line clears its variable.
        if (EventAction == IST_Press || (EventAction == IST_Release && ParseCommand(&Str, "OnRelease")))
        {
            if (Viewport)
                Viewport->Exec(Str, Ar);
        }
        else
            Exec(Str, Ar);
    }
}

UBOOL UInput::ExecButtonCommand(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    enum { Button, Pulse, Toggle, Count } Kind;
    // ParseCommand moves Str past the word only when it matches, so each test starts from the same
    // text.
    if (ParseCommand(&Str, "BUTTON"))
        Kind = Button;
    else if (ParseCommand(&Str, "PULSE"))
        Kind = Pulse;
    else if (ParseCommand(&Str, "TOGGLE"))
        Kind = Toggle;
    else if (ParseCommand(&Str, "COUNT"))
        Kind = Count;
    else
        return 0;

    // The error of COUNT quotes what follows the command word.
    const char* Rest = Str;
    char Name[256];
    APlayerController* Controller = GetController();
    const UBOOL HaveToken = ParseToken(Str, Name, sizeof(Name), 0);
    BYTE* Value = Controller && HaveToken ? FindButtonName(Controller, Name) : nullptr;
    // Only BUTTON and PULSE fall back to the pawn; TOGGLE and COUNT work on the controller alone.
    if (!Value && Controller && HaveToken && (Kind == Button || Kind == Pulse))
        Value = FindButtonName(GetPawn(), Name);
    if (!Value)
    {
        switch (Kind)
        {
        case Toggle: Ar.Log("Bad Toggle command"); break;
        case Count: Ar.Logf("%s Bad Count command", Rest); break;
        default: Ar.Log("Bad Button command"); break;
        }
        // A bad variable name still counts as handled, so Exec does not go on to try the line as
        // an alias.
        return 1;
    }
    switch (Kind)
    {
    case Button:
        if (EventAction == IST_Press)
            *Value = 1;
        else if (EventAction == IST_Release && *Value)
            *Value = 0;
        break;
    case Pulse:
        // PULSE never clears the byte; resetting it is left to whoever reads it.
        if (EventAction == IST_Press)
            *Value = 1;
        break;
    case Toggle:
        // Flips the top bit and keeps the lower seven: 0 becomes 128 and then 0 again, 1 becomes
        // 129.
        if (EventAction == IST_Press)
            *Value ^= 0x80;
        break;
    // Counts on any action, also outside an event. The byte wraps from 255 to 0.
    case Count:
        (*Value)++;
        break;
    }
    return 1;
}

UBOOL UInput::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    // The built-in words are tried before the aliases, so an alias named like one of them is never
    // reached.
    if (ExecButtonCommand(Cmd, Ar))
        return 1;
    if (ParseCommand(&Str, "KEYNAME"))
    {
        Ar.Log(GetKeyName(appAtoi(Str)));
        return 1;
    }
    if (ParseCommand(&Str, "KEYBINDING"))
    {
        INT Key;
        char Name[256];
        // Key has no value until FindKeyName succeeds, so the binding is read only behind both
        // tests.
        if (ParseToken(Str, Name, sizeof(Name), 0) && FindKeyName(Name, Key))
            Ar.Log(*KeyBindings[Key]);
        return 1;
    }
    // An alias line comes back here through ExecInputCommands. Stopping it keeps an alias that
    // names itself, or two that name each other, from recursing without end.
    if (GExecutingAlias)
        return 0;
    char Token[256];
    Str = Cmd;
    if (!ParseToken(Str, Token, sizeof(Token), 0))
        return 0;
    const FName Name(Token, FNAME_Find);
    if (Name == NAME_None)
        return 0;
    // The first alias with the name wins. Only its stored command runs; text typed after the alias
    // name is not passed on.
    for (INT i = 0; i < ALIAS_MAX; i++)
    {
        if (Aliases[i].Alias != Name)
            continue;
        GExecutingAlias = 1;
        // Runs under the current EventAction, so the alias sends its lines to the viewport on a
        // press and to Exec otherwise, apart from OnRelease lines.
        ExecInputCommands(*Aliases[i].Command, Ar);
        GExecutingAlias = 0;
        return 1;
    }
    return 0;
}
