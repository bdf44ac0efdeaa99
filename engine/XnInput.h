// The input object of a viewport: which keys are down, the key bindings and
// aliases of the user configuration, the input console commands, and the
// fixed key-code table that turns input events into changes of the viewing
// player controller.
#pragma once

#include "core/XnProp.h"
#include "core/XnSubsystem.h"

class UViewport;
class APawn;
class APlayerController;

// Key codes are the indices of the script enumeration "EInputKey" (entries
// "IK_" plus the key name); the table has this many entries.
enum { IK_MAX = 255 };
typedef BYTE EInputKey;

enum EInputAction
{
    IST_None = 0,
    IST_Press = 1,
    IST_Hold = 2, // also auto-repeat
    IST_Release = 3,
    IST_Axis = 4,
};

// Marks the controller's script variables that input writes: buttons are
// byte properties, axes float properties.
enum : DWORD { PF_Input = 0x00000004 };

// An alias: a name that stands for a command line.
// Members of an object: the constructor writes nothing.
struct FAlias
{
    FName Alias;
    FStringNoInit Command;

    FAlias() : Alias(E_NoInit) {}
};

class UInput : public USubsystem
{
    DECLARE_CLASS(UInput, USubsystem, CLASS_Transient | CLASS_Config, Engine)
    static const char* StaticConfigName() { return "User"; }

public:
    enum { ALIAS_MAX = 40 };

    FAlias Aliases[ALIAS_MAX];
    FStringNoInit KeyBindings[IK_MAX];
    UViewport* Viewport;
    UEnum* KeyEnum;
    INT EventAction; // of the event being processed, 0 outside processing
    FLOAT EventDelta;
    BYTE KeyDown[IK_MAX];

    // Bindings and aliases come from the class defaults; finds KeyEnum.
    UInput();
    void Serialize(FArchive& Ar) override;

    // Registers the alias struct and one configuration property per key on
    // the class, then loads the class defaults from the user configuration.
    static void StaticInitInput();

    virtual void Init(UViewport* InViewport);
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    // Keeps KeyDown; 0 for a press or hold of a key already down and for a
    // release of a key not down.
    virtual UBOOL PreProcess(INT Key, INT Action, FLOAT Delta);
    // Runs the key's table entry when the key has a binding; 0 when not.
    virtual UBOOL Process(FOutputDevice& Ar, INT Key, INT Action, FLOAT Delta);
    virtual UBOOL DirectAxis(INT Key, FLOAT Value, FLOAT Delta);
    // Feeds the held keys and scales the controller's axes to the frame.
    virtual void ReadInput(FLOAT DeltaSeconds, FOutputDevice& Ar);
    virtual void ResetInput();
    virtual const char* GetKeyName(INT Key) const;
    virtual UBOOL FindKeyName(const char* KeyName, INT& Key) const;
    virtual INT GetKey(const char* Command, UBOOL bAnalog);
    virtual void SetKey(const char* Str);
    virtual FString GetActionKey(INT Key);
    virtual BYTE* FindButtonName(UObject* Actor, const char* ButtonName) const;
    virtual FLOAT* FindAxisName(UObject* Actor, const char* ButtonName) const;
    virtual void ExecInputCommands(const char* Cmd, FOutputDevice& Ar);
    virtual void ExecInputCommandsPSX2(FOutputDevice& Ar, INT Key);
    virtual void SetScriptVar(const char* ButtonName, FOutputDevice& Ar);

private:
    // The property of an input variable of the actor's class named Name and
    // of kind Kind (byte or float property class); null when none.
    UProperty* FindInputProperty(UObject* Actor, const char* Name, UClass* Kind) const;
    // The viewport's player controller and its pawn, or null.
    APlayerController* GetController() const;
    APawn* GetPawn() const;
    // Runs a command of the key table on the controller, the pawn executing.
    void RunCommand(const char* Cmd, FOutputDevice& Ar);
    // Adds the table's axis value to the controller's axis property.
    void ApplyAxis(const char* Axis, FLOAT Speed, FLOAT DeadZone, FLOAT Direction);
    // BUTTON, PULSE, TOGGLE and COUNT.
    UBOOL ExecButtonCommand(const char* Cmd, FOutputDevice& Ar);
};

// The pads' stick values (normalised -1..1) that the walking code, the
// weapon view and the menus read, written by the pad input manager: the
// first pad's left stick, the second pad's left stick on the entry map, the
// right stick.
extern FLOAT GStrafeJoystick;
extern FLOAT GMoveJoystick;
extern FLOAT GStrafeJoystick1;
extern FLOAT GMoveJoystick1;
extern FLOAT GTurnJoystick;
extern FLOAT GLookUpJoystick;
