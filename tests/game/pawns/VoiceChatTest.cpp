// The voice-chat interface's natives: each reads its arguments, keeps
// nothing and answers True, in any order of calls.
#include <gtest/gtest.h>

#include "game/pawns/XnKvVoiceChat.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
using FChatNative = void (APSX2VoiceChatManagerInterface2::*)(FFrame&, void*);

// Runs the native over its arguments: True, and every argument read.
void ExpectTrue(APSX2VoiceChatManagerInterface2* Chat, FChatNative Native, const FScriptAssembler& Arguments)
{
    FScriptAssembler Code = Arguments;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(Chat);
    Stack.Code = Code.Code.data();
    UBOOL Result = 7;
    (Chat->*Native)(Stack, &Result);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(Stack.Code, Code.Code.data() + Code.Code.size() - 1);
}

FScriptAssembler Chatter(BYTE Number)
{
    FScriptAssembler A;
    A.Token(EX_ByteConst).Byte(Number);
    return A;
}
} // namespace

TEST(VoiceChat, EveryCallAnswersTrueAndKeepsNothing)
{
    auto* Chat = NewBareObject<AKvVoiceChatGameplayManager>("VoiceChat");
    using C = APSX2VoiceChatManagerInterface2;
    // Stopped before it started, a chatter removed that was never added,
    // one added with empty names.
    ExpectTrue(Chat, &C::execStopVoiceChatEngine, {});
    ExpectTrue(Chat, &C::execRemoveChatter, Chatter(3));
    ExpectTrue(Chat, &C::execAddChatter, Chatter(1).Token(EX_StringConst).Str("").Token(EX_StringConst).Str(""));
    ExpectTrue(Chat, &C::execStartVoiceChatEngine, {});
    ExpectTrue(Chat, &C::execSetLocalChatter, Chatter(0));
    ExpectTrue(Chat, &C::execMuteChatter, Chatter(1).IntConst(1));
    ExpectTrue(Chat, &C::execUnMuteChatter, Chatter(1).IntConst(0));
    ExpectTrue(Chat, &C::execActivateChatter, Chatter(2));
    ExpectTrue(Chat, &C::execDeactivateChatter, Chatter(2));
    ExpectTrue(Chat, &C::execAddToRemoteMuteList, FScriptAssembler().Token(EX_StringConst).Str("Someone"));
    ExpectTrue(Chat, &C::execChatterShouldHearUs, Chatter(1).IntConst(1).IntConst(0));
    ExpectTrue(Chat, &C::execChatterShouldNotHearUs, Chatter(1));
    ExpectTrue(Chat, &C::execAllChattersShouldHearUs, FScriptAssembler().IntConst(1).IntConst(1));
    ExpectTrue(Chat, &C::execNoChatterShouldHearUs, {});
    ExpectTrue(Chat, &C::execSetRemoteChatterHasVoicePeripheral, Chatter(4).IntConst(1));
}
