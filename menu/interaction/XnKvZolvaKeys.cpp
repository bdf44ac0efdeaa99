// The road of a pad button or key into the menus: the first pad's codes are
// remapped, then press, repeat, release and stick events become menu keys
// for the top page of the first or the second input stack.
#include <cmath>

#include "core/XnPSX2.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "platform/PSX2Main.h"
#include "script/XnNative.h"

namespace
{
// The first pad's codes 0xC8..0xD7 as the menus read them; 0x0A means
// nothing to the menus.
const BYTE PadRemap[16] = {0xCE, 0xC9, 0xCF, 0x0A, 0xCB, 0xCA, 0xC9, 0xC8,
                           0xD2, 0xD3, 0xD0, 0xD1, 0xD2, 0x0A, 0xD6, 0xD4};

// The menu key of a pressed code; -1 for none. Keys 15 to 20 are the second
// pad's.
INT PressedKey(INT Key)
{
    switch (Key)
    {
    case 0xC8: case 'A': return 0;
    case 0xCB: case 'B': return 1;
    case 0xCA: case 'X': return 2;
    case 0xC9: case 'Y': return 3;
    case 0xD0: case 0x26: return 4;
    case 0xD1: case 0x28: return 5;
    case 0xD2: case 0x25: return 6;
    case 0xD3: case 0x27: return 7;
    case 0xD4: case 0x1B: return 8;
    case 0xD5: return 9;
    case 0xCE: return 10;
    case 0xCF: return 11;
    case 0xCD: return 12;
    case 0xCC: return 13;
    case 0xC5: case 'O': return 15;
    case 0xC6: case 'P': return 16;
    case 0xC3: case 'I': return 17;
    case 0xC4: case 'K': return 18;
    case 0xC1: case 'J': return 19;
    case 0xC2: case 'L': return 20;
    default: return -1;
    }
}

// Held direction codes repeat as their direction key.
INT RepeatedKey(INT Key)
{
    switch (Key)
    {
    case 0xD0: case 0x26: return 4;
    case 0xD1: case 0x28: return 5;
    case 0xD2: case 0x25: return 6;
    case 0xD3: case 0x27: return 7;
    default: return -1;
    }
}
} // namespace

void UKvZolvaInteraction::execKeyEvent(FFrame& Stack, void* Result)
{
    P_GET_BYTE(Key);
    P_GET_BYTE(Action);
    P_GET_FLOAT(Delta);
    P_FINISH;
    if (Key >= 0xC8 && Key <= 0xD7)
        Key = PadRemap[Key - 0xC8];
    *(UBOOL*)Result = ProcessKeyEvent((EInputKey)Key, (EInputAction)Action, Delta);
}

UBOOL UKvZolvaInteraction::ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta)
{
    g_bSonyDemoControl = 1;
    if (Action == IST_Press || Action == IST_Release)
    {
        const BYTE Down = Action == IST_Press;
        if (Key == 0xD4)
            g_bIsStartPressed = Down;
        else if (Key == 0xD6)
            g_bIsSelectPressed = Down;
    }
    // The demo disc's quit combination: Start and Select together.
    if (appSeconds() - g_fsonystarttime > 2.0 && g_bIsStartPressed && g_bIsSelectPressed)
    {
        GDemoMovieID = 2;
        ConsoleCommand(FString("start sonymenu"));
    }
    if (Action != IST_Axis)
        ReleaseLatches(0.4f);
    IdleTime = 0.0f;
    IdleCount = 0;
    if (!g_pInputPageStack || !g_pInputPageStack->Peek(false))
        return 0;

    INT MenuKey = -1;
    switch (Action)
    {
    case IST_Release:
    {
        INT Released;
        if (Key == 0x49 || Key == 0xCF)
        {
            g_bIsR1Pressed = 0;
            Released = 11;
        }
        else if (Key == 0x55 || Key == 0xCE)
        {
            g_bIsL1Pressed = 0;
            Released = 10;
        }
        else
            return 0;
        // A shoulder key still held repeats its key down.
        if (g_bIsL1Pressed)
            g_pInputPageStack->KeyDown((MNU_CWidget::TKey)10);
        else if (g_bIsR1Pressed)
            g_pInputPageStack->KeyDown((MNU_CWidget::TKey)11);
        else
            g_pInputPageStack->KeyUp((MNU_CWidget::TKey)Released);
        return 1;
    }
    case IST_Press:
        MenuKey = PressedKey(Key);
        if (MenuKey == 10)
            g_bIsL1Pressed = 1;
        else if (MenuKey == 11)
            g_bIsR1Pressed = 1;
        break;
    case IST_Hold:
        MenuKey = RepeatedKey(Key);
        break;
    case IST_Axis:
        if (Key == 0xFF)
        {
            if (Delta == LastAnalogValue)
                return 1;
            LastAnalogValue = Delta;
            MenuKey = 14;
        }
        else if (Key >= 0xE0 && Key <= 0xE3)
        {
            // One key per push beyond half way; the stick must come back
            // before the next.
            static const FLOAT* const Sticks[4] = {&GStrafeJoystick, &GMoveJoystick, &GStrafeJoystick1,
                                                   &GMoveJoystick1};
            static const INT Keys[4][2] = {{6, 7}, {5, 4}, {19, 20}, {18, 17}};
            const INT Axis = Key - 0xE0;
            const UBOOL Latched = Axis == 0 ? bLatchStrafe : Axis == 1 ? bLatchMove : Axis == 2 ? bLatchStrafe1
                                                                                                   : bLatchMove1;
            auto SetLatch = [this, Axis](DWORD On) {
                switch (Axis)
                {
                case 0: bLatchStrafe = On; break;
                case 1: bLatchMove = On; break;
                case 2: bLatchStrafe1 = On; break;
                default: bLatchMove1 = On; break;
                }
            };
            if (std::fabs(*Sticks[Axis]) < 0.5f)
            {
                SetLatch(0);
                return 0;
            }
            if (Latched)
                return 0;
            SetLatch(1);
            MenuKey = Keys[Axis][Delta > 0.0f];
        }
        break;
    default:
        break;
    }
    if (MenuKey < 0)
        return 0;
    if (MenuKey < 15)
    {
        g_pInputPageStack->KeyDown((MNU_CWidget::TKey)MenuKey);
        return 1;
    }
    static const INT SecondPad[6] = {0, 1, 4, 5, 6, 7};
    if (g_pInputPageStack1 && g_pInputPageStack1->Peek(false))
        g_pInputPageStack1->KeyDown((MNU_CWidget::TKey)SecondPad[MenuKey - 15]);
    return 1;
}
