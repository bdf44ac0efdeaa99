/*
 * Builds wave files and stored sound records in memory and checks what a sound makes of them: its
 * duration, its loops, the fields each version stores and the late loading of its bytes. FWave
 * appends chunks to a string, and the resulting array goes into a sound's SampleData or straight
 * to FWaveModInfo. The serialization tests write a record, read it into a fresh sound and compare
 * the reader's offset with the record's length. Sounds reach the recording subsystem through the
 * static USound::Audio, so it is set before they load; TearDown clears it between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "tests/fixtures/RecordBytes.h"

namespace
{

// Records what the assets ask of the audio subsystem.
class USoundAssetTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(USoundAssetTestAudio, UAudioSubsystem, 0, Engine)

public:
    // Repeated calls stay visible as repeated entries, which is how a second registration would be
    // noticed.
    std::vector<USound*> Registered, Unregistered;
    INT DurationAsked = 0;

    USoundAssetTestAudio() {}
    UBOOL Init() override { return 1; }
    void RegisterSound(USound* Sound) override { Registered.push_back(Sound); }
    void UnregisterSound(USound* Sound) override { Unregistered.push_back(Sound); }
    // The fixed answer cannot be mistaken for one worked out from sample bytes, and the counter
    // shows whether a sound remembers it or asks again.
    FLOAT GetDuration(USound*) override
    {
        DurationAsked++;
        return 2.5f;
    }
};
IMPLEMENT_CLASS(USoundAssetTestAudio)

// A RIFF/WAVE file built chunk by chunk.
struct FWave
{
    // The length is given because the text contains zero bytes and would otherwise end after the
    // tag. The file's own size field stays 0, so the durations below cannot depend on it.
    std::string Bytes = std::string("RIFF\0\0\0\0WAVE", 12);

    // Size and Data are independent, so a chunk can claim more than it holds. No pad byte is added
    // either: after an odd size the caller has to supply it in Data.
    FWave& Chunk(const char* Tag, DWORD Size, const std::string& Data)
    {
        Bytes.append(Tag, 4);
        // Writes the size with its lowest byte first, as RIFF stores it.
        for (INT i = 0; i < 4; i++)
            Bytes.push_back((char)(BYTE)(Size >> (8 * i)));
        Bytes += Data;
        return *this;
    }
    FWave& Format(DWORD Rate, _WORD Channels, _WORD Bits)
    {
        FBytes F;
        // The derived fields follow from the arguments: 44,100 Hz, stereo, 16 bits gives 44100 x 2
        // x 16 / 8 = 176,400 bytes per second and 4 bytes per sample frame.
        F.U16(1).U16(Channels).U32(Rate).U32(Rate * Channels * Bits / 8).U16(Channels * Bits / 8).U16(Bits);
        return Chunk("fmt ", 16, std::string(F.B.begin(), F.B.end()));
    }
    FWave& Data(DWORD Size) { return Chunk("data", Size, std::string(Size, '\0')); }
    TArray<BYTE> Array() const { return ArrayOf(std::vector<BYTE>(Bytes.begin(), Bytes.end())); }
};

// The type name decides how a duration is found: an "OVIX" sound reads its own wave header, while
// "OvixEvent" goes to the audio subsystem.
USound* NewSound(const char* Type)
{
    USound* Sound = ConstructObject<USound>(USound::StaticClass());
    Sound->TypeName = FName(Type);
    return Sound;
}

FLOAT PeriodOf(const FWave& Wave)
{
    USound* Sound = NewSound("OVIX");
    (TArray<BYTE>&)Sound->SampleData = Wave.Array();
    return Sound->GetDuration();
}

class SoundAssetTest : public ::testing::Test
{
protected:
    void TearDown() override { USound::Audio = nullptr; }
};

TEST_F(SoundAssetTest, APeriodComesFromTheWaveHeader)
{
    // 44,100 Hz, stereo, 16 bits, 176,400 data bytes: one second.
    EXPECT_FLOAT_EQ(PeriodOf(FWave().Format(44100, 2, 16).Data(176400)), 1.0f);
    // A chunk of odd size is followed by a pad byte.
    EXPECT_FLOAT_EQ(PeriodOf(FWave().Chunk("LIST", 3, std::string("abc\0", 4)).Format(22050, 1, 8).Data(11025)), 0.5f);
    // A data chunk whose header ends the array is found, its size taken as stored.
    FWave Bare = FWave().Format(8000, 1, 16);
    // 8,000 Hz, mono, 16 bits is 16,000 bytes per second, so the claimed 32,000 bytes last two
    // seconds though not one of them is present.
    Bare.Chunk("data", 32000, "");
    EXPECT_FLOAT_EQ(PeriodOf(Bare), 2.0f);

    // Each of these must give 0, not a crash or an endless loop. The junk size 0xFFFFFFF7 is odd;
    // with its pad byte and the 8-byte chunk header it comes to exactly 2^32, so a 32-bit offset
    // would wrap and find the same chunk again. A rate of 0 would be a division by zero.
    struct FCase
    {
        const char* What;
        FWave Wave;
    } Cases[] = {
        {"no WAVE", FWave()},
        {"no fmt", FWave().Data(100)},
        {"no data", FWave().Format(44100, 2, 16)},
        {"a fmt chunk cut short", FWave().Chunk("fmt ", 16, std::string(6, '\1'))},
        {"a chunk size near 2^32 before the data", FWave().Format(44100, 2, 16).Chunk("junk", 0xFFFFFFF7u, "").Data(64)},
        {"a rate of 0", FWave().Format(0, 2, 16).Data(64)},
    };
    // Offset 8 is the first letter of WAVE, after the four tag bytes and four size bytes.
    Cases[0].Wave.Bytes[8] = 'X';
    for (const FCase& C : Cases)
        EXPECT_EQ(PeriodOf(C.Wave), 0.0f) << C.What;
    USound* Short = NewSound("OVIX");
    (TArray<BYTE>&)Short->SampleData = ArrayOf(std::vector<BYTE>{'R', 'I', 'F', 'F'});
    EXPECT_EQ(Short->GetDuration(), 0.0f);
}

TEST_F(SoundAssetTest, TheViewFindsLoopsOnlyInsideTheArray)
{
    FBytes Sampler;
    // These fields make up the 36 bytes before the loop records: 28 zeros, the loop count and one
    // more word. Each record takes 24 bytes, so the 60 bytes present hold (60 - 36) / 24 = 1 loop,
    // and the count must be cut to that.
    Sampler.Zeros(28).U32(1000).U32(0); // 1,000 loops claimed
    Sampler.Zeros(24);                   // one record present
    FWave Wave = FWave().Format(44100, 1, 16).Data(8);
    Wave.Chunk("smpl", 36 + 24 * 1000, std::string(Sampler.B.begin(), Sampler.B.end()));
    TArray<BYTE> Bytes = Wave.Array();
    FWaveModInfo Info;
    ASSERT_TRUE(Info.ReadWaveInfo(Bytes));
    EXPECT_EQ(Info.SampleLoopsNum, 1u);
    // The view points into the array instead of copying it, so Bytes has to outlive every use of
    // Info.
    EXPECT_EQ(Info.pSampleLoop, &Bytes(Bytes.Num() - 24));
    EXPECT_EQ(Info.SampleDataSize, 8u);
    EXPECT_EQ(Info.SampleDataEnd - Info.SampleDataStart, 8);
    EXPECT_EQ(Info.SamplesPerSec(), 44100u);

    // A data size beyond the array: the size as stored, the end at the array's.
    FWave Cut = FWave().Format(44100, 1, 16);
    Cut.Chunk("data", 1000, "abcd");
    TArray<BYTE> CutBytes = Cut.Array();
    ASSERT_TRUE(Info.ReadWaveInfo(CutBytes));
    EXPECT_EQ(Info.SampleDataSize, 1000u);
    EXPECT_EQ(Info.SampleDataEnd, Info.WaveDataEnd);
    // Info is used a second time here, so the loop found in the first file must have been reset.
    EXPECT_EQ(Info.SampleLoopsNum, 0u);
}

// The stored form by licensee version: from 3 the event id; from 8 to 14 a
// word and a string that are dropped; events and generated sounds carry no
// bytes.
TEST_F(SoundAssetTest, TheStoredFormFollowsTheLicenseeVersion)
{
    struct FCase
    {
        INT Licensee;
        bool HasId, HasDropped;
    } const Cases[] = {{2, false, false}, {3, true, false}, {10, true, true}, {14, true, true}, {21, true, false}};
    for (const FCase& C : Cases)
    {
        // Writer and reader get the same version pair, since the version alone tells the reader
        // which fields to expect.
        FRecordWriter W(Versions(123, C.Licensee));
        FName None(NAME_None), Type("OvixEvent");
        DWORD Id = 0x1234, Word = 7;
        FString Text("dropped");
        // The name None ends an object's list of stored properties, so this record has an empty
        // list followed by the sound's own fields.
        W << None << Type;
        if (C.HasId)
            W << Id;
        if (C.HasDropped)
            W << Word << Text;
        USound* Sound = NewSound("");
        FRecordReader R(W.Bytes, Versions(123, C.Licensee));
        Sound->Serialize(R);
        EXPECT_FALSE(R.ErrorFlag) << C.Licensee;
        // A field skipped or read too often would leave the offset off the end, even when no read
        // error is raised.
        EXPECT_EQ(R.Offset, W.Bytes.Num()) << C.Licensee;
        EXPECT_EQ(Sound->TypeName, FName("OvixEvent"));
        EXPECT_EQ(Sound->EventId, C.HasId ? 0x1234u : 0u) << C.Licensee;
        EXPECT_EQ(Sound->SampleData.Num(), 0);
    }
}

// A wave's bytes wait in the package until first asked; their loading times
// the sound and registers it.
TEST_F(SoundAssetTest, LazyBytesLoadOnceAndRegisterTheSound)
{
    USoundAssetTestAudio* Audio = ConstructObject<USoundAssetTestAudio>(USoundAssetTestAudio::StaticClass());
    USound::Audio = Audio;
    USound* Saved = NewSound("OVIX");
    Saved->EventId = 99;
    (TArray<BYTE>&)Saved->SampleData = FWave().Format(44100, 2, 16).Data(88200).Array();
    FRecordWriter W;
    Saved->Serialize(W);

    // The flag is global, so it is set only around the one read and then put back for other tests.
    const INT Lazy = GLazyLoad;
    GLazyLoad = 1;
    USound* Loaded = NewSound("");
    FRecordReader R(W.Bytes);
    Loaded->Serialize(R);
    GLazyLoad = Lazy;
    // The reader has to pass over the sample bytes it did not load, so that whatever follows in a
    // package is read from the right place.
    EXPECT_EQ(R.Offset, W.Bytes.Num());
    EXPECT_EQ(Loaded->EventId, 99u);
    EXPECT_EQ(Loaded->SampleData.Num(), 0);
    EXPECT_TRUE(Audio->Registered.empty());
    Loaded->SampleData.Load();
    EXPECT_EQ(Loaded->SampleData.Num(), Saved->SampleData.Num());
    EXPECT_EQ(Loaded->LoadedSize, Saved->SampleData.Num());
    // 88,200 bytes at 176,400 per second make half a second, worked out during the load without a
    // call to GetDuration.
    EXPECT_FLOAT_EQ(Loaded->DurationSeconds, 0.5f);
    ASSERT_EQ(Audio->Registered.size(), 1u);
    EXPECT_EQ(Audio->Registered[0], Loaded);
    Loaded->SampleData.Load(); // already loaded: nothing more
    EXPECT_EQ(Audio->Registered.size(), 1u);

    // Other kinds are timed by the audio subsystem, once.
    USound* Event = NewSound("OvixEvent");
    EXPECT_FLOAT_EQ(Event->GetDuration(), 2.5f);
    EXPECT_FLOAT_EQ(Event->GetDuration(), 2.5f);
    EXPECT_EQ(Audio->DurationAsked, 1);
    Event->ConditionalDestroy();
    ASSERT_EQ(Audio->Unregistered.size(), 1u);
    EXPECT_EQ(Audio->Unregistered[0], Event);
    // Without a subsystem there is nobody to ask, and the duration has to come out as 0.
    USound::Audio = nullptr;
    EXPECT_EQ(NewSound("OvixEvent")->GetDuration(), 0.0f);
}

} // namespace
