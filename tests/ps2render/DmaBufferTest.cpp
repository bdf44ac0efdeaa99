// The immediate DMA buffer, its hand-over to the deferred renderer, image
// uploads and the frame's chain, checked through what the GS stand-in
// receives when the chain is kicked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "core/FOutputDevice.h"
#include "ps2render/XnPS2Dma.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
using ::testing::HasSubstr;

// Records GError's messages without ending the run.
class FRecordingError : public FOutputDeviceError
{
public:
    std::vector<std::string> Messages;
    void Serialize(const char* V, EName) override { Messages.emplace_back(V); }
    void HandleError() override {}
};

struct FQword
{
    QWORD Lo, Hi;
};

FQword At(const BYTE* P)
{
    FQword Q;
    std::memcpy(&Q.Lo, P, 8);
    std::memcpy(&Q.Hi, P + 8, 8);
    return Q;
}

struct alignas(16) FStaticPacket
{
    BYTE Bytes[16 * 4];
};

class DmaBufferTest : public ::testing::Test
{
protected:
    FOutputDeviceError* SavedError = nullptr;
    FThrowingError Throwing;

    void SetUp() override
    {
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        ResetDeviceFrameState();
        ResetDmaBuffer();
        CurrentDeferredRenderer().InitializeFrame();
        SavedError = GError;
        GError = &Throwing;
    }
    void TearDown() override
    {
        GsHostTrace(false);
        GError = SavedError;
    }

    static FDeferredRenderer& R() { return CurrentDeferredRenderer(); }

    // Points drawn in order with colour i (R = i, G = i >> 8), Count of them:
    // 1 + 2 x Count A+D qwords.
    static void AddPoints(INT First, INT Count)
    {
        DmaAddAD(GS_REG_PRIM, GS_PRIM_POINT);
        for (INT i = First; i < First + Count; i++)
        {
            DmaAddAD(GS_REG_RGBAQ, (QWORD)(i & 0xFF) | (QWORD)((i >> 8) & 0xFF) << 8);
            DmaAddAD(GS_REG_XYZ2, (QWORD)(16 * (i & 255)) | (QWORD)(16 * ((i >> 8) & 255)) << 16);
        }
    }
    // The colours of the points the GS drew, in order.
    static std::vector<INT> DrawnPoints()
    {
        std::vector<INT> Out;
        for (const FGsTraceEntry& E : GsHostTraced())
            Out.push_back(E.V[0].R | E.V[0].G << 8);
        return Out;
    }
    static std::vector<INT> Range(INT First, INT Count)
    {
        std::vector<INT> Out;
        for (INT i = First; i < First + Count; i++)
            Out.push_back(i);
        return Out;
    }
};

TEST_F(DmaBufferTest, FlushesAtTheWorkingLimitAndTheChainDeliversEveryRegisterInOrder)
{
    // 2 tag qwords + 1 + 2 x 5887 = 11,777 qwords: one over the limit.
    AddPoints(0, 5886);
    DmaAddAD(GS_REG_RGBAQ, 0);
    EXPECT_EQ(DmaHalfUsed(), 11776);
    EXPECT_EQ(FlushDMA(0, 0), 0);
    DmaAddAD(GS_REG_RGBAQ, 0);
    EXPECT_EQ(FlushDMA(0, 0), 1);
    EXPECT_EQ(dmaFlip, 1);
    EXPECT_EQ(DmaHalfUsed(), 2);
    // The half went over in pieces, each within a block.
    EXPECT_GE(R().BlockCount(), 6);
    const INT Total = R().Total();
    EXPECT_EQ(FlushDMA(1, 0), 0);
    EXPECT_EQ(R().Total(), Total);

    GsHostTrace(true);
    R().KickFrame();
    EXPECT_EQ(DmaHostStats().Chains, 1u);
    EXPECT_EQ(DrawnPoints(), Range(0, 5886));
    EXPECT_EQ(sentDMA, 1);
}

TEST_F(DmaBufferTest, ReserveLeavesRoomAndAnOverfullHalfIsFatal)
{
    AddPoints(0, 4000);
    EXPECT_EQ(DmaHalfUsed(), 8003);
    EXPECT_EQ(FlushDMA(0, 3773), 0);
    EXPECT_EQ(FlushDMA(0, 3774), 1);

    ResetDmaBuffer();
    dmaPtr += (DMA_HALF_QWORDS - 1) * 16;
    EXPECT_THAT(FatalMessage([] { FlushDMA(0, 0); }), HasSubstr("dma overflow"));
}

TEST_F(DmaBufferTest, EmptyPacketsLeaveNoTags)
{
    // An empty half is not handed over, even when forced.
    EXPECT_EQ(FlushDMA(1, 0), 0);
    EXPECT_EQ(R().Total(), 0);
    // A packet with nothing appended disappears when closed; the one before
    // it keeps exactly its own tags.
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    CloseDmaPacket();
    OpenDmaPacket();
    CloseDmaPacket();
    EXPECT_EQ(DmaHalfUsed(), 3);
    const FQword Tag = At(dmaBuf), Gif = At(dmaBuf + 16);
    EXPECT_EQ(Tag.Lo, DmaTag(DMATAG_CNT, 2));
    EXPECT_EQ(Tag.Hi, VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | 2));
    EXPECT_EQ(Gif.Lo, 1u | 1u << 15 | (QWORD)1 << 60);
    EXPECT_EQ(Gif.Hi, 0xEu);
}

TEST_F(DmaBufferTest, SendImageQueuesTheTransferAndSendsThePixelsByReference)
{
    alignas(16) static BYTE Pixels[64 * 64];
    for (INT i = 0; i < 64 * 64; i++)
        Pixels[i] = (BYTE)(i * 7 + 3);
    EXPECT_EQ(SendImage(8192, 1, 0x13, 64, 64, 8, Pixels), 256);
    // Packet 1: BITBLTBUF, TRXPOS, TRXREG, TRXDIR, then the IMAGE tag.
    EXPECT_EQ(At(dmaBuf).Lo, DmaTag(DMATAG_CNT, 6));
    EXPECT_EQ(At(dmaBuf + 32).Lo, 0x1301200000000000ull);
    EXPECT_EQ(At(dmaBuf + 64).Lo, 64u | (QWORD)64 << 32);
    EXPECT_EQ(At(dmaBuf + 80).Hi, (QWORD)GS_REG_TRXDIR);
    EXPECT_EQ(At(dmaBuf + 96).Lo, 256u | (QWORD)2 << 58);
    // The ref tag, then a packet with TEXFLUSH.
    const FQword Ref = At(dmaBuf + 112);
    EXPECT_EQ(Ref.Lo, DmaTag(DMATAG_REF, 256, PtrToAddr32(Pixels)));
    EXPECT_EQ(Ref.Hi, VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | 256));
    EXPECT_EQ(At(dmaBuf + 160).Hi, (QWORD)GS_REG_TEXFLUSH);

    FlushDMA(1, 0);
    R().KickFrame();
    for (INT y = 0; y < 64; y += 9)
        for (INT x = 0; x < 64; x += 5)
            ASSERT_EQ(GsReadPixel(SCE_GS_PSMT8, 8192, 1, x, y), Pixels[y * 64 + x]) << x << "," << y;
}

TEST_F(DmaBufferTest, AnImageWithoutDataIsAppendedByTheCaller)
{
    // Near the limit the half is handed over first, so the pixels fit.
    AddPoints(0, 5880);
    const INT Qwords = SendImage(8192, 1, SCE_GS_PSMCT32, 8, 8, 32, nullptr);
    EXPECT_EQ(Qwords, 16);
    EXPECT_EQ(dmaFlip, 1);
    for (INT i = 0; i < Qwords; i++)
        PutQword(dmaPtr + i * 16, 0x0102030400000000ull, 0x0102030400000000ull);
    dmaPtr += Qwords * 16;
    OpenGifTag();
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    FlushDMA(1, 0);
    R().KickFrame();
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 8192, 1, 0, 0), 0u);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 8192, 1, 1, 0), 0x01020304u);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 8192, 1, 7, 7), 0x01020304u);
}

TEST_F(DmaBufferTest, AHalfWithAnImageSplitsAtItsTags)
{
    // Registers, an image by reference, registers: over 2,032 qwords each
    // side, so the hand-over cuts the DIRECT packets and keeps the ref tag
    // between them.
    alignas(16) static DWORD Pixels[16 * 16];
    for (INT i = 0; i < 256; i++)
        Pixels[i] = 0x80000000u | (DWORD)i * 0x010203u;
    AddPoints(0, 2500);
    SendImage(8192, 1, SCE_GS_PSMCT32, 16, 16, 32, Pixels);
    AddPoints(2500, 2500);
    EXPECT_EQ(FlushDMA(1, 0), 1);
    GsHostTrace(true);
    R().KickFrame();
    EXPECT_EQ(DrawnPoints(), Range(0, 5000));
    for (INT i = 0; i < 256; i += 17)
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 8192, 1, i % 16, i / 16), Pixels[i]);
}

TEST_F(DmaBufferTest, BlockLimitsOfUniqueData)
{
    static BYTE Data[2033 * 16];
    // 2,032 qwords fit an empty block; one used qword moves them on.
    EXPECT_EQ(R().AddUniqueData(Data, 2032 * 16, 0), 1);
    EXPECT_EQ(R().BlockCount(), 1);
    EXPECT_EQ(R().Used(), 2033);
    R().InitializeFrame();
    R().AddStaticData(Data);
    R().InitializeFrame();
    EXPECT_EQ(R().AddUniqueData(Data, 16, 0), 1);
    EXPECT_EQ(R().AddUniqueData(Data, 2032 * 16, 0), 1);
    EXPECT_EQ(R().BlockCount(), 2);
    EXPECT_EQ(R().Total(), 2 + 2033);

    // 2,033 qwords are refused with the block size they would need.
    FRecordingError Recording;
    GError = &Recording;
    const INT Total = R().Total();
    EXPECT_EQ(R().AddUniqueData(Data, 2033 * 16, 0), 0);
    EXPECT_EQ(R().ReserveSpace(2033 * 16, nullptr), nullptr);
    EXPECT_EQ(R().Total(), Total);
    ASSERT_EQ(Recording.Messages.size(), 2u);
    EXPECT_EQ(Recording.Messages[0], "Trying to upload too much stuff! Change DEFERRED_BLOCK_NUM_QWORDS to at least 2050!");
    GError = &Throwing;

    // A 21st block is fatal.
    R().InitializeFrame();
    for (INT b = 1; b < DEFERRED_MAX_BLOCKS; b++)
        R().CreateNewBlock();
    EXPECT_THAT(FatalMessage([] { R().CreateNewBlock(); }), HasSubstr("DeferredRenderBlock Overflow!"));
}

TEST_F(DmaBufferTest, KickOfAnEmptyChainSendsNothing)
{
    R().KickFrame();
    EXPECT_EQ(DmaHostStats().Chains, 0u);
    EXPECT_EQ(DmaGetReg(D1_CHCR), 0u);
}

TEST_F(DmaBufferTest, StaticCallsPatchedCopiesAndReservedSpaceChainTogether)
{
    // A static packet: cnt of a DIRECT A+D packet setting FOGCOL, then ret.
    static FStaticPacket Static;
    BYTE* P = Static.Bytes;
    PutQword(P, DmaTag(DMATAG_CNT, 2), VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | 2));
    PutQword(P + 16, 1 | 1 << 15 | (QWORD)1 << 60, 0xE);
    PutQword(P + 32, 0x123456, GS_REG_FOGCOL);
    PutQword(P + 48, DmaTag(DMATAG_RET, 0), 0);

    // A copied fragment whose first tag jumps to its own qword 2 over a
    // qword that would be a bad tag.
    alignas(16) BYTE Fragment[16 * 5];
    PutQword(Fragment, DmaTag(DMATAG_NEXT, 0, 0), 0);
    PutQword(Fragment + 16, ~0ull, ~0ull);
    PutQword(Fragment + 32, DmaTag(DMATAG_CNT, 2), VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | 2));
    PutQword(Fragment + 48, 1 | 1 << 15 | (QWORD)1 << 60, 0xE);
    PutQword(Fragment + 64, 0x77, GS_REG_TEXA);

    R().AddStaticData(Static.Bytes);
    INT Reserved = 0;
    BYTE* Space = (BYTE*)R().ReserveSpace(40, &Reserved);
    ASSERT_NE(Space, nullptr);
    EXPECT_EQ(Reserved, 3);
    std::memset(Space, 0xFF, 48); // skipped by the chain: would be a bad tag
    EXPECT_EQ(R().AddUniqueData(Fragment, sizeof(Fragment), 2), 1);
    EXPECT_EQ(R().Total(), 3 + 1 + 1 + 5);
    R().KickFrame();
    EXPECT_EQ(GsRegister(GS_REG_FOGCOL), 0x123456u);
    EXPECT_EQ(GsRegister(GS_REG_TEXA), 0x77u);
}
} // namespace
