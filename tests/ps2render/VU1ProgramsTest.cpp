// The stored microprogram packets: their sizes and what the VIF makes of
// them when the frame's chain calls one.
#include <gtest/gtest.h>

#include <cstring>

#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/vu1/XnVU1Programs.h"

namespace
{
struct FProgramCase
{
    INT Id;
    INT Bytes;
    DWORD Mask;
};

TEST(VU1Programs, EachPacketUploadsItsProgramAndSetsTheUnpackMode)
{
    const FProgramCase Cases[] = {{0, 8464, 0xFCFCFCFC}, {5, 8848, 0xFCFCFCFC}, {6, 7744, 0xFCFCFCFC},
                                  {1, 3552, 0x3F3F3F3F}, {7, 4080, 0x3F3F3F3F}, {3, 1872, 0},
                                  {9, 4768, 0},          {12, 720, 0},          {10, 2304, 0}};
    for (const FProgramCase& C : Cases)
    {
        SCOPED_TRACE(C.Id);
        const FVU1ProgramPacket& P = VU1ProgramPacket(C.Id);
        ASSERT_NE(P.Packet, nullptr);
        EXPECT_EQ(P.Bytes, C.Bytes);
        // The DMA controller reads whole quadwords, so a packet has to start on a 16-byte boundary
        // to be called in place.
        EXPECT_EQ((uintptr_t)P.Packet % 16, 0u);
        // One ret tag over the rest.
        QWORD Tag;
        std::memcpy(&Tag, P.Packet, 8);
        // The count leaves out the tag's own quadword: 8464 bytes are 529 quadwords, so the tag
        // must say 528. A larger count would run past the end of the packet.
        EXPECT_EQ(Tag, DmaTag(DMATAG_RET, (DWORD)(C.Bytes / 16 - 1)));

        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        // Filling the start of micro memory after the reset means the mark and the id found below
        // must come from this packet, not from the program of the case before.
        std::memset(Vu1MicroMemory(), 0xAB, 16);
        ResetDeviceFrameState();
        ResetDmaBuffer();
        FDeferredRenderer& R = CurrentDeferredRenderer();
        R.InitializeFrame();
        R.AddStaticData(const_cast<BYTE*>(P.Packet));
        R.KickFrame();
        EXPECT_EQ(std::memcmp(Vu1MicroMemory(), "VU1P", 4), 0);
        DWORD Id;
        std::memcpy(&Id, Vu1MicroMemory() + 4, 4);
        EXPECT_EQ(Id, (DWORD)C.Id);
        EXPECT_EQ(Vif1State().Cl, 4u);
        EXPECT_EQ(Vif1State().Wl, 4u);
        EXPECT_EQ(Vif1State().Mask, C.Mask);
    }
    // An id without a stored program still gets an answer, with a null packet pointer to test for.
    EXPECT_EQ(VU1ProgramPacket(2).Packet, nullptr);
}
} // namespace
