/*
 * Builds the client, viewport, controller and pawn that the input tests drive, and records what
 * reaches them. The fixture's constructor first calls EnsureInputClasses, which sets up the key
 * enumeration, the configuration and the input class once per process, and then wires new objects
 * together. Commands run on the controller, pawn or console pass through Record into GExecLog,
 * which all fixtures share and each constructor clears. Script messages to the master end in
 * RecordMessage, a native function standing in for the script event.
 */
#include "ClientFixture.h"

#include <cstdio>

#include "ClientTestSupport.h"
#include "core/FConfigCache.h"
#include "core/XnPackage.h"
#include "engine/XnInteractionMaster.h"
#include "materials/XnCanvas.h"
#include "tests/fixtures/EventStandIns.h"

std::vector<std::string> GExecLog;

IMPLEMENT_CLASS(ATestInputController)
IMPLEMENT_CLASS(ATestInputPawn)
IMPLEMENT_CLASS(UTestConsole)
IMPLEMENT_CLASS(UTestMaster)
IMPLEMENT_CLASS(UTestEngine)
IMPLEMENT_CLASS(UTestClient)
IMPLEMENT_CLASS(UTestViewport)
IMPLEMENT_CLASS(UTestRenderDevice)
IMPLEMENT_CLASS(UNotCanvas)

namespace
{
UBOOL Record(const char* Who, const char* Cmd, UObject* Executor)
{
    // The command "Pause" run on the pawn without an executor is kept as "Pawn:Pause@-". Returning
    // 1 tells the caller that the command was handled.
    GExecLog.push_back(std::string(Who) + ":" + Cmd + "@" + (Executor ? Executor->GetClass()->GetName() : "-"));
    return 1;
}
} // namespace

// Makes the members known to the property system, in the reverse of their order in the class.
// PF_Input marks the input variables; bNotInput and aNotInput go without it, so that a lookup
// limited to input variables can be seen to pass them over. A new member needs a line here as well
// as its declaration.
void ATestInputController::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("bNotInput"), OF_Public) UByteProperty(CPP_PROPERTY(bNotInput), "", 0);
    new (C, FName("bYAxis"), OF_Public) UByteProperty(CPP_PROPERTY(bYAxis), "", PF_Input);
    new (C, FName("bXAxis"), OF_Public) UByteProperty(CPP_PROPERTY(bXAxis), "", PF_Input);
    new (C, FName("m_bPlayerRun"), OF_Public) UByteProperty(CPP_PROPERTY(m_bPlayerRun), "", PF_Input);
    new (C, FName("bFire"), OF_Public) UByteProperty(CPP_PROPERTY(bFire), "", PF_Input);
    new (C, FName("aNotInput"), OF_Public) UFloatProperty(CPP_PROPERTY(aNotInput), "", 0);
    new (C, FName("aMouseY"), OF_Public) UFloatProperty(CPP_PROPERTY(aMouseY), "", PF_Input);
    new (C, FName("aMouseX"), OF_Public) UFloatProperty(CPP_PROPERTY(aMouseX), "", PF_Input);
    // EnsureInputClasses binds JoyV to this variable as "aLookUp", so the two spellings differ in
    // case.
    new (C, FName("alookup"), OF_Public) UFloatProperty(CPP_PROPERTY(alookup), "", PF_Input);
    new (C, FName("aturn"), OF_Public) UFloatProperty(CPP_PROPERTY(aturn), "", PF_Input);
    new (C, FName("aStrafe"), OF_Public) UFloatProperty(CPP_PROPERTY(aStrafe), "", PF_Input);
    new (C, FName("aBaseY"), OF_Public) UFloatProperty(CPP_PROPERTY(aBaseY), "", PF_Input);
}

UBOOL ATestInputController::ScriptConsoleExec(const char* Cmd, FOutputDevice&, UObject* Executor)
{
    return Record("Controller", Cmd, Executor);
}

void ATestInputPawn::StaticConstructor()
{
    new (GetClass(), FName("bDuck"), OF_Public) UByteProperty(CPP_PROPERTY(bDuck), "", PF_Input);
}

UBOOL ATestInputPawn::ScriptConsoleExec(const char* Cmd, FOutputDevice&, UObject* Executor)
{
    return Record("Pawn", Cmd, Executor);
}

UBOOL UTestConsole::ScriptConsoleExec(const char* Cmd, FOutputDevice&, UObject* Executor)
{
    return Record("Console", Cmd, Executor);
}

namespace
{

// The test master's "Process_Message": keeps each message with its life.
void RecordMessage(UObject* Context, FFrame& Stack, void*)
{
    using FParms = FMessageParms;
    // Once per message: when the globals (which hold the console) are offered.
    UTestMaster* Master = (UTestMaster*)Context;
    const FParms& P = EventParms<FParms>(Stack);
    // The fixture puts the console into GlobalInteractions, so a list without it is some other
    // list and adds nothing. The life loses its fraction: 6.5 is kept as "@6".
    if (P.Interactions.FindItem(Master->Console) != INDEX_NONE)
        Master->Messages.push_back(std::string(*P.Msg) + "@" + std::to_string((INT)P.MsgLife));
}
} // namespace

void UTestEngine::MouseDelta(UViewport*, DWORD ClickFlags, FLOAT, FLOAT)
{
    MouseEvents.push_back(ClickFlags);
}

UBOOL UTestRenderDevice::Exec(const char* Cmd, FOutputDevice&)
{
    Calls.push_back(std::string("Exec ") + Cmd);
    // Every command is recorded, but only DEVICECMD, in any case, is reported as handled.
    return !appStricmp(Cmd, "DEVICECMD");
}

void UTestRenderDevice::ReadPixels(UViewport* Viewport, FColor* Pixels)
{
    Calls.push_back("ReadPixels");
    // Pixels needs room for SizeX * SizeY entries. The first component carries the pixel's index
    // modulo 256, so pixel 257 holds 1 and neighbouring pixels can be told apart.
    for (INT i = 0; i < Viewport->SizeX * Viewport->SizeY; i++)
        Pixels[i] = FColor((BYTE)i, 2, 3, 255);
}

void EnsureInputClasses()
{
    EnsureObjectSystem();
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    // The classes the configuration names by text.
    UCanvas::StaticClass();
    UNotCanvas::StaticClass();
    UInput::StaticClass();
    UEnum* Keys = new (UInteractions::StaticClass(), FName("EInputKey"), OF_Public) UEnum(nullptr);
    // A name's position in the enumeration is its key code, so every code needs an entry, in
    // order; a skipped one would shift all names after it. Code 0x56 falls to the default and
    // becomes "IK_Key56", which the bindings below call "Key56".
    for (INT i = 0; i < IK_MAX; i++)
    {
        char Name[32];
        switch (i)
        {
        case 0x00: std::snprintf(Name, sizeof(Name), "IK_None"); break;
        case 0x01: std::snprintf(Name, sizeof(Name), "IK_LeftMouse"); break;
        case 0x57: std::snprintf(Name, sizeof(Name), "IK_W"); break;
        case 0xD7: std::snprintf(Name, sizeof(Name), "IK_Start"); break;
        case 0xE1: std::snprintf(Name, sizeof(Name), "IK_JoyY"); break;
        case 0xE9: std::snprintf(Name, sizeof(Name), "IK_JoyV"); break;
        default: std::snprintf(Name, sizeof(Name), "IK_Key%02X", i); break;
        }
        Keys->Names.AddItem(FName(Name));
    }

    GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
    GConfig->SetString("Engine.Engine", "Input", "Engine.Input");
    // The user's bindings: keys by their bare names, aliases by element.
    const char* Bindings[][2] = {
        {"W", "MoveForward"}, {"LeftMouse", "Fire"}, {"JoyY", "Axis aBaseY"}, {"JoyV", "Axis aLookUp"},
        {"Start", "Pause"},   {"Key56", "Talk"},     {"KeyCD", "Talk"},       {"KeyCC", "Vision"},
        {"Key59", "Talk"},    {"Key02", "Run"},      {"KeyE5", "MouseY"},    {"Key53", "Back"},
    };
    for (auto& B : Bindings)
        GConfig->SetString("Engine.Input", B[0], B[1], "User");
    GConfig->SetString("Engine.Input", "Aliases[0]", "(Alias=Jump,Command=\"Button bFire|OnRelease Hop\")", "User");
    // This alias has its own name as its command, so expanding it leads back to itself.
    GConfig->SetString("Engine.Input", "Aliases[1]", "(Alias=Loop,Command=\"Loop\")", "User");
    // Runs last, when the key enumeration and the bindings are in place.
    UInput::StaticInitInput();
}

FViewportFixture::FViewportFixture()
{
    EnsureInputClasses();
    GExecLog.clear();
    Engine = ConstructObject<UTestEngine>(UTestEngine::StaticClass());
    Client = ConstructObject<UTestClient>(UTestClient::StaticClass());
    Client->Init(Engine);
    Engine->Client = Client;
    Master = ConstructObject<UTestMaster>(UTestMaster::StaticClass());
    Master->Console = ConstructObject<UTestConsole>(UTestConsole::StaticClass());
    Master->GlobalInteractions.AddItem(Master->Console);
    static bool bMessageEvent = false;
    if (!bMessageEvent)
    {
        bMessageEvent = true;
        AddEventStandIn(UTestMaster::StaticClass(), "Process_Message", sizeof(FMessageParms), &RecordMessage);
    }
    Client->InteractionMaster = Master;
    Viewport = ConstructObject<UTestViewport>(UTestViewport::StaticClass(), Client);
    Controller = ConstructObject<ATestInputController>(ATestInputController::StaticClass());
    Pawn = ConstructObject<ATestInputPawn>(ATestInputPawn::StaticClass());
    Controller->Pawn = Pawn;
    Viewport->Actor = Controller;
    // The viewport already holds its input object once constructed; the fixture only borrows it.
    // Init comes after the viewport has its controller and the controller its pawn.
    Input = Viewport->Input;
    Input->Init(Viewport);
}

FViewportFixture::~FViewportFixture()
{
    // The viewport goes before the client it was created in, and the client before the engine it
    // was initialised with.
    for (UObject* Object : {(UObject*)Viewport, (UObject*)Controller, (UObject*)Pawn, (UObject*)Client,
                            (UObject*)Engine})
    {
        Object->ConditionalDestroy();
        delete Object;
    }
}
