/*
 * Checks the allocators for the sound processor's memory and the IOP's, and the transfers that
 * fill them. The waveform area lies between the stream voices' buffers and the reverb's work area,
 * so the voice count and reverb setting have to be in place before an allocator starts. Addresses
 * are compared exactly, since rounding to 64 bytes and the order of allocation decide them.
 * Transfers are started and then synchronised until they finish, and the log of IOP commands shows
 * the sizes that were really sent.
 */
#include "fixtures/SoundEngine.h"

#include "console/host/IopMemoryControl.h"
#include "console/host/IopSoundModule.h"
#include "sound/core/SndEngineConf.h"
#include "sound/core/SndFile.h"
#include "sound/core/SndSubBlock.h"
#include "sound/render/SndSoundMemory.h"

namespace
{

class SndSoundMemoryTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        // Both settings move the bounds of the waveform area. The addresses in these tests hold
        // for two voices, and for no reverb unless a test enables it.
        SND_fn_vSetNumberOfIOPStreamVoices(2);
        SND_fn_vEnableReverb(0);
    }
    void TearDown() override
    {
        // The allocators are shut down while the engine is still up, so the next test can start
        // one of another kind.
        SND_fn_vDesInitSPUMem();
        SND_fn_vDesInitIOPMem();
        SoundEngineTest::TearDown();
    }
    static void StartLinear()
    {
        const _tdstSoundMemoryAllocator Linear = {SND_E_ALLOC_LINEAR, nullptr, 0, nullptr, 0};
        ASSERT_EQ(SND_fn_eInitSPUMem(&Linear), 1);
    }
    static DWORD Spu(INT Size, INT Cluster = SND_C_INVALID_VALUE)
    {
        void* p = SND_fn_pvMallocSPU(Size, Cluster);
        // Zero can stand for failure because the waveform area starts well above it, at 0xD010.
        return p ? PtrToAddr32(p) : 0;
    }
};

TEST_F(SndSoundMemoryTest, TheWaveformAreaLiesBetweenTheStreamVoicesAndTheReverb)
{
    EXPECT_EQ(SND_fn_ulGetSPULowestAddressWav(), 0xD010u);
    // This is 0x1FFFFF - 128, so even with reverb off 128 bytes stay reserved, the same size as
    // effect type 0 needs below.
    EXPECT_EQ(SND_fn_ulGetSPUHighestAddressWav(), 0x1FFF7Fu);
    StartLinear();
    EXPECT_EQ(Spu(1), 0xD010u);
    EXPECT_EQ(Spu(100), 0xD050u); // 1 byte took 64
    // The 100 bytes took 128, so the cursor is at 0xD0D0. Room is the largest multiple of 64 that
    // still fits. One byte more rounds up by another 64 and fails, and the failure leaves the
    // cursor where it was.
    const INT Room = (0x1FFF7F - 0xD0D0) & ~63;
    EXPECT_EQ(Spu(Room + 1), 0u);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Not enough SPU memory available."));
    EXPECT_EQ(Spu(Room), 0xD0D0u);
    EXPECT_EQ(Spu(0), 0u);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Malloc fails, invalid alloc size."));

    // With reverb the hall's work area is kept at the top, whatever the presets.
    const BYTE Presets[40] = {1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              2, 0, 0, 0, 1};
    const _SND_tdstReverbPresetList List = {const_cast<BYTE*>(Presets), 2};
    SND_fn_vSetReverbPresetList(&List);
    SND_fn_vEnableReverb(1);
    EXPECT_EQ(SND_fn_ulGetSPUHighestAddressWav(), 0x1FFFFFu - 44512u);
    EXPECT_EQ(SND_fn_eInitSpuReverb(), 1);
    EXPECT_EQ(SND_fn_lGetSpuBiggestReverb(), 5);
    EXPECT_EQ(SND_fn_lGetSpuBiggestReverbSize(), 44512);
    struct FCase
    {
        INT Type, Bytes;
    } const Sizes[] = {{0, 128}, {1, 9920}, {6, 63168}, {8, 98368}, {9, 15360}, {10, 0}, {-1, 0}};
    // Types 10 and -1 are outside the table and need 0 bytes.
    for (const FCase& C : Sizes)
        EXPECT_EQ(fn_lGetEffectRequiredSize(C.Type), C.Bytes) << C.Type;
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Invalid effect type."));
}

// A free marks its block; the cursor falls back over free blocks at the top
// only, so the blocks after a freed one keep their waveforms.
TEST_F(SndSoundMemoryTest, ALinearFreeKeepsTheBlocksAfterIt)
{
    StartLinear();
    // A is at 0xD010, B at 0xD050 and C at 0xD0D0, which leaves the cursor at 0xD110.
    const DWORD A = Spu(64), B = Spu(128), C = Spu(64);
    SND_fn_vFreeSPU(Addr32ToPtr(A));
    EXPECT_EQ(SndSpuLinearCursor(), (INT)(C + 64));
    EXPECT_EQ(Spu(64), C + 64); // not over B
    SND_fn_vFreeSPU(Addr32ToPtr(C + 64));
    SND_fn_vFreeSPU(Addr32ToPtr(C));
    // The cursor stops at C because B, just below it, is still in use.
    EXPECT_EQ(SndSpuLinearCursor(), (INT)C);
    SND_fn_vFreeSPU(Addr32ToPtr(B)); // B and the freed A below it
    EXPECT_EQ(SndSpuLinearCursor(), (INT)A);
    SndReportsClear();
    // B is already free and now lies above the cursor, so a second free is reported.
    SND_fn_vFreeSPU(Addr32ToPtr(B));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Error while freeing SPU memory."));
}

TEST_F(SndSoundMemoryTest, ClustersInCreationOrder)
{
    SND_fn_vEnableReverb(1);
    const DWORD Highest = SND_fn_ulGetSPUHighestAddressWav();
    // Ids 7 and 9 take 2048 + 4096 bytes, so the last cluster would start at 0xE810. Its size is
    // that of the whole area and would only fit at 0xD010.
    const _tdstMemoryClusterDesc Desc[] = {{7, 2, 1024}, {9, 1, 4096}, {8, 1, (INT)((Highest - 0xD010) & ~63u)}};
    const _tdstSoundMemoryAllocator Clusters = {SND_E_ALLOC_CLUSTER, Desc, 3, nullptr, 0};
    // A cluster that doesn't fit is left out and reported, but the allocator still starts with the
    // others.
    ASSERT_EQ(SND_fn_eInitSPUMem(&Clusters), 1);
    // The last cluster would reach into the reverb area: not made.
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Cluster beyond the waveform area"));
    EXPECT_EQ(Spu(10, 8), 0u);
    const DWORD First = Spu(1000, 7), Second = Spu(1000, 7);
    EXPECT_EQ(First, 0xD010u);
    EXPECT_EQ(Second, 0xD410u);
    EXPECT_EQ(Spu(1000, 7), 0u);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "no more free cluster."));
    SND_fn_vFreeSPU(Addr32ToPtr(Second));
    EXPECT_EQ(Spu(1000, 7), Second);
    // Without an id (-2): the first free cluster large enough.
    EXPECT_EQ(Spu(2000), 0xD810u);
    // The cluster of id 9 was the last free one, so even 10 bytes can't be had now.
    EXPECT_EQ(Spu(10), 0u);

    SND_fn_vDesInitSPUMem();
    // The first size isn't a multiple of 64. The second is, so it gets as far as the check of the
    // count.
    const _tdstMemoryClusterDesc Bad[][1] = {{{1, 1, 100}}, {{1, 0, 64}}};
    const char* Messages[] = {"Invalid cluster size.", "Invalid number of clusters."};
    for (INT i = 0; i < 2; i++)
    {
        const _tdstSoundMemoryAllocator A = {SND_E_ALLOC_CLUSTER, Bad[i], 1, nullptr, 0};
        EXPECT_EQ(SND_fn_eInitSPUMem(&A), 0);
        EXPECT_TRUE(SndReported(SND_ERR_REQUEST, Messages[i]));
        // A failed start is also shut down, so the second case begins from the same state as the
        // first.
        SND_fn_vDesInitSPUMem();
    }
}

TEST_F(SndSoundMemoryTest, TheFastIopBlockAndTheIopHeap)
{
    void* Fast = SND_fn_pvFastMallocIOP(32768);
    ASSERT_NE(Fast, nullptr);
    // There is a single fast block of 32768 bytes. While it is taken, a request of any size goes
    // to the IOP heap and is reported.
    void* Second = SND_fn_pvFastMallocIOP(16);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Allocating dynamically on IOP"));
    SND_fn_vFastFreeIOP(Fast);
    SndReportsClear();
    void* Large = SND_fn_pvFastMallocIOP(32769);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Allocating dynamically on IOP"));
    // The fast block was free, yet 32769 bytes went to the heap for being one byte too large. A
    // small request still gets the block.
    EXPECT_EQ(SND_fn_pvFastMallocIOP(100), Fast);
    SND_fn_vFastFreeIOP(Fast);
    SND_fn_vFastFreeIOP(Second);
    SND_fn_vFastFreeIOP(Large);

    // IOP waveforms (kind 3) come from the IOP heap.
    const _tdstSoundMemoryAllocator Linear = {SND_E_ALLOC_LINEAR, nullptr, 0, nullptr, 0};
    ASSERT_EQ(SND_fn_eInitIOPMem(&Linear), 1);
    // Measured after the allocator has started, so its own use of the heap doesn't count in the
    // comparison.
    const DWORD Free = IopHeapTotalFree();
    void* Block = SND_fn_pvMallocSubBlock(1000, nullptr, SND_E_SUBBLOCK_IOP);
    ASSERT_NE(Block, nullptr);
    EXPECT_LT(IopHeapTotalFree(), Free);
    SND_fn_vFreeSubBlock(Block, SND_E_SUBBLOCK_IOP);
    EXPECT_EQ(IopHeapTotalFree(), Free);
    EXPECT_EQ(SND_fn_pvMallocSubBlock(64, nullptr, SND_E_SUBBLOCK_INVALID), nullptr);
}

TEST_F(SndSoundMemoryTest, ASoundProcessorTransferGoesInWholeUnits)
{
    StartLinear();
    const DWORD Dest = Spu(4112);
    alignas(16) static BYTE Source[4112 + 16];
    for (INT i = 0; i < 4112; i++)
        Source[i] = (BYTE)(i * 7);
    IopLogClear();
    void* H = SND_fn_hStartAsyncSubBlockTransfer(Source, Addr32ToPtr(Dest), 4112, SND_E_SUBBLOCK_SPU);
    ASSERT_NE(H, nullptr);
    INT Status = SND_E_TRANSFER_RUNNING, Steps = 0;
    // The limit of ten steps turns a transfer that never ends into a failed check instead of a
    // hang.
    while (Status == SND_E_TRANSFER_RUNNING && Steps++ < 10)
        Status = SND_fn_eSynchAsyncSubBlockTransfer(H);
    EXPECT_EQ(Status, SND_E_TRANSFER_DONE);
    const INT Command = IopLogFind(SNDCMD_SpuTransfer);
    ASSERT_GE(Command, 0);
    EXPECT_EQ(IopLogEntry(Command).Word(2), Dest);
    // Sizes are sent in units of 64 bytes: 4112 is 64 units and 16 bytes, so 65 units go out, 4160
    // bytes.
    EXPECT_EQ(IopLogEntry(Command).Word(3), 4160u);
    EXPECT_GE(IopLogFind(SNDCMD_SpuTransferDone), 0);
    EXPECT_EQ(std::memcmp(IopSoundMemory() + Dest, Source, 4112), 0);
    // A block without the transfer's tag is no handle.
    DWORD NotAHandle[4] = {0x55667788, 0, 0, 0};
    EXPECT_EQ(SND_fn_eSynchAsyncSubBlockTransfer(NotAHandle), SND_E_TRANSFER_INVALID);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Invalid sound transfer handle."));

    // A rounded end reaching the highest address is refused.
    const DWORD Last = SND_fn_ulGetSPUHighestAddressWav() - 4100;
    H = SND_fn_hStartAsyncSubBlockTransfer(Source, Addr32ToPtr(Last), 4100, SND_E_SUBBLOCK_SPU);
    // Unrounded, the data would end exactly at the highest address. Rounded up to 4160 bytes it
    // ends 60 bytes beyond, and the refusal shows in the status at synchronisation.
    EXPECT_EQ(SND_fn_eSynchAsyncSubBlockTransfer(H), SND_E_TRANSFER_FAILED);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Cannot transfer audio data: invalid SPU address."));

    // Main memory: copied at the first synchronisation.
    BYTE Copy[16] = {};
    H = SND_fn_hStartAsyncSubBlockTransfer(Source, Copy, 16, SND_E_SUBBLOCK_MAIN);
    EXPECT_EQ(SND_fn_eSynchAsyncSubBlockTransfer(H), SND_E_TRANSFER_DONE);
    EXPECT_EQ(std::memcmp(Copy, Source, 16), 0);
}

TEST_F(SndSoundMemoryTest, AFileGoesToSoundMemoryInPieces)
{
    StartLinear();
    // 20000 samples of two bytes give 40000 bytes, more than one piece can carry.
    const std::string Bytes = SoundDataBuilder::PcmBytes(SoundDataBuilder::Noise(20000, 1, 5));
    SoundDataBuilder::Write(Host, "Wave.bin", Bytes);
    const INT File = SND_fn_hOpenFileReadSnd("Wave.bin");
    ASSERT_NE(File, OPENFILESND_FAILED);
    const DWORD Dest = Spu(40000);
    IopLogClear();
    EXPECT_EQ(SND_fn_lSubBlockTransfer(File, 40000, Addr32ToPtr(Dest), SND_E_SUBBLOCK_SPU), 40000);
    EXPECT_EQ(std::memcmp(IopSoundMemory() + Dest, Bytes.data(), 40000), 0);
    const INT First = IopLogFind(SNDCMD_SpuTransfer);
    ASSERT_GE(First, 0);
    // A piece holds at most 32768 bytes. The remaining 7232 are exactly 113 units of 64, so the
    // second piece needs no rounding.
    EXPECT_EQ(IopLogEntry(First).Word(3), 32768u);
    EXPECT_EQ(IopLogEntry(IopLogFind(SNDCMD_SpuTransfer, First + 1)).Word(3), 7232u);
    // Past the file's end: nothing, reported.
    EXPECT_EQ(SND_fn_lSubBlockTransfer(File, 100, Addr32ToPtr(Dest), SND_E_SUBBLOCK_SPU), 0);
    // The first transfer read all 40000 bytes and left the file at its end, so another 100 can't
    // be read.
    EXPECT_TRUE(SndReported(SND_ERR_READ, "problem while reading input data from file."));
    SND_fn_vCloseFileSnd(File);
}

} // namespace
