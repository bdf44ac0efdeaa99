#include "sound/XnSound.h"

#include "core/XnArchiveFields.h"
#include "sound/XnAudioSubsystem.h"

IMPLEMENT_CLASS(USound)
IMPLEMENT_CLASS(USoundGen)

UAudioSubsystem* USound::Audio = nullptr;

namespace
{

// Whether Type is the name Text. Looked up each time, not kept: a name no
// object refers to any more is purged by the collector and its index given
// to another name.
bool IsType(FName Type, const char* Text)
{
    return Type != NAME_None && Type == FName(Text, FNAME_Find);
}

DWORD Tag(const char* Text)
{
    return appGetLE32(reinterpret_cast<const BYTE*>(Text));
}

// Offset of the first chunk from Start whose tag is Wanted and whose 8-byte
// header lies inside the Size bytes; -1 when there is none. Chunk data is
// padded to an even size. The walk stops at the array's end whatever sizes
// the chunks give.
SQWORD FindChunk(const BYTE* Data, QWORD Size, QWORD Start, DWORD Wanted)
{
    for (QWORD Pos = Start; Pos + 8 <= Size;)
    {
        if (appGetLE32(Data + Pos) == Wanted)
            return (SQWORD)Pos;
        const QWORD ChunkSize = appGetLE32(Data + Pos + 4);
        Pos += 8 + ChunkSize + (ChunkSize & 1);
    }
    return -1;
}

enum
{
    FMT_DATA = 16,
    SAMPLER_HEADER = 36,
    SAMPLER_LOOP_COUNT = 28,
    SAMPLE_LOOP = 24,
};

} // namespace

/*-----------------------------------------------------------------------------
	FWaveModInfo.
-----------------------------------------------------------------------------*/

UBOOL FWaveModInfo::ReadWaveInfo(TArray<BYTE>& WavData)
{
    const QWORD Size = WavData.Num() > 0 ? (QWORD)WavData.Num() : 0;
    if (Size < 12)
        return 0;
    BYTE* Data = &WavData(0);
    if (appGetLE32(Data + 8) != Tag("WAVE"))
        return 0;
    pMasterSize = Data + 4;
    WaveDataEnd = Data + Size;

    // The format's fields must lie inside the array.
    const SQWORD Fmt = FindChunk(Data, Size, 12, Tag("fmt "));
    if (Fmt < 0 || (QWORD)Fmt + 8 + FMT_DATA > Size)
        return 0;
    BYTE* Format = Data + Fmt + 8;
    pChannels = Format + 2;
    pSamplesPerSec = Format + 4;
    pAvgBytesPerSec = Format + 8;
    pBlockAlign = Format + 12;
    pBitsPerSample = Format + 14;
    OldBitsPerSample = appGetLE16(pBitsPerSample);

    const SQWORD Wave = FindChunk(Data, Size, 12, Tag("data"));
    if (Wave < 0)
        return 0;
    pWaveDataSize = Data + Wave + 4;
    SampleDataSize = NewDataSize = appGetLE32(pWaveDataSize);
    SampleDataStart = Data + Wave + 8;
    const QWORD Left = Size - (QWORD)(Wave + 8);
    SampleDataEnd = SampleDataStart + (SampleDataSize < Left ? SampleDataSize : Left);

    SampleLoopsNum = 0;
    pSampleLoop = nullptr;
    const SQWORD Sampler = FindChunk(Data, Size, 12, Tag("smpl"));
    if (Sampler >= 0 && (QWORD)Sampler + 8 + SAMPLER_HEADER <= Size)
    {
        pSampleLoop = Data + Sampler + 8 + SAMPLER_HEADER;
        // Only the loop records that lie inside the array are counted.
        const QWORD Room = (Size - (QWORD)(Sampler + 8 + SAMPLER_HEADER)) / SAMPLE_LOOP;
        const DWORD Stored = appGetLE32(Data + Sampler + 8 + SAMPLER_LOOP_COUNT);
        SampleLoopsNum = Stored < Room ? Stored : (DWORD)Room;
    }
    return 1;
}

DWORD FWaveModInfo::SamplesPerSec() const
{
    return pSamplesPerSec ? appGetLE32(pSamplesPerSec) : 0;
}

_WORD FWaveModInfo::Channels() const
{
    return pChannels ? appGetLE16(pChannels) : 0;
}

_WORD FWaveModInfo::BitsPerSample() const
{
    return pBitsPerSample ? appGetLE16(pBitsPerSample) : 0;
}

/*-----------------------------------------------------------------------------
	FSoundData.
-----------------------------------------------------------------------------*/

void FSoundData::Load()
{
    const UBOOL Waiting = LoaderPosition > 0 && !GIsGarbageCollecting && LoaderArchive;
    TLazyArray<BYTE>::Load();
    if (!Waiting || LoaderPosition > 0)
        return;
    Owner->DurationSeconds = GetPeriod();
    Owner->LoadedSize = Num();
    if (USound::Audio)
        USound::Audio->RegisterSound(Owner);
}

FLOAT FSoundData::GetPeriod()
{
    if (!IsType(Owner->TypeName, "OVIX"))
    {
        if (!USound::Audio)
            return 0.0f;
        TLazyArray<BYTE>::Load();
        return USound::Audio->GetDuration(Owner);
    }
    TLazyArray<BYTE>::Load();
    FWaveModInfo Info;
    if (!Info.ReadWaveInfo(*this))
        return 0.0f;
    const QWORD Rate = (QWORD)Info.SamplesPerSec() * Info.Channels() * Info.BitsPerSample();
    if (!Rate)
        return 0.0f;
    return (FLOAT)(8.0 * (double)Info.SampleDataSize / (double)Rate);
}

/*-----------------------------------------------------------------------------
	USound.
-----------------------------------------------------------------------------*/

USound::USound() : SampleData(this), LoadedSize(0), DurationSeconds(-1.0f), EventId(0)
{
}

FLOAT USound::GetDuration()
{
    if (DurationSeconds < 0.0f)
        DurationSeconds = SampleData.GetPeriod();
    return DurationSeconds;
}

void USound::PostLoad()
{
    UObject::PostLoad();
    if (Audio)
        Audio->RegisterSound(this);
}

void USound::Destroy()
{
    if (Audio)
        Audio->UnregisterSound(this);
    UObject::Destroy();
}

void USound::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << TypeName;
    if (!IsType(TypeName, "OvixEvent") && !IsType(TypeName, "OvixGen"))
    {
        if (!Ar.Loading && !Ar.Saving)
            Ar.CountBytes((DWORD)LoadedSize, (DWORD)LoadedSize);
        else
            Ar << SampleData;
    }
    const INT Licensee = StoredLicenseeVersion(Ar);
    if (Licensee >= 3)
        Ar << EventId;
    if (Licensee >= 8 && Licensee <= 14)
    {
        // A word and a string of older packages, read and dropped.
        INT Dropped = 0;
        FString DroppedText;
        Ar << Dropped << DroppedText;
    }
}

void USoundGen::Serialize(FArchive& Ar)
{
    USound::Serialize(Ar);
    for (DWORD& Word : Words)
        Ar << Word;
    Ar << Word5 << Values << Text;
}
