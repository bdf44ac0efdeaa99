/*
 * Runs the sound calls on a virtual clock and checks the samples that land in a WAV file. A test
 * puts blocks in IOP memory, starts a looping transfer, advances time by vblanks, then closes the
 * sink before it reads the file back. Clock, IOP memory and host sound state outlive a single
 * test, so the fixture resets them before each one and restores the real clock afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Spu.h"
#include "console/host/ClockControl.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/SpuHost.h"
#include "fixtures/HostTree.h"

namespace
{

// The sink's samples after the 44-byte header.
std::vector<SWORD> Samples(const fs::path& Path)
{
    const std::string Bytes = ReadFile(Path);
    std::vector<SWORD> Out;
    // Starting at 44 makes a file with no samples give an empty vector, and i + 1 drops an odd
    // last byte. The BYTE casts stop a negative char from sign-extending over the high byte: FF 7F
    // must give 0x7FFF.
    for (size_t i = 44; i + 1 < Bytes.size(); i += 2)
        Out.push_back((SWORD)((BYTE)Bytes[i] | (BYTE)Bytes[i + 1] << 8));
    return Out;
}

class SpuTest : public ::testing::Test
{
protected:
    fs::path Top;
    void SetUp() override
    {
        Top = MakeTempDir("spu");
        ClockStart(CLOCK_Virtual);
        IopMemoryReset();
        IopServiceReset();
        SpuHostReset();
        ASSERT_TRUE(SpuHostOpenSink((Top / "out.wav").c_str()));
    }
    void TearDown() override
    {
        // The loop would otherwise still be running when the sink closes. Tests that closed the
        // sink themselves close it again here, so the result is ignored.
        sceSdRemote(1, SD_REMOTE_BlockTrans, 0, SD_TRANS_MODE_STOP);
        SpuHostCloseSink();
        ClockStart(CLOCK_Real);
        fs::remove_all(Top);
    }
    // A ring of Blocks blocks whose block b holds left b * 10 + 1, right -(b * 10 + 1).
    DWORD MakeRing(INT Blocks)
    {
        const DWORD Ring = sceSifAllocIopHeap((DWORD)Blocks * SPU_BLOCK_BYTES);
        std::vector<BYTE> Bytes(SPU_BLOCK_BYTES);
        for (INT b = 0; b < Blocks; b++)
        {
            for (INT i = 0; i < SPU_BLOCK_FRAMES; i++)
            {
                appPutLE16(&Bytes[i * 2], (_WORD)(b * 10 + 1));
                // A block is planar: 256 left samples fill bytes 0 to 511 and the right ones start
                // at byte 512.
                appPutLE16(&Bytes[512 + i * 2], (_WORD)-(b * 10 + 1));
            }
            IopMemoryWrite(Ring + (DWORD)b * SPU_BLOCK_BYTES, Bytes.data(), SPU_BLOCK_BYTES);
        }
        return Ring;
    }
};

TEST_F(SpuTest, WithoutATransferTheOutputIsSilence)
{
    ClockVblanks(10);
    ASSERT_TRUE(SpuHostCloseSink());
    const std::vector<SWORD> Out = Samples(Top / "out.wav");
    EXPECT_EQ(Out.size(), 10u * 960 * 2);
    for (SWORD S : Out)
        ASSERT_EQ(S, 0);
}

TEST_F(SpuTest, ALoopingTransferPlaysItsRingBlockAfterBlock)
{
    sceSdRemoteInit();
    sceSdRemote(0, SD_REMOTE_Init, 0);
    sceSdRemote(1, SD_REMOTE_SetParam, SD_P_BVOLL, 0x7FFF);
    sceSdRemote(1, SD_REMOTE_SetParam, SD_P_BVOLR, 0x4000);
    const DWORD Ring = MakeRing(4);
    sceSdRemote(1, SD_REMOTE_BlockTrans, 0, SD_TRANS_MODE_WRITE_LOOP, (int)Ring, 4 * SPU_BLOCK_BYTES);
    // The status is the address of the next block to fetch, already one block in before any time
    // passes.
    EXPECT_EQ((DWORD)sceSdRemote(1, SD_REMOTE_BlockTransStatus, 0), Ring + SPU_BLOCK_BYTES);
    ClockVblanks(1); // 960 frames: blocks 0 to 3 have been fetched
    EXPECT_EQ((DWORD)sceSdRemote(1, SD_REMOTE_BlockTransStatus, 0), Ring);
    ClockVblanks(1); // 1,920 frames: the eighth block (the ring's last) plays
    EXPECT_EQ((DWORD)sceSdRemote(1, SD_REMOTE_BlockTransStatus, 0), Ring);
    ASSERT_TRUE(SpuHostCloseSink());
    const std::vector<SWORD> Out = Samples(Top / "out.wav");
    ASSERT_EQ(Out.size(), 1920u * 2);
    struct FCase
    {
        // Frame / 256 modulo 4 picks the ring block: frame 1919 is in block 7, so ring block 3
        // with left 31. Its right sample of -31 halves to -15.5 and becomes -15.
        INT Frame;
        SWORD Left, Right;
    } const Cases[] = {{0, 1, 0}, {255, 1, 0}, {256, 11, -5}, {767, 21, -10}, {1024, 1, 0}, {1919, 31, -15}};
    // The right side plays at half volume, truncated toward zero.
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Out[C.Frame * 2], C.Left) << C.Frame;
        EXPECT_EQ(Out[C.Frame * 2 + 1], C.Right) << C.Frame;
    }
    EXPECT_EQ(SpuHostState().BlocksPlayed, 8u);
}

TEST_F(SpuTest, UnityAtBothMaxima)
{
    // Scaling by 0x7FFF / 0x8000 would turn 32767 into 32766, so the top volume has to act as
    // exactly 1.
    sceSdRemote(1, SD_REMOTE_SetParam, SD_P_BVOLL, 0x7FFF);
    sceSdRemote(1, SD_REMOTE_SetParam, SD_P_BVOLR, 0x7FFF);
    const DWORD Ring = sceSifAllocIopHeap(SPU_BLOCK_BYTES);
    BYTE Bytes[4] = {0xFF, 0x7F, 0x00, 0x80}; // 32767, -32768
    IopMemoryWrite(Ring, Bytes, 4);
    IopMemoryWrite(Ring + 512, Bytes, 4);
    sceSdRemote(1, SD_REMOTE_BlockTrans, 0, SD_TRANS_MODE_WRITE_LOOP, (int)Ring, SPU_BLOCK_BYTES);
    ClockVblanks(1);
    ASSERT_TRUE(SpuHostCloseSink());
    const std::vector<SWORD> Out = Samples(Top / "out.wav");
    EXPECT_EQ(Out[0], 32767);
    EXPECT_EQ(Out[1], 32767);
    EXPECT_EQ(Out[2], -32768);
    EXPECT_EQ(Out[3], -32768);
}

TEST(SpuDeathTest, CallsItDoesNotServeAreFatal)
{
    EXPECT_DEATH(sceSdRemote(1, 0x8123, 0), "remote command 0x8123 is not served");
    EXPECT_DEATH(sceSdRemote(1, SD_REMOTE_SetParam, 0x0D80, 1), "parameter 0x0d80 is not served");
    EXPECT_DEATH(sceSdRemote(1, SD_REMOTE_BlockTrans, 0, SD_TRANS_MODE_WRITE_LOOP, 0x10008, 1024), "looping transfer");
}

} // namespace
