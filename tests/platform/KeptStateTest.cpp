/*
 * Checks which objects lie inside the one block of memory that a restart in place leaves alone. A
 * table pairs the address and size of a global with the expected answer of IsKeptState, and the
 * block's own limits are tested after it.
 */
#include <gtest/gtest.h>

#include "console/KeptState.h"
#include "console/host/IopService.h"
#include "core/FOutputDevice.h"
#include "core/FMalloc.h"
#include "core/XnAnsi.h"
#include "core/XnPSX2.h"
#include "core/ps2malloc.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/IopLink.h"
#include "platform/MovieHooks.h"

// Which globals a restart in place keeps (the console stand-ins' state, the
// heap's own, the few engine globals that carry over) and which it restores.
TEST(KeptState, KeepsTheStandInsTheHeapAndTheCarriedGlobalsOnly)
{
    struct FCase
    {
        const char* Name;
        const void* Address;
        size_t Size;
        bool Kept;
    };
    // A row fails in either direction: when a global to be kept has moved out of the block, or
    // when one to be restored has slipped in. The name is printed with the failure, since an
    // address alone would tell little.
    const FCase Cases[] = {
        {"IOP service state", &IopServiceState(), sizeof(FIopServiceState), true},
        {"heap: max_s0", &max_s0, sizeof(max_s0), true},
        {"heap: g_bMallocInited", &g_bMallocInited, sizeof(g_bMallocInited), true},
        {"PSX2Host", &PSX2Host, sizeof(PSX2Host), true},
        {"in-memory file record", FMemFileManagerPSX2::Get(), sizeof(FMemFileManagerPSX2), true},
        {"GMalloc", &GMalloc, sizeof(GMalloc), false},
        {"GLog", &GLog, sizeof(GLog), false},
        {"GErrorHist", GErrorHist, sizeof(GErrorHist), false},
        {"GCycAcc (the clock runs on)", &GCycAcc, sizeof(GCycAcc), true},
        {"GIsRequestingExit", &GIsRequestingExit, sizeof(GIsRequestingExit), false},
        {"GBlankCallback", &GBlankCallback, sizeof(GBlankCallback), false},
        {"SRandSeed", &SRandSeed, sizeof(SRandSeed), false},
        {"GMovieHooks", &GMovieHooks, sizeof(GMovieHooks), false},
        {"g_MovPlaying", &g_MovPlaying, sizeof(g_MovPlaying), false},
        {"GTicks", &GTicks, sizeof(GTicks), false},
    };
    // Checked first because the limit checks below need a block with at least one byte in it.
    ASSERT_GT(KeptStateSize(), 0u);
    for (const FCase& C : Cases)
        EXPECT_EQ(IsKeptState(C.Address, C.Size), C.Kept) << C.Name;
    // A range that runs past the section's end is not inside it.
    const BYTE* Begin = (const BYTE*)KeptStateBegin();
    EXPECT_TRUE(IsKeptState(Begin, KeptStateSize()));
    EXPECT_FALSE(IsKeptState(Begin, KeptStateSize() + 1));
    // The end is exclusive: the first address after the block is outside it, even when no size is
    // given.
    EXPECT_FALSE(IsKeptState(Begin + KeptStateSize()));
}
