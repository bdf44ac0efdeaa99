/*
 * Pushes sound requests and commands through the link and checks what reaches the hosted IOP
 * module and what comes back. Requests gather on a stack, a send carries the whole stack across,
 * and the reply buffer returns ended voices and positions; the IOP log, the report list and the
 * module's state show the far side. The module is started once per process, so its state passes
 * from test to test, while log and reports are cleared before a fixture test. Commands are refused
 * until Open has run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/SoundLink.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/IopSoundModule.h"
#include "sound/core/SndError.h"
#include "sound/render/SndSxdWave.h"
#include "sound/render/SndRequestStack.h"

namespace
{

// Both buffers sit on 16-byte addresses because a command is refused when its data or reply does
// not; GSend + 4 and GReply + 8 below break that rule.
alignas(16) BYTE GSend[64];
alignas(16) BYTE GReply[SNDREPLY_Status];

class SndIOPLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartSoundLink();
        IopLogClear();
        SndReportsClear();
    }
    void TearDown() override
    {
        SND_fn_vDesInitStack();
        SND_fn_vDesInitSxdWave();
    }
    // The voice player's start opens the link.
    void Open()
    {
        SND_fn_eInitSxdWave();
        ASSERT_TRUE(SND_fn_bInitStack());
    }
    static void PushVoice(_tdeRequestTypes Type, DWORD Id)
    {
        // A voice request takes eight bytes of the stack, the type word and then this argument
        // word. The offsets worked out in the tests depend on it.
        BYTE Args[4];
        appPutLE32(Args, Id);
        SND_fn_vPushRequest(Type, Args, 4);
    }
    static DWORD StackWord(INT Offset) { return appGetLE32(static_cast<BYTE*>(SND_fn_pvGetStackHead()) + Offset); }
};

TEST_F(SndIOPLinkTest, StartUpOpensTheModuleForThisVersion)
{
    EXPECT_EQ(IopSoundModuleState().Opened, 1);
    EXPECT_FALSE(g_bInitSoundDone);
    EXPECT_NE(rpcGetMusicIOPBuffer(MUSIC_IOP_BUF_SIZE), 0u);
    EXPECT_EQ(rpcGetMusicIOPBuffer(MUSIC_IOP_BUF_SIZE + 1), 0u);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "size<=MUSIC_IOP_BUF_SIZE"));

    // A level change silences the published ring, forgets it and opens the
    // module again.
    alignas(16) static BYTE Zeros[64];
    const DWORD Ring = rpcGetMusicIOPBuffer(64);
    IopMemoryWrite(Ring, "not silent", 10);
    // These three globals publish the ring, so they are set before the call that silences it. The
    // text written first makes a zero read back meaningful.
    g_ulIOPBuffAddr = Ring;
    g_ulIOPBufferSizeBytes = 64;
    g_ulEEBufferOut = Zeros;
    Zeros[3] = 9;
    rpcReinitialize();
    BYTE Back[10];
    IopMemoryRead(Ring, Back, 10);
    EXPECT_EQ(Back[0], 0);
    EXPECT_EQ(g_ulIOPBuffAddr, 0u);
    EXPECT_EQ(g_ulEEBufferOut, nullptr);
    const INT Open = IopLogFind(SNDCMD_Init);
    ASSERT_GE(Open, 0);
    EXPECT_STREQ(IopLogEntry(Open).String(0), "10.7.2");
    EXPECT_EQ(IopLogEntry(Open).SendSize, SNDSEND_Init);
    EXPECT_EQ(IopLogEntry(Open).RecvSize, SNDREPLY_Init);
    EXPECT_FALSE(g_bInitSoundDone);
    mvClearMusicIOPBuffer(); // nothing published: nothing to do
}

TEST_F(SndIOPLinkTest, CommandsAreRefusedUntilOpenAndWhenMalformed)
{
    EXPECT_EQ(SND_fn_iIOPCommandRPC(SNDCMD_GetNbVoices, nullptr, 0, GReply, 16), -1);
    EXPECT_EQ(IopLogCount(), 0);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "IRX sound module not loaded yet."));

    Open();
    // Each case breaks one rule alone: a size of 8 or 20, or an address 4 or 8 bytes past a
    // 16-byte boundary.
    struct FCase
    {
        const void* Send;
        INT SendSize;
        void* Reply;
        INT ReplySize;
        const char* Report;
    } const Cases[] = {
        {GSend, 8, nullptr, 0, "RPC source data not multiple of 16 bytes."},
        {GSend + 4, 16, nullptr, 0, "RPC source data pointer not aligned on 16 bytes."},
        {nullptr, 0, GReply, 20, "RPC destination data not multiple of 16 bytes."},
        {nullptr, 0, GReply + 8, 16, "RPC destination data pointer not aligned on 16 bytes."},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(SND_fn_iIOPCommandRPC(SNDCMD_GetNbVoices, C.Send, C.SendSize, C.Reply, C.ReplySize), -1);
        EXPECT_TRUE(SndReported(SND_ERR_REQUEST, C.Report));
    }
    for (INT Command : {10, -1})
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(SND_fn_iIOPCommandRPC(Command, nullptr, 0, nullptr, 0), -1);
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Printed, "IOP Command #" + std::to_string(Command) + " not valid\n");
    }
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Invalid IOP command."));
    // Still empty after Open and six refused commands: opening logs no command, and a bad one
    // stops before the IOP side.
    EXPECT_EQ(IopLogCount(), 0);

    EXPECT_EQ(SND_fn_lGetNbVoiceWishedSxdWave(), IOP_SOUND_VOICES);
}

TEST_F(SndIOPLinkTest, RequestsNeverCrossABlock)
{
    Open();
    BYTE Play[40] = {};
    BYTE Effect[24] = {};
    // 506 requests of 8 bytes make 4,048. The play takes 4 + 40 = 44 and ends at 4,092, leaving
    // just the four bytes its end word needs.
    for (INT i = 0; i < 506; i++)
        PushVoice(E_REQUEST_TEST_IS_PLAYING, 1);
    ASSERT_EQ(SND_fn_iGetStackSize(), 4048);
    SND_fn_vPushRequest(E_REQUEST_PLAY, Play, 40); // its end word ends at 4,096
    EXPECT_EQ(SND_fn_iGetStackSize(), 4092);
    EXPECT_EQ(StackWord(4048), (DWORD)E_REQUEST_PLAY);

    SND_fn_vResetStack();
    // Four bytes more tip it over: 28 for the effect and 503 x 8 = 4,024 make 4,052. A play there
    // would end at 4,096 with no room for an end word, so the end word goes at 4,052 and the play
    // at 4,100, ending at 4,144.
    SND_fn_vPushRequest(E_REQUEST_SET_EFFECT, Effect, 24);
    for (INT i = 0; i < 503; i++)
        PushVoice(E_REQUEST_TEST_IS_PLAYING, 1);
    ASSERT_EQ(SND_fn_iGetStackSize(), 4052);
    SND_fn_vPushRequest(E_REQUEST_PLAY, Play, 40);
    EXPECT_EQ(StackWord(4052), (DWORD)E_REQUEST_END);
    EXPECT_EQ(StackWord(4100), (DWORD)E_REQUEST_PLAY);
    EXPECT_EQ(SND_fn_iGetStackSize(), 4144);
    // The stack grew and kept what it held.
    EXPECT_EQ(StackWord(0), (DWORD)E_REQUEST_SET_EFFECT);
    EXPECT_EQ(StackWord(28), (DWORD)E_REQUEST_TEST_IS_PLAYING);
}

TEST_F(SndIOPLinkTest, AFramesRequestsGoInOneCommandAndRunInOrder)
{
    Open();
    // An empty frame: command 6 with nothing, the status still comes back.
    std::memset(GReply, 0xEE, sizeof(GReply));
    SND_fn_vSendStackToIOP(GReply);
    ASSERT_EQ(IopLogCount(), 1);
    EXPECT_EQ(IopLogEntry(0).Command, (DWORD)SNDCMD_Requests);
    EXPECT_EQ(IopLogEntry(0).SendSize, 0);
    EXPECT_EQ(IopLogEntry(0).RecvSize, SNDREPLY_Status);
    // The buffer was filled with 0xEE, so a zero here came with the reply.
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_NbEnded), 0u);

    // Past 8,192 bytes: a further block by command 7; the module runs every
    // request once, in order.
    IopLogClear();
    // 1,100 requests of 8 bytes need at least 8,800 bytes. The ids 16, 32, 48 and so on differ, so
    // a lost, repeated or swapped request shows up below.
    for (DWORD Id = 1; Id <= 1100; Id++)
        PushVoice(E_REQUEST_STOP, Id * 16);
    ASSERT_GT(SND_fn_iGetStackSize(), 8192);
    SND_fn_vSendStackToIOP(GReply);
    EXPECT_EQ(IopLogFind(SNDCMD_Requests), 0);
    EXPECT_GE(IopLogFind(SNDCMD_MoreRequests), 0);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "transfering stack in multiple blocks."));
    ASSERT_EQ(IopSoundRequestCount(), 1100);
    for (INT i = 0; i < 1100; i++)
        ASSERT_EQ(IopSoundRequest(i).Word0, (DWORD)(i + 1) * 16);
    EXPECT_EQ(SND_fn_iGetStackSize(), 0);
}

TEST_F(SndIOPLinkTest, TheModuleKeepsVoicesAndReportsThem)
{
    Open();
    BYTE Play[40] = {};
    appPutLE32(Play, 0x100);
    appPutLE32(Play + SNDPLAY_VolLeft, 16383);
    SND_fn_vPushRequest(E_REQUEST_PLAY, Play, 40);
    // Sent together with the play but pushed after it: requests run in order, so the voice exists
    // when its position is asked for.
    PushVoice(E_REQUEST_GET_POS, 0x100);
    SND_fn_vSendStackToIOP(GReply);
    ASSERT_EQ(IopSoundModuleState().NbVoices, 1);
    EXPECT_EQ(IopSoundModuleState().Voices[0].VolLeft, 16383);
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_Positions), 0x100u);
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_Positions + 8), 0u);

    // An end is reported once; a stop of the voice drops a pending one.
    IopSoundModuleEndVoice(0x100);
    SND_fn_vSendStackToIOP(GReply);
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_NbEnded), 1u);
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_Ended), 0x100u);
    SND_fn_vSendStackToIOP(GReply);
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_NbEnded), 0u);
    IopSoundModuleEndVoice(0x100);
    // The end is still pending here. The stop runs before the status is made up, so the end is not
    // reported.
    PushVoice(E_REQUEST_STOP, 0x100);
    SND_fn_vSendStackToIOP(GReply);
    EXPECT_EQ(appGetLE32(GReply + SNDSTATUS_NbEnded), 0u);
    SND_fn_vPushRequest(E_REQUEST_PLAY, Play, 40);
    SND_fn_vSendStackToIOP(GReply);
    PushVoice(E_REQUEST_STOP, 0x100);
    SND_fn_vSendStackToIOP(GReply);
    EXPECT_EQ(IopSoundModuleState().NbVoices, 0);
}

TEST_F(SndIOPLinkTest, TransfersIntoSoundMemory)
{
    Open();
    const DWORD Src = rpcGetMusicIOPBuffer(128);
    IopMemoryWrite(Src, "sound memory", 12);
    // An accepted transfer answers its id: the module numbers them from 1
    // since it started (earlier tests may have made some).
    const INT Id = (INT)IopSoundModuleState().NextTransferId + 1;
    // 128 bytes are accepted. 100 bytes are refused although they would fit, and 64 bytes placed
    // 32 before the end would run 32 past sound memory.
    struct FCase
    {
        DWORD Bytes, Dest;
        INT Answer;
    } const Cases[] = {{128, 0x1000, Id}, {100, 0, SND_SPU_TRANSFER_REFUSED}, {64, IOP_SOUND_MEMORY - 32,
                                                                               SND_SPU_TRANSFER_REFUSED}};
    for (const FCase& C : Cases)
    {
        appPutLE32(GSend, 1);
        appPutLE32(GSend + 4, Src);
        appPutLE32(GSend + 8, C.Dest);
        appPutLE32(GSend + 12, C.Bytes);
        // The command returns 0 even for a refused transfer: the refusal stands in the reply's
        // first word, not in the return value.
        ASSERT_EQ(SND_fn_iIOPCommandRPC(SNDCMD_SpuTransfer, GSend, 16, GReply, SNDREPLY_SpuTransfer), 0);
        EXPECT_EQ((INT)appGetLE32(GReply), C.Answer);
    }
    EXPECT_EQ(std::memcmp(IopSoundMemory() + 0x1000, "sound memory", 12), 0);
    appPutLE32(GSend, (DWORD)Id);
    SND_fn_iIOPCommandRPC(SNDCMD_SpuTransferDone, GSend, 16, GReply, 64);
    EXPECT_EQ(appGetLE32(GReply), 1u);
    appPutLE32(GSend, (DWORD)Id + 1); // never made
    SND_fn_iIOPCommandRPC(SNDCMD_SpuTransferDone, GSend, 16, GReply, 64);
    EXPECT_EQ(appGetLE32(GReply), 0u);
}

TEST(SndIOPLinkDeathTest, TheModuleRefusesAStackItCannotRead)
{
    // googletest runs suites named DeathTest ahead of the others, so the link may not be up yet.
    StartSoundLink();
    SND_fn_eInitSxdWave();
    alignas(16) static BYTE Stack[2 * SND_STACK_BLOCK];
    appPutLE32(Stack, 9);
    // The call dies in a child process, so the module in this one lives on for the next check.
    EXPECT_DEATH(SND_fn_iIOPCommandRPC(SNDCMD_Requests, Stack, 16, GReply, SNDREPLY_Status),
                 "unknown request type 9 at offset 0");
    // A play record whose arguments run into the next block.
    std::memset(Stack, 0, sizeof(Stack));
    // 510 stops of 8 bytes fill offsets 0 to 4,079. The play at 4,080 needs 44 bytes and would end
    // at 4,124, past 4,096.
    for (INT At = 0; At < 4080; At += 8)
        appPutLE32(Stack + At, E_REQUEST_STOP);
    appPutLE32(Stack + 4080, E_REQUEST_PLAY);
    EXPECT_DEATH(SND_fn_iIOPCommandRPC(SNDCMD_Requests, Stack, sizeof(Stack), GReply, SNDREPLY_Status),
                 "the request at offset 4080 of the stack crosses its block");
    SND_fn_vDesInitSxdWave();
}

} // namespace
