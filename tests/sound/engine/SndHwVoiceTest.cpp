/*
 * Checks the voices that the sound processor plays from sound memory, by comparing what the engine
 * asks for with what the host's IOP sound module ends up holding. Play, pause, effect and stop
 * calls gather requests, and SND_fn_vSynchroSxdWave exchanges them with the module, so the
 * module's state is read after a synchro. Ends of voices travel the other way and reach the engine
 * in the same call.
 */
#include "fixtures/SoundEngine.h"

#include "console/host/IopSoundModule.h"
#include "sound/render/SndSxdWave.h"

#include <cstring>

namespace
{

class SndHwVoiceTest : public SoundEngineTest
{
protected:
    // A Sample the sound processor plays from sound memory.
    _tdstBlockResourceMem* HwSample(INT Channels, DWORD Flags = 0)
    {
        _tdstBlockResourceMem* R = New<_tdstBlockResourceMem>();
        R->eType = TYPE_SAMPLE;
        R->bIsLoaded = 1;
        R->uRes.stSample.uwNbChannels = (_WORD)Channels;
        R->uRes.stSample.ulFlags = Flags;
        return R;
    }
    // Looks a voice up by its id among the module's voices in use; null means that the module no
    // longer has it. The pointer leads into the module's own table, so fetch it again after a
    // synchro.
    static const FIopSoundVoice* ModuleVoice(INT hVoice)
    {
        const FIopSoundModuleState& S = IopSoundModuleState();
        for (INT i = 0; i < S.NbVoices; i++)
            if (S.Voices[i].Id == (DWORD)hVoice)
                return &S.Voices[i];
        return nullptr;
    }
    static INT RequestsOfType(DWORD Type)
    {
        INT Count = 0;
        for (INT i = 0; i < IopSoundRequestCount(); i++)
            Count += IopSoundRequest(i).Type == Type;
        return Count;
    }
};

// The module may report a stale end of a reused voice id in the frame a
// voice starts: it keeps playing; an end reported later ends it.
TEST_F(SndHwVoiceTest, AnEndInTheStartFrameIsIgnored)
{
    const _SoundParam P = Plain();
    const INT Voice = SND_fn_lPlaySxdWave(HwSample(1), &P);
    ASSERT_NE(Voice, -1);
    // Reported before the first synchro, so this end falls into the frame in which the voice
    // starts.
    IopSoundModuleEndVoice((DWORD)Voice);
    SND_fn_vSynchroSxdWave();
    EXPECT_TRUE(SND_fn_bTestIsPlayingSxdWave(Voice));
    IopSoundModuleEndVoice((DWORD)Voice);
    SND_fn_vSynchroSxdWave();
    EXPECT_EQ(SndSxdWaveVoiceCount(), 1); // lives on until asked
    // Setting parameters is what notices the end: it answers false and releases the voice, taking
    // the count from 1 to 0. The stop that follows therefore meets an id that is no longer valid.
    EXPECT_FALSE(SND_fn_bSetParamSxdWave(Voice, &P));
    EXPECT_EQ(SndSxdWaveVoiceCount(), 0);
    SndReportsClear();
    SND_fn_vStopSxdWave(Voice);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Voice is not valid."));
}

TEST_F(SndHwVoiceTest, RequestsOfAFrame)
{
    const _SoundParam P = Plain();
    const INT Voice = SND_fn_lPlaySxdWave(HwSample(1), &P);
    EXPECT_EQ(SND_fn_rGetPosSxdWave(Voice), 0);
    // The second query in the same frame adds no request of its own: one E_REQUEST_GET_POS goes
    // out for both.
    EXPECT_EQ(SND_fn_rGetPosSxdWave(Voice), 0);
    SND_fn_vPauseSxdWave(Voice);
    SND_fn_vSetEffectSxdWave(0);
    // 99 and -3 lie outside the presets and are dropped with a report, so two effect requests
    // remain, for 0 and 48, and the later one is in force after the synchro.
    SND_fn_vSetEffectSxdWave(99);
    SND_fn_vSetEffectSxdWave(-3);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Invalid Reverb Effect ID."));
    SND_fn_vSetEffectSxdWave(48);
    SND_fn_vSynchroSxdWave();
    EXPECT_EQ(RequestsOfType(E_REQUEST_PLAY), 1);
    EXPECT_EQ(RequestsOfType(E_REQUEST_GET_POS), 1);
    EXPECT_EQ(RequestsOfType(E_REQUEST_PAUSE), 1);
    EXPECT_EQ(RequestsOfType(E_REQUEST_SET_EFFECT), 2);
    EXPECT_EQ(IopSoundModuleState().Effect, 48);
    ASSERT_NE(ModuleVoice(Voice), nullptr);
    EXPECT_TRUE(ModuleVoice(Voice)->Paused);
    SND_fn_vStopSxdWave(Voice);
    SND_fn_vSynchroSxdWave();
    EXPECT_EQ(ModuleVoice(Voice), nullptr);
    EXPECT_EQ(SndSxdWaveVoiceCount(), 0);
}

TEST_F(SndHwVoiceTest, AStereoSampleAtAPositionGoesOutCentred)
{
    _SoundParam Positioned = Plain();
    // Clearing the flags gives the sound a position. Pan 0 is hard left, so equal volumes on both
    // sides can only mean that the pan was overruled.
    Positioned.iFlags = 0;
    Positioned.ucPan = 0;
    for (INT Format : {SND_POSITION_FORMAT_PAN, SND_POSITION_FORMAT_DOLBY})
    {
        SND_fn_vSetPosFormatUsedByRenderer(Format);
        const INT Stereo = SND_fn_lPlaySxdWave(HwSample(2), &Positioned);
        _SoundParam Left = Plain();
        Left.ucPan = 0;
        const INT Mono = SND_fn_lPlaySxdWave(HwSample(1), &Left);
        // Stereo too, but the flag exempts it from centring, and it plays without a position like
        // the mono one.
        const INT Free = SND_fn_lPlaySxdWave(HwSample(2, SND_SAMPLE_NOT_CENTRED), &Left);
        SND_fn_vSynchroSxdWave();
        const FIopSoundVoice* S = ModuleVoice(Stereo);
        const FIopSoundVoice* M = ModuleVoice(Mono);
        const FIopSoundVoice* F = ModuleVoice(Free);
        ASSERT_TRUE(S && M && F);
        EXPECT_EQ(S->VolLeft, S->VolRight) << Format;
        EXPECT_GT(S->VolLeft, 0);
        EXPECT_LE(S->VolLeft, 16383);
        EXPECT_EQ(S->Pitch, C_SNDREAL_1);
        // Without a position the pan is kept: hard left.
        EXPECT_GT(M->VolLeft, M->VolRight) << Format;
        EXPECT_GT(F->VolLeft, F->VolRight) << Format;
        for (INT h : {Stereo, Mono, Free})
            SND_fn_vStopSxdWave(h);
    }
    // The format belongs to the renderer and not to a voice, so it is put back for whatever runs
    // next.
    SND_fn_vSetPosFormatUsedByRenderer(SND_POSITION_FORMAT_PAN);
}

TEST_F(SndHwVoiceTest, RefusedStarts)
{
    const _SoundParam P = Plain();
    _tdstBlockResourceMem* Unloaded = HwSample(1);
    Unloaded->bIsLoaded = 0;
    EXPECT_EQ(SND_fn_lPlaySxdWave(Unloaded, &P), -1);
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Resource is not loaded."));
    EXPECT_EQ(SND_fn_lPlaySxdWave(HwSample(1), nullptr), -1);
    SND_fn_vSynchroSxdWave();
    // Neither refusal may leave a request behind, hence the synchro before the count.
    EXPECT_EQ(RequestsOfType(E_REQUEST_PLAY), 0);
    EXPECT_EQ(SND_fn_pstMyGetReverbPresetFromId(57)[1], 2);
    // Presets end at id 57; the first id past them answers null and does not read beyond the
    // table.
    EXPECT_EQ(SND_fn_pstMyGetReverbPresetFromId(58), nullptr);
}

} // namespace

// A streamed sample holds its file's name where a loaded one holds its data
// address: the name is never sent as an address.
TEST_F(SndHwVoiceTest, AStreamedSampleSendsNoDataAddress)
{
    _tdstBlockResourceMem* R = HwSample(1);
    R->uRes.stSample.bStreamed = -1;
    R->uRes.stSample.stSource.bStream = 1;
    // Seven bytes of 1 and the terminator: taken as an address they would be far from zero, so a
    // DataAddr of 0 proves that the name was not sent.
    std::strcpy(R->uRes.stSample.stSource.szFileName, "\x01\x01\x01\x01\x01\x01\x01");
    const _SoundParam P = Plain();
    const INT Voice = SND_fn_lPlaySxdWave(R, &P);
    ASSERT_NE(Voice, -1);
    SND_fn_vSynchroSxdWave();
    ASSERT_NE(ModuleVoice(Voice), nullptr);
    EXPECT_EQ(ModuleVoice(Voice)->DataAddr, 0u);
    SND_fn_vStopSxdWave(Voice);
    SND_fn_vSynchroSxdWave();
}
