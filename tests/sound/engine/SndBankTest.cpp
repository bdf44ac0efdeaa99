#include "fixtures/SoundEngine.h"

#include "console/host/IopSoundModule.h"
#include "console/host/SifServer.h"
#include "sound/core/SndBank.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndStrmFile.h"
#include "sound/render/SndSoundMemory.h"

namespace
{

using FBank = SoundDataBuilder::FBank;

class SndBankTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        ASSERT_TRUE(LoadProject(SoundDataBuilder::FProject()));
    }
    void TearDown() override
    {
        SifSetDmaDelays(0, 0);
        SoundEngineTest::TearDown();
    }
    // A mono PCM Sample of Frames frames in sound memory (block 0 of the bank).
    static std::string SpuSample(DWORD Id, DWORD Frames, DWORD Offset = 0)
    {
        SoundDataBuilder::FSampleRecord R;
        R.Id = Id;
        R.Channels = 1;
        R.Flags = 0;
        R.Module0 = 48000;      // rate
        R.Module1 = 0xFFFFFFFF; // no loop
        R.Module2 = Frames;
        R.DataOffset = Offset;
        R.Bytes = Frames * 2;
        return SoundDataBuilder::SampleRecord(R);
    }
    static FBank OneSample(DWORD EventId, const std::vector<SWORD>& Pcm)
    {
        FBank B;
        B.Events = {SoundDataBuilder::PlayEventRecord(EventId, 0)};
        B.Resources = {SpuSample(EventId + 1, (DWORD)Pcm.size())};
        B.WaveForms = {{0, SoundDataBuilder::PcmBytes(Pcm)}};
        return B;
    }
    void WriteBank(const char* Name, const FBank& B)
    {
        SoundDataBuilder::Write(Host, std::string("snd\\") + Name + ".SB1", SoundDataBuilder::Bank(B));
    }
};

TEST_F(SndBankTest, LoadLookUpAndUnload)
{
    const std::vector<SWORD> Pcm = SoundDataBuilder::Noise(1000, 1, 3);
    WriteBank("Sample", OneSample(0x500, Pcm));
    const INT Cursor = SndSpuLinearCursor();
    ASSERT_TRUE(SND_fn_bLoadBank("Sample"));
    const _SND_tdstBlockEvent* E = SND_fn_hGetSoundEventHandleFromEditorId(0x500);
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(E->ulFlags & SND_EVT_LOADED);
    const _tdstBlockResourceMem* Res = SndEvtRes(E, 2);
    ASSERT_NE(Res, nullptr);
    EXPECT_TRUE(Res->bIsLoaded);
    EXPECT_EQ(Res->ulId, 0x501u);
    // The waveform went to sound memory by commands 8 and 9.
    const DWORD Data = PtrToAddr32(Res->uRes.stSample.stSource.pvData);
    EXPECT_EQ(Data, (DWORD)Cursor);
    EXPECT_EQ(std::memcmp(IopSoundMemory() + Data, SoundDataBuilder::PcmBytes(Pcm).data(), 2000), 0);

    EXPECT_FALSE(SND_fn_bLoadBank("Sample"));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Warning: Bank is already loaded or is being loaded."));
    EXPECT_EQ(fn_eTestLoadBank(SndFindBank("Sample")), 3);
    ASSERT_TRUE(SND_fn_bUnLoadBank("Sample"));
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x500), nullptr);
    EXPECT_EQ(SndSpuLinearCursor(), Cursor); // its sound memory is free again
    EXPECT_FALSE(SND_fn_bUnLoadBank("Sample"));
    EXPECT_FALSE(SND_fn_bUnLoadBank("Never"));
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Invalid bank"));

    // Loaded again, the event table is reused; with a changed count it is new.
    FBank Two = OneSample(0x500, Pcm);
    Two.Events.push_back(SoundDataBuilder::PlayEventRecord(0x600, 0));
    WriteBank("Sample", Two);
    ASSERT_TRUE(SND_fn_bLoadBank("Sample"));
    ASSERT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x600), nullptr);
    EXPECT_TRUE(SND_fn_hGetSoundEventHandleFromEditorId(0x600)->ulFlags & SND_EVT_LOADED);
}

TEST_F(SndBankTest, TheQueue)
{
    WriteBank("First", OneSample(0x700, SoundDataBuilder::Noise(64, 1, 1)));
    WriteBank("Second", OneSample(0x700, SoundDataBuilder::Noise(64, 1, 2)));
    // An unload of a queued load drops it: the file is never opened.
    _tdstBankElement* Queued = fn_hLoadBankASync("Missing");
    ASSERT_NE(Queued, nullptr);
    EXPECT_EQ(fn_eTestLoadBank(Queued), 2);
    EXPECT_EQ(fn_hUnLoadBankASync("Missing"), Queued);
    EXPECT_EQ(fn_eTestUnLoadBank(Queued), 2);
    fn_vSynchroLoadBank();
    EXPECT_FALSE(SndReported(SND_ERR_NOT_FOUND, "Problem while opening the bank file"));

    // An id in two banks: the bank named first.
    ASSERT_TRUE(SND_fn_bLoadBank("First"));
    ASSERT_TRUE(SND_fn_bLoadBank("Second"));
    EXPECT_EQ(SndEvtRes(SND_fn_hGetSoundEventHandleFromEditorId(0x700), 2),
              &SndFindBank("First")->pResources[0]);
    ASSERT_TRUE(SND_fn_bUnLoadBank("First"));
    EXPECT_EQ(SndEvtRes(SND_fn_hGetSoundEventHandleFromEditorId(0x700), 2),
              &SndFindBank("Second")->pResources[0]);

    // Requests run in order: a pending unload, then a load of the same bank
    // cancels the unload and keeps the bank.
    EXPECT_NE(fn_hUnLoadBankASync("Second"), nullptr);
    EXPECT_EQ(SndFindBank("Second")->eState, SND_E_BANK_UNLOAD_PENDING);
    EXPECT_NE(fn_hLoadBankASync("Second"), nullptr);
    EXPECT_EQ(SndFindBank("Second")->eState, SND_E_BANK_LOAD_DONE);
    fn_vSynchroLoadBank();
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x700), nullptr);
}

// A 40,000-byte block goes as 32,768 + 7,232: the second piece is read while
// the first one is being sent.
TEST_F(SndBankTest, ABlockGoesInTwoPiecesTheSecondReadDuringTheFirstTransfer)
{
    const std::vector<SWORD> Pcm = SoundDataBuilder::Noise(20000, 1, 5);
    WriteBank("Big", OneSample(0x500, Pcm));
    SifSetDmaDelays(0, 2); // each transfer's DMA stays in flight for two polls
    IopLogClear();
    _tdstBankElement* B = fn_hLoadBankASync("Big");
    ASSERT_NE(B, nullptr);
    const CASyncBankLoader* L = SndBankLoader();
    bool Overlapped = false;
    INT Calls = 0;
    for (; fn_eTestLoadBank(B) == 2 && Calls < 1000; Calls++)
    {
        fn_vSynchroLoadBank();
        const CASyncBankLoader::_tdstBlockTransfer& T = L->m_stBlockTransfer;
        if (!T.bTransferFinished && T.lTransferBufferIdx == 0 && T.ulTransferedSize == 0 &&
            T.stDoubleBuffer[1].ulSize == 7232)
            Overlapped = true;
    }
    ASSERT_EQ(fn_eTestLoadBank(B), 3);
    EXPECT_GT(Calls, 3); // a step per call, not the whole load at once
    EXPECT_TRUE(Overlapped);
    const INT First = IopLogFind(SNDCMD_SpuTransfer);
    ASSERT_GE(First, 0);
    EXPECT_EQ(IopLogEntry(First).Word(3), 32768u);
    const INT Second = IopLogFind(SNDCMD_SpuTransfer, First + 1);
    ASSERT_GE(Second, 0);
    EXPECT_EQ(IopLogEntry(Second).Word(3), 7232u);
    const _tdstBlockResourceMem* Res = SndEvtRes(SND_fn_hGetSoundEventHandleFromEditorId(0x500), 2);
    ASSERT_TRUE(Res && Res->bIsLoaded);
    const std::string Bytes = SoundDataBuilder::PcmBytes(Pcm);
    EXPECT_EQ(std::memcmp(IopSoundMemory() + PtrToAddr32(Res->uRes.stSample.stSource.pvData), Bytes.data(), Bytes.size()),
              0);
}

// A section larger than the stream's ring arrives in pieces (it used to be
// refused for ever, so the load never ended).
TEST_F(SndBankTest, ASectionLargerThanTheRingLoads)
{
    FBank B = OneSample(0x500, SoundDataBuilder::Noise(64, 1, 3));
    for (DWORD i = 0; i < 300000; i++)
        B.Extra.push_back((char)(i * 7));
    ASSERT_GT(B.Extra.size(), SndStreamRingSize(-2));
    WriteBank("Wide", B);
    ASSERT_TRUE(SND_fn_bLoadBank("Wide"));
    EXPECT_EQ(std::memcmp(SndFindBank("Wide")->pExtraData, B.Extra.data(), B.Extra.size()), 0);
    EXPECT_TRUE(SND_fn_hGetSoundEventHandleFromEditorId(0x500)->ulFlags & SND_EVT_LOADED);
}

// Load, an unload before the load ends, a load again: the first load is
// cancelled and takes itself apart, then the queued load runs.
TEST_F(SndBankTest, AnUnloadCancelsARunningLoadAndALoadAfterItRuns)
{
    const std::vector<SWORD> Pcm = SoundDataBuilder::Noise(40000, 1, 8);
    WriteBank("Sample", OneSample(0x500, Pcm));
    SifSetDmaDelays(0, 2);
    const INT Cursor = SndSpuLinearCursor();
    _tdstBankElement* B = fn_hLoadBankASync("Sample");
    ASSERT_NE(B, nullptr);
    const CASyncBankLoader* L = SndBankLoader();
    // Run until the first transfer is in flight.
    for (INT i = 0; i < 1000 && (L->IsIdle() || L->m_stBlockTransfer.bTransferFinished); i++)
        fn_vSynchroLoadBank();
    ASSERT_FALSE(L->m_stBlockTransfer.bTransferFinished);
    EXPECT_EQ(fn_hUnLoadBankASync("Sample"), B);
    EXPECT_EQ(B->eState, SND_E_BANK_UNLOAD_RUNNING);
    EXPECT_EQ(L->m_eLoadingState, CASyncBankLoader::E_LOAD_BANK_ABORTING);
    EXPECT_EQ(fn_hLoadBankASync("Sample"), B);
    EXPECT_EQ(B->eState, SND_E_BANK_UNLOAD_RUNNING_AND_LOAD_PENDING);
    EXPECT_EQ(fn_eTestLoadBank(B), 2);
    // The block stays until the transfer in flight has ended.
    bool FreedBeforeTransferEnded = false;
    INT Calls = 0;
    for (; fn_eTestLoadBank(B) == 2 && Calls < 1000; Calls++)
    {
        fn_vSynchroLoadBank();
        if (!L->m_stBlockTransfer.bTransferFinished && SndSpuLinearCursor() == Cursor)
            FreedBeforeTransferEnded = true;
    }
    EXPECT_FALSE(FreedBeforeTransferEnded);
    ASSERT_EQ(B->eState, SND_E_BANK_LOAD_DONE);
    const _tdstBlockResourceMem* Res = SndEvtRes(SND_fn_hGetSoundEventHandleFromEditorId(0x500), 2);
    ASSERT_TRUE(Res && Res->bIsLoaded);
    EXPECT_EQ(PtrToAddr32(Res->uRes.stSample.stSource.pvData), (DWORD)Cursor); // the cancelled block was given back
    ASSERT_TRUE(SND_fn_bUnLoadBank("Sample"));
    EXPECT_EQ(SndSpuLinearCursor(), Cursor);

    // The project's shut-down in the middle of a load cancels it: nothing
    // of it stays in sound memory.
    ASSERT_NE(fn_hLoadBankASync("Sample"), nullptr);
    for (INT i = 0; i < 1000 && (L->IsIdle() || L->m_stBlockTransfer.bTransferFinished); i++)
        fn_vSynchroLoadBank();
    ASSERT_FALSE(L->m_stBlockTransfer.bTransferFinished);
    EXPECT_TRUE(SND_fn_bDesInitDataLoadSnd());
    EXPECT_EQ(SndSpuLinearCursor(), Cursor);
}

TEST_F(SndBankTest, BadBanksFailAndGiveBackTheirMemory)
{
    const FBank Good = OneSample(0x800, SoundDataBuilder::Noise(500, 1, 9));
    const std::string GoodBytes = SoundDataBuilder::Bank(Good);
    const INT Cursor = SndSpuLinearCursor();
    struct FCase
    {
        INT Offset;
        DWORD Value;
        const char* Message;
    } const Cases[] = {
        {0, (10u << 16) + 6, "The version of the bank Bad is incorrect."},
        {4, 0x7FFFFFFF, "shorter than its tables."},
        {8, 0x01000000, "shorter than its tables."},
        {12, 0x20000000, "shorter than its tables."},
        {16, 0xFFFFFFF0u, "shorter than its tables."},
        {28 + 72 + 108 + 4, 0x7FFFFFF0, "shorter than its waveforms."}, // the block's size
    };
    for (const FCase& C : Cases)
    {
        std::string Bad = GoodBytes;
        for (INT i = 0; i < 4; i++)
            Bad[C.Offset + i] = (char)(BYTE)(C.Value >> (8 * i));
        SoundDataBuilder::Write(Host, "snd\\Bad.SB1", Bad);
        SndReportsClear();
        EXPECT_FALSE(SND_fn_bLoadBank("Bad")) << C.Offset;
        EXPECT_TRUE(SndReported(SND_ERR_READ, C.Message)) << C.Offset;
        EXPECT_EQ(fn_eTestLoadBank(SndFindBank("Bad")), 1);
        EXPECT_EQ(SndSpuLinearCursor(), Cursor);
        EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x800), nullptr);
    }
    EXPECT_FALSE(SND_fn_bLoadBank("Absent"));
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "Problem while opening the bank file Absent."));

    // A sample whose data runs past its block, an event naming a resource the
    // bank does not have: neither is loaded, the rest of the bank is.
    FBank Partial = Good;
    Partial.Resources.push_back(SpuSample(0x900, 600));
    Partial.Events.push_back(SoundDataBuilder::PlayEventRecord(0x901, 7));
    WriteBank("Partial", Partial);
    ASSERT_TRUE(SND_fn_bLoadBank("Partial"));
    EXPECT_TRUE(SndFindBank("Partial")->pResources[0].bIsLoaded);
    EXPECT_FALSE(SndFindBank("Partial")->pResources[1].bIsLoaded);
    EXPECT_TRUE(SndReported(SND_ERR_READ, "Resource data outside its waveform block."));
    EXPECT_FALSE(SND_fn_hGetSoundEventHandleFromEditorId(0x901)->ulFlags & SND_EVT_LOADED);
}

TEST_F(SndBankTest, WithBankSetsTheLoadStillRuns)
{
    ASSERT_TRUE(SND_fn_bDesInitDataLoadSnd());
    SoundDataBuilder::FProject P;
    P.BankSetEntries = {1};
    ASSERT_TRUE(LoadProject(P));
    EXPECT_EQ(SndBankLoadingMode(), E_LOADING_MODE_BANK_SET);
    WriteBank("Sample", OneSample(0x500, SoundDataBuilder::Noise(64, 1, 3)));
    EXPECT_TRUE(SND_fn_bLoadBank("Sample"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "project is not set for Bank loading."));
}

// A bank's sample on a hardware voice: the module plays it from sound memory
// at the volume it was sent.
TEST_F(SndBankTest, AHardwareSamplePlaysIntoTheWav)
{
    std::vector<SWORD> Pcm = SoundDataBuilder::Noise(4800, 1, 11);
    Pcm[0] = 1000; // the first frame heard is not silent
    WriteBank("Sample", OneSample(0x500, Pcm));
    ASSERT_TRUE(SND_fn_bLoadBank("Sample"));
    const _SND_tdstBlockEvent* E = SND_fn_hGetSoundEventHandleFromEditorId(0x500);
    _SoundParam P = Plain();
    const INT Voice = SND_fn_lPlaySnd(SndEvtRes(E, 2), -1, &P, 0, nullptr);
    ASSERT_NE(Voice, -1);
    Frames(1);
    ASSERT_EQ(IopSoundModuleState().NbVoices, 1);
    const FIopSoundVoice Sent = IopSoundModuleState().Voices[0];
    EXPECT_TRUE(Sent.Audible);
    Frames(20);
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(Voice));
    EXPECT_EQ(IopSoundModuleState().NbVoices, 0);

    const std::vector<SWORD> Out = PlayedSinceTransfer(Wav);
    size_t First = 0;
    while (First < Out.size() && Out[First] == 0)
        First++;
    ASSERT_LT(First + Pcm.size() * 2, Out.size());
    First &= ~size_t(1);
    const INT Master = IopServiceState().MasterVolume;
    for (size_t i = 0; i < Pcm.size(); i++)
    {
        const INT Left = Pcm[i] * Sent.VolLeft / 16383 * Master / 16383;
        const INT Right = Pcm[i] * Sent.VolRight / 16383 * Master / 16383;
        ASSERT_EQ(Out[First + i * 2], Left) << i;
        ASSERT_EQ(Out[First + i * 2 + 1], Right) << i;
    }
    EXPECT_EQ(Out[First + Pcm.size() * 2], 0);
}

} // namespace
