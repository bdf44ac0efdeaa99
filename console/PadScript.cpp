// The input script: pad, multitap and keyboard events by vertical blank.
#include "console/host/PadHost.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/CaseFold.h"
#include "console/KeptState.h"
#include "console/host/HostFiles.h"
#include "console/host/ClockControl.h"
#include "console/host/GsapiHost.h"

namespace
{
// Set by the line parsers and switched on in Apply; a new operation needs both.
enum EOp : BYTE
{
    OP_Press,
    OP_Release,
    OP_Stick,
    OP_Plug,
    OP_Unplug,
    OP_Kind,
    OP_Align,
    OP_Multitap,
    OP_KeyboardPlug,
    OP_KeyboardUnplug,
    OP_Key,
    OP_Voice,
};

// Op decides which of the fields mean anything; the others stay zero. Text is null except for
// OP_Voice.
struct FScriptEvent
{
    QWORD Frame;
    EOp Op;
    INT Port; // or the keyboard's device slot
    INT Slot;
    INT A; // buttons, axis, kind, on/off, key type
    INT B; // stick byte, key code
    DWORD C; // device identifier, axis value
    char* Text; // the words said (host memory, owned by the script)
};

// The script in use, in host memory; applied up to Next.
XN_KEPT FScriptEvent* GEvents = nullptr;
XN_KEPT INT GCount = 0;
XN_KEPT INT GNext = 0;

enum
{
    // The frame and the event word count too, so a voice line has room for 22 spoken words.
    MAX_TOKENS = 24,
    // Includes the closing zero, so a line may have 1023 characters.
    MAX_LINE = 1024,
    MAX_SCRIPT = 16 << 20,
};

const struct
{
    const char* Name;
    _WORD Bit;
} Buttons[] = {
    {"Select", PAD_Select}, {"L3", PAD_L3},       {"R3", PAD_R3},           {"Start", PAD_Start},
    {"Up", PAD_Up},         {"Right", PAD_Right}, {"Down", PAD_Down},       {"Left", PAD_Left},
    {"L2", PAD_L2},         {"R2", PAD_R2},       {"L1", PAD_L1},           {"R1", PAD_R1},
    {"Triangle", PAD_Triangle}, {"Circle", PAD_Circle}, {"Cross", PAD_Cross}, {"Square", PAD_Square},
};

// The index found here is cast to EPadKind in Apply, so the order must follow that enumeration.
const char* const Kinds[] = {"analog", "digital", "legacy", "other"};
// Cast to EPadAxis in the same way, so this order matters too.
const char* const Axes[] = {"rx", "ry", "lx", "ly"};

// One line being read: its tokens and where the reader is.
class FLine
{
public:
    // These point into the line buffer of PadScriptParse and die with that line; anything an event
    // keeps must be copied.
    const char* Tokens[MAX_TOKENS];
    INT Count = 0;
    INT At = 0;
    // Points to ErrorText of this same object once Fail has run, so the object must outlive every
    // use of the message.
    const char* Error = nullptr;
    char ErrorText[160];

    bool More() const { return At < Count; }
    const char* Peek() const { return At < Count ? Tokens[At] : nullptr; }

    // The next token; fails "missing <What>" when there is none.
    const char* Word(const char* What)
    {
        if (At < Count)
            return Tokens[At++];
        // The comma drops the false that Fail answers and gives the caller a null pointer instead.
        return Fail("missing %s", What), nullptr;
    }
    // The next token as a whole number in [Min, Max] (0x for hexadecimal).
    bool Number(const char* What, long long Min, long long Max, long long& Out)
    {
        const char* Token = Word(What);
        if (!Token)
            return false;
        // The base is chosen here rather than left to strtoll, so a leading zero does not mean
        // octal: 010 is ten.
        const bool Hex = Token[0] == '0' && (Token[1] == 'x' || Token[1] == 'X');
        char* End;
        // strtoll sets errno on overflow but does not clear it, so an old error would otherwise
        // refuse a good number.
        errno = 0;
        Out = std::strtoll(Token, &End, Hex ? 16 : 10);
        // End must stand at the closing zero: 12ab stops at a, and a bare 0x stops at x, so both
        // are refused.
        if (!*Token || *End || errno || (Token[0] == '-' && Hex))
            return Fail("%s '%s' is not a number", What, Token);
        if (Out < Min || Out > Max)
            return Fail("%s %s is not in %lld..%lld", What, Token, Min, Max);
        return true;
    }
    // The next token, one of Names (any case): its index.
    template <INT N>
    bool OneOf(const char* What, const char* const (&Names)[N], INT& Out)
    {
        const char* Token = Word(What);
        if (!Token)
            return false;
        // Out doubles as the loop counter and equals N after a failure, so it may be used only
        // when the answer is true.
        for (Out = 0; Out < N; Out++)
            if (appStricmp(Token, Names[Out]) == 0)
                return true;
        return Fail("unknown %s '%s'", What, Token);
    }
    // The format attribute counts the hidden this pointer as argument 1, hence 2 and 3. A message
    // too long for ErrorText is cut; false is answered so that callers can return the call
    // directly.
    bool Fail(const char* Fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list Args;
        va_start(Args, Fmt);
        std::vsnprintf(ErrorText, sizeof(ErrorText), Fmt, Args);
        va_end(Args);
        Error = ErrorText;
        return false;
    }
};

bool ParseButtons(FLine& L, FScriptEvent& E)
{
    E.A = 0;
    // The body runs before More is asked, so a press or release without a button fails. The masks
    // are joined, so one event can carry several buttons.
    do
    {
        const char* Token = L.Word("button");
        if (!Token)
            return false;
        INT i = 0;
        while (i < ARRAY_COUNT(Buttons) && appStricmp(Token, Buttons[i].Name) != 0)
            i++;
        if (i == ARRAY_COUNT(Buttons))
            return L.Fail("unknown button '%s'", Token);
        E.A |= Buttons[i].Bit;
    } while (L.More());
    return true;
}

// "pad PORT [SLOT] ..."
bool ParsePad(FLine& L, FScriptEvent& E)
{
    long long Port, Slot = 0;
    if (!L.Number("port", 0, SCE_PAD_PORTS - 1, Port))
        return false;
    const char* Next = L.Peek();
    // No pad action starts with a digit, so a digit here can only be the slot: "pad 0 2 press
    // Cross" means slot 2, "pad 0 press Cross" leaves slot 0.
    if (Next && Next[0] >= '0' && Next[0] <= '9' && !L.Number("slot", 0, SCE_PAD_SLOTS - 1, Slot))
        return false;
    E.Port = (INT)Port;
    E.Slot = (INT)Slot;
    const char* Action = L.Word("pad event");
    if (!Action)
        return false;
    INT Index;
    long long Value;
    if (appStricmp(Action, "press") == 0 || appStricmp(Action, "release") == 0)
    {
        E.Op = appStricmp(Action, "press") == 0 ? OP_Press : OP_Release;
        return ParseButtons(L, E);
    }
    for (Index = 0; Index < ARRAY_COUNT(Axes); Index++)
        if (appStricmp(Action, Axes[Index]) == 0)
        {
            E.Op = OP_Stick;
            E.A = Index;
            if (!L.Number("stick byte", 0, 255, Value))
                return false;
            E.B = (INT)Value;
            return true;
        }
    if (appStricmp(Action, "plug") == 0)
    {
        E.Op = OP_Plug;
        E.A = PADKIND_Analog;
        // Without a kind the analog default set above stands; a word that follows must be a known
        // kind.
        return !L.More() || L.OneOf("pad kind", Kinds, E.A);
    }
    if (appStricmp(Action, "unplug") == 0)
    {
        E.Op = OP_Unplug;
        return true;
    }
    if (appStricmp(Action, "kind") == 0)
    {
        E.Op = OP_Kind;
        return L.OneOf("pad kind", Kinds, E.A);
    }
    if (appStricmp(Action, "align") == 0)
    {
        // The index is the value: 1 means fail, which Apply tests for.
        static const char* const Outcomes[] = {"ok", "fail"};
        E.Op = OP_Align;
        return L.OneOf("alignment outcome", Outcomes, E.A);
    }
    return L.Fail("unknown pad event '%s'", Action);
}

bool ParseMultitap(FLine& L, FScriptEvent& E)
{
    static const char* const States[] = {"off", "on"};
    E.Op = OP_Multitap;
    return L.OneOf("multitap state", States, E.A);
}

// "keyboard SLOT plug ID" or "keyboard SLOT unplug"
bool ParseKeyboard(FLine& L, FScriptEvent& E)
{
    static const char* const Actions[] = {"plug", "unplug"};
    long long Slot, Id;
    INT Action;
    if (!L.Number("keyboard slot", 0, USBKEY_DEVICES - 1, Slot) || !L.OneOf("keyboard event", Actions, Action))
        return false;
    E.Port = (INT)Slot;
    E.Op = Action == 0 ? OP_KeyboardPlug : OP_KeyboardUnplug;
    if (Action == 0)
    {
        if (!L.Number("device identifier", 0, 0xFFFFFFFFll, Id))
            return false;
        E.C = (DWORD)Id;
    }
    return true;
}

// "key SLOT press|release CODE" or "key SLOT axis CODE VALUE"
bool ParseKey(FLine& L, FScriptEvent& E)
{
    static const char* const Actions[] = {"press", "release", "axis"};
    long long Slot, Code, Value = 0;
    INT Action;
    // The tests run left to right and each takes its token, so their order is the order of the
    // words on the line.
    if (!L.Number("keyboard slot", 0, USBKEY_DEVICES - 1, Slot) || !L.OneOf("key event", Actions, Action) ||
        !L.Number("key code", 0, 254, Code))
        return false;
    if (Action == 2 && !L.Number("axis value", -2147483648ll, 2147483647ll, Value))
        return false;
    E.Op = OP_Key;
    E.Port = (INT)Slot;
    // Relies on the USBKEY event types following USBKEY_Press in the order of Actions.
    E.A = USBKEY_Press + Action;
    E.B = (INT)Code;
    // A negative axis value passes through the unsigned field unchanged in its bits: -1 is stored
    // as 0xFFFFFFFF and Apply casts it back to -1.
    E.C = (DWORD)(INT)Value;
    return true;
}

// "voice TEXT...": the words the player says into the headset, joined by
// single blanks.
bool ParseVoice(FLine& L, FScriptEvent& E)
{
    if (!L.More())
        return L.Fail("missing words");
    size_t Length = 0;
    // One extra byte per word pays for the blank after it, or for the closing zero after the last:
    // "go left" takes 3 + 5 = 8 bytes.
    for (INT i = L.At; i < L.Count; i++)
        Length += std::strlen(L.Tokens[i]) + 1;
    E.Text = static_cast<char*>(std::malloc(Length));
    if (!E.Text)
        return L.Fail("out of host memory");
    E.Op = OP_Voice;
    char* Out = E.Text;
    // Moves L.At itself, so all tokens are used up and PadScriptParse finds nothing left over.
    for (; L.At < L.Count; L.At++)
    {
        const size_t Size = std::strlen(L.Tokens[L.At]);
        if (Out != E.Text)
            *Out++ = ' ';
        std::memcpy(Out, L.Tokens[L.At], Size);
        Out += Size;
    }
    *Out = 0;
    return true;
}

// The event words; a new kind of event adds a line.
const struct
{
    // A parser answers true with E filled in, or false after L.Fail has set the message that
    // PadScriptParse reports.
    const char* Word;
    bool (*Parse)(FLine& L, FScriptEvent& E);
} Events[] = {
    {"pad", ParsePad},
    {"multitap", ParseMultitap},
    {"keyboard", ParseKeyboard},
    {"key", ParseKey},
    {"voice", ParseVoice},
};

void Apply(const FScriptEvent& E)
{
    switch (E.Op)
    {
    case OP_Press: PadHostPress(E.Port, E.Slot, (_WORD)E.A); break;
    case OP_Release: PadHostRelease(E.Port, E.Slot, (_WORD)E.A); break;
    case OP_Stick: PadHostSetStick(E.Port, E.Slot, (EPadAxis)E.A, (BYTE)E.B); break;
    case OP_Plug: PadHostPlug(E.Port, E.Slot, (EPadKind)E.A); break;
    case OP_Unplug: PadHostUnplug(E.Port, E.Slot); break;
    case OP_Kind: PadHostSetKind(E.Port, E.Slot, (EPadKind)E.A); break;
    case OP_Align: PadHostSetAlignFails(E.Port, E.Slot, E.A == 1); break;
    case OP_Multitap: PadHostSetMultitap(E.A == 1); break;
    case OP_KeyboardPlug: UsbKeyboardPlug(E.Port, E.C); break;
    case OP_KeyboardUnplug: UsbKeyboardUnplug(E.Port); break;
    case OP_Key: UsbKeyboardEvent(E.Port, E.A, E.B, (INT)E.C); break;
    case OP_Voice: GsapiHostSay(E.Text); break;
    }
}

// Takes a null array with a count of 0, as an empty script has; freeing the null Text of other
// events does nothing.
void FreeEvents(FScriptEvent* Events, INT Count)
{
    for (INT i = 0; i < Count; i++)
        std::free(Events[i].Text);
    std::free(Events);
}

// Takes ownership of Events and frees the script before it. Applying starts again from the first
// event, so those whose frame has already passed are all applied at the next call.
void Replace(FScriptEvent* Events, INT Count)
{
    FreeEvents(GEvents, GCount);
    GEvents = Events;
    GCount = Count;
    GNext = 0;
}
} // namespace

// Builds the whole event list before installing it. On any failure the list is freed and the
// script in use is dropped as well, so a bad text leaves no script rather than the old one. Text
// needs no closing zero, as Size bounds the reading.
bool PadScriptParse(const char* Text, size_t Size, const char* Name, char* Error, INT ErrorSize)
{
    FScriptEvent* Out = nullptr;
    INT Count = 0, Capacity = 0;
    QWORD LastFrame = 0;
    INT LineNumber = 0;
    const char* Failure = nullptr;
    // Lives outside the loop because Failure may point into its ErrorText, which is still read
    // after the loop.
    FLine L;
    for (size_t At = 0; At < Size && !Failure;)
    {
        LineNumber++;
        size_t End = At;
        while (End < Size && Text[End] != '\n')
            End++;
        char Line[MAX_LINE];
        const size_t Length = End - At;
        // Steps over the newline; for a last line without one this is Size + 1, which ends the
        // loop just the same.
        const size_t Next = End + 1;
        if (Length >= MAX_LINE)
        {
            L.Fail("the line is longer than %d characters", MAX_LINE - 1);
            Failure = L.Error;
            break;
        }
        // A zero byte would end the copied line early for the string functions and silently hide
        // what follows it.
        if (std::memchr(Text + At, 0, Length))
        {
            Failure = "the line holds a zero byte";
            break;
        }
        // strtok writes zeros into what it splits, so it works on a copy, not on the caller's
        // text.
        std::memcpy(Line, Text + At, Length);
        Line[Length] = 0;
        At = Next;
        // Cuts at the first # wherever it stands, so spoken words cannot contain one.
        if (char* Comment = std::strchr(Line, '#'))
            *Comment = 0;
        L = FLine();
        // The carriage return counts as a separator, so lines ending in CR LF read like those
        // ending in LF.
        for (char* Token = std::strtok(Line, " \t\r\v\f"); Token; Token = std::strtok(nullptr, " \t\r\v\f"))
        {
            if (L.Count == MAX_TOKENS)
            {
                Failure = "the line has too many words";
                break;
            }
            L.Tokens[L.Count++] = Token;
        }
        // Blank and comment-only lines add no event but are still counted, which keeps the line
        // number in messages right. After a failure the loop condition ends the loop.
        if (Failure || L.Count == 0)
            continue;
        // Zeroed so that Text is null, and can be freed, when no words were stored.
        FScriptEvent E = {};
        long long Frame;
        if (!L.Number("frame", 0, 1ll << 48, Frame))
        {
            Failure = L.Error;
            break;
        }
        // PadHostApplyScript stops at the first event that is not yet due, so frames must not go
        // back. Equal frames are allowed and keep their order in the text.
        if ((QWORD)Frame < LastFrame)
        {
            L.Fail("frame %lld comes before frame %llu", Frame, (unsigned long long)LastFrame);
            Failure = L.Error;
            break;
        }
        E.Frame = LastFrame = (QWORD)Frame;
        const char* Word = L.Word("event");
        INT i = 0;
        while (Word && i < ARRAY_COUNT(Events) && appStricmp(Word, Events[i].Word) != 0)
            i++;
        if (!Word)
            Failure = L.Error;
        else if (i == ARRAY_COUNT(Events))
        {
            L.Fail("unknown event '%s'", Word);
            Failure = L.Error;
        }
        else if (!Events[i].Parse(L, E))
            Failure = L.Error;
        else if (L.More())
        {
            L.Fail("unexpected '%s'", L.Peek());
            Failure = L.Error;
        }
        if (Failure)
        {
            std::free(E.Text);
            break;
        }
        if (Count == Capacity)
        {
            Capacity = Capacity ? Capacity * 2 : 64;
            // Kept apart from Out because a failed realloc leaves the old block alive, and it is
            // freed after the loop. Room goes 64, 128, 256 and so on.
            FScriptEvent* Grown = static_cast<FScriptEvent*>(std::realloc(Out, sizeof(FScriptEvent) * Capacity));
            if (!Grown)
            {
                std::free(E.Text);
                Failure = "out of host memory";
                break;
            }
            Out = Grown;
        }
        // Copies the structure, and with it passes the ownership of Text to the list.
        Out[Count++] = E;
    }
    if (Failure)
    {
        if (Error && ErrorSize > 0)
            std::snprintf(Error, ErrorSize, "%s:%d: %s", Name ? Name : "", LineNumber, Failure);
        FreeEvents(Out, Count);
        Replace(nullptr, 0);
        return false;
    }
    Replace(Out, Count);
    return true;
}

bool PadScriptLoad(const char* FileName, char* Error, INT ErrorSize)
{
    std::string Text;
    const FHostFileRead Read = HostFileReadWhole(FileName, MAX_SCRIPT, true, Text);
    if (Read.Result != HOSTREAD_Done)
    {
        if (Error && ErrorSize > 0)
        {
            char Why[128];
            HostFileReadWhy(Read, MAX_SCRIPT, Why, sizeof(Why));
            std::snprintf(Error, ErrorSize, "%s: the script %s", FileName ? FileName : "", Why);
        }
        // A file that cannot be read clears the script, as a text that cannot be parsed does.
        Replace(nullptr, 0);
        return false;
    }
    return PadScriptParse(Text.data(), Text.size(), FileName, Error, ErrorSize);
}

// Called at the start of the library functions that look at pads, so events take effect at calls,
// not at the blank itself. With a press at frame 10 and its release at 12, calls at frames 9 and
// 15 apply both at 15 and the program never sees the button held.
void PadHostApplyScript()
{
    if (GNext >= GCount)
        return;
    const QWORD Now = ClockVblankCount();
    while (GNext < GCount && GEvents[GNext].Frame <= Now)
        Apply(GEvents[GNext++]);
}
