/*
 * Registers the two voice-chat classes with the script system and gives the interface class its
 * fifteen natives, each expanded from one macro. A call from script enters the exec function,
 * which takes its arguments off the stack in the order the macro lists them, closes the parameter
 * list and writes 1 into the result as a UBOOL. The arguments then go out of scope, so no state
 * passes between calls and no order of calls matters here. The manager class adds no natives and
 * inherits the whole set.
 */
#include "game/pawns/XnKvVoiceChat.h"

#include "game/XnKvNatives.h"
#include "script/XnStack.h"

// Each native needs three entries that agree on its name: DECLARE_FUNCTION in the header,
// XN_GAME_NATIVE below and a body from XN_CHAT_NATIVE. The parameter macros must match the
// script's signature in kind and order, because each one advances the stack: AddChatter reads a
// byte, then two strings, and only then may P_FINISH close the list. A missing one would leave
// script execution stranded among the arguments.
IMPLEMENT_CLASS(APSX2VoiceChatManagerInterface2)
IMPLEMENT_CLASS(AKvVoiceChatGameplayManager)

XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, StartVoiceChatEngine)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, StopVoiceChatEngine)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, SetLocalChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, AddChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, RemoveChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, MuteChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, UnMuteChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, ActivateChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, DeactivateChatter)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, AddToRemoteMuteList)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, ChatterShouldHearUs)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, ChatterShouldNotHearUs)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, AllChattersShouldHearUs)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, NoChatterShouldHearUs)
XN_GAME_NATIVE(APSX2VoiceChatManagerInterface2, SetRemoteChatterHasVoicePeripheral)

// The parameter kinds: a chatter's number, a 32-bit value, a string.
#define XN_CHAT_BYTE(Var) P_GET_BYTE(Var) (void)Var;
#define XN_CHAT_VALUE(Var) P_GET_INT(Var) (void)Var;
#define XN_CHAT_STR(Var) P_GET_STR(Var)

// A native that reads its parameters and answers True.
#define XN_CHAT_NATIVE(Func, ...)                                                                                    \
    void APSX2VoiceChatManagerInterface2::exec##Func(FFrame& Stack, void* Result)                                    \
    {                                                                                                                \
        __VA_ARGS__                                                                                                  \
        P_FINISH;                                                                                                    \
        *(UBOOL*)Result = 1;                                                                                         \
    }

XN_CHAT_NATIVE(StartVoiceChatEngine)
XN_CHAT_NATIVE(StopVoiceChatEngine)
XN_CHAT_NATIVE(SetLocalChatter, XN_CHAT_BYTE(Chatter))
XN_CHAT_NATIVE(AddChatter, XN_CHAT_BYTE(Chatter) XN_CHAT_STR(Name) XN_CHAT_STR(Address))
XN_CHAT_NATIVE(RemoveChatter, XN_CHAT_BYTE(Chatter))
XN_CHAT_NATIVE(MuteChatter, XN_CHAT_BYTE(Chatter) XN_CHAT_VALUE(Value))
XN_CHAT_NATIVE(UnMuteChatter, XN_CHAT_BYTE(Chatter) XN_CHAT_VALUE(Value))
XN_CHAT_NATIVE(ActivateChatter, XN_CHAT_BYTE(Chatter))
XN_CHAT_NATIVE(DeactivateChatter, XN_CHAT_BYTE(Chatter))
XN_CHAT_NATIVE(AddToRemoteMuteList, XN_CHAT_STR(Name))
XN_CHAT_NATIVE(ChatterShouldHearUs, XN_CHAT_BYTE(Chatter) XN_CHAT_VALUE(A) XN_CHAT_VALUE(B))
XN_CHAT_NATIVE(ChatterShouldNotHearUs, XN_CHAT_BYTE(Chatter))
XN_CHAT_NATIVE(AllChattersShouldHearUs, XN_CHAT_VALUE(A) XN_CHAT_VALUE(B))
XN_CHAT_NATIVE(NoChatterShouldHearUs)
XN_CHAT_NATIVE(SetRemoteChatterHasVoicePeripheral, XN_CHAT_BYTE(Chatter) XN_CHAT_VALUE(Value))
