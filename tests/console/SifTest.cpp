/*
 * Checks remote calls and DMA transfers between the game's side and the IOP, using a small server
 * that runs inside the test. A client binds to the server by number and calls it; the server
 * records what it was given in GSeen and answers with the parameters reversed, which the tests
 * compare with the receive buffer. The DMA tests copy from GBuffer into IOP memory and read it
 * back. GSeen, GEnds and the two buffers are shared and not reset between tests, so each test sets
 * what it relies on.
 */
#include <gtest/gtest.h>

#include "console/host/IopMemoryControl.h"
#include "console/host/SifServer.h"
#include "console/Addr32.h"

#include <cstring>

namespace
{

const DWORD TestServer = 0x7E570001;

struct FCallSeen
{
    // The sizes start at -1, which no call passes, so a server that never ran cannot look like one
    // called with size 0.
    DWORD Command = 0;
    INT ParamSize = -1;
    INT ReplySize = -1;
    BYTE FirstParam = 0;
    bool ReplyWasZeroed = false;
    void* Context = nullptr;
};

FCallSeen GSeen;
INT GEnds = 0;

// Answers with the parameter block reversed.
void EchoServer(DWORD Command, const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize, void* Context)
{
    GSeen.Command = Command;
    GSeen.ParamSize = ParamSize;
    GSeen.ReplySize = ReplySize;
    GSeen.FirstParam = ParamSize ? Params[0] : 0;
    GSeen.Context = Context;
    // The reply has to be inspected before the loop below writes the answer into it.
    GSeen.ReplyWasZeroed = true;
    for (INT i = 0; i < ReplySize; i++)
        GSeen.ReplyWasZeroed &= Reply[i] == 0;
    // Stops at the shorter of the two sizes: 16 parameter bytes in a reply of 32 leave the last 16
    // untouched.
    for (INT i = 0; i < ReplySize && i < ParamSize; i++)
        Reply[i] = Params[ParamSize - 1 - i];
}

void CountEnd(void* Param)
{
    // Adds the caller's weight, so a total of 5 shows that the parameter arrived and that the
    // function ran exactly once.
    GEnds += *static_cast<INT*>(Param);
}

alignas(16) BYTE GBuffer[64];
alignas(16) BYTE GOther[64];

} // namespace

TEST(Sif, BindWaitsForTheServerThenCallsItSynchronously)
{
    SifRpcClient Client;
    sceSifBindRpc(&Client, TestServer, 0);
    EXPECT_FALSE(SifRpcIsBound(&Client));
    EXPECT_EQ(sceSifCallRpc(&Client, 1, 0, GBuffer, 16, GOther, 16, nullptr, nullptr), -1);

    INT Context = 0;
    SifRegisterServer(TestServer, EchoServer, &Context);
    EXPECT_EQ(sceSifBindRpc(&Client, TestServer, 0), 0);
    ASSERT_TRUE(SifRpcIsBound(&Client));

    for (INT i = 0; i < 16; i++)
        GBuffer[i] = (BYTE)(i + 1);
    std::memset(GOther, 0xAA, sizeof(GOther));
    INT EndWeight = 5;
    GEnds = 0;
    EXPECT_EQ(sceSifCallRpc(&Client, 0x80020004, SIF_RPC_MODE_WAIT, GBuffer, 16, GOther, 32, CountEnd, &EndWeight), 0);
    EXPECT_EQ(GSeen.Command, 0x80020004u);
    EXPECT_EQ(GSeen.ParamSize, 16);
    EXPECT_EQ(GSeen.ReplySize, 32);
    EXPECT_EQ(GSeen.Context, &Context);
    EXPECT_TRUE(GSeen.ReplyWasZeroed);
    EXPECT_EQ(GOther[0], 16);
    EXPECT_EQ(GOther[15], 1);
    EXPECT_EQ(GOther[16], 0);    // the rest of the reply as the server left it
    EXPECT_EQ(GOther[32], 0xAA); // nothing past the reply size
    EXPECT_EQ(GEnds, 5);
    EXPECT_EQ(sceSifCheckStatRpc(&Client), 0);

    // Sending from and receiving into the same buffer works as on the IOP.
    EXPECT_EQ(sceSifCallRpc(&Client, 1, 0, GBuffer, 16, GBuffer, 16, nullptr, nullptr), 0);
    // The server still saw the first byte as 1, so preparing the reply did not wipe the parameters
    // sent from the same buffer.
    EXPECT_EQ(GSeen.FirstParam, 1);
    EXPECT_EQ(GBuffer[0], 16);

    // Without a reply buffer nothing comes back.
    EXPECT_EQ(sceSifCallRpc(&Client, 2, 0, GBuffer, 0, nullptr, 16, nullptr, nullptr), 0);
    // The caller asked for 16 bytes, but the server is told 0 and so writes nothing.
    EXPECT_EQ(GSeen.ReplySize, 0);
    EXPECT_EQ(GSeen.ParamSize, 0);

    // Removing the server also unbinds a client that was already bound.
    SifRegisterServer(TestServer, nullptr, nullptr);
    EXPECT_FALSE(SifRpcIsBound(&Client));
}

TEST(Sif, DmaCopiesAtOnceAndHonoursQueueAndBusyDelays)
{
    IopMemoryReset();
    const DWORD Dest = sceSifAllocIopHeap(64);
    for (INT i = 0; i < 32; i++)
        GBuffer[i] = (BYTE)(0x40 + i);

    SifDmaTransfer Transfer = { PtrToAddr32(GBuffer), Dest, 32, 0 };
    // The first number is how many transfers are refused with 0, the second how many status polls
    // answer busy before a negative one says done.
    SifSetDmaDelays(2, 3);
    EXPECT_EQ(sceSifSetDma(&Transfer, 1), 0u);
    EXPECT_EQ(sceSifSetDma(&Transfer, 1), 0u);
    const DWORD Id = sceSifSetDma(&Transfer, 1);
    EXPECT_NE(Id, 0u);
    for (INT i = 0; i < 3; i++)
        EXPECT_GE(sceSifDmaStat(Id), 0);
    EXPECT_LT(sceSifDmaStat(Id), 0);

    BYTE Back[48];
    IopMemoryRead(Dest, Back, sizeof(Back));
    EXPECT_EQ(0, memcmp(Back, GBuffer, 32));
    EXPECT_EQ(Back[32], 0);

    SifSetDmaDelays(0, 0);
    const DWORD Next = sceSifSetDma(&Transfer, 1);
    EXPECT_NE(Next, Id);
    EXPECT_LT(sceSifDmaStat(Next), 0);
}

TEST(SifDeathTest, DmaTheConsoleCouldNotDoIsFatal)
{
    const DWORD Dest = 0x20000;
    const SifDmaTransfer Misaligned = { PtrToAddr32(GBuffer + 4), Dest, 16, 0 };
    const SifDmaTransfer OddSize = { PtrToAddr32(GBuffer), Dest, 20, 0 };
    // Starts inside IOP memory but ends 16 bytes past it, so checking the start alone would not
    // catch it.
    const SifDmaTransfer Outside = { PtrToAddr32(GBuffer), IOP_MEMORY_SIZE - 16, 32, 0 };
    EXPECT_DEATH(sceSifSetDma(&Misaligned, 1), "16-byte aligned");
    EXPECT_DEATH(sceSifSetDma(&OddSize, 1), "16-byte aligned");
    EXPECT_DEATH(sceSifSetDma(&Outside, 1), "outside IOP memory");
}
