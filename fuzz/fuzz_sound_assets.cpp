// Feeds damaged bytes to the sound assets. The first byte picks the work:
// bit 0 clear, the rest is a wave file read through the wave header view and
// timed; set, the rest is a stored USound (bit 1: a USoundGen) at the
// licensee version of bits 2 to 7, loaded with its bytes waiting as in a
// package, then loaded, timed and saved again. Stored names are one byte
// picking a sound kind.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/XnName.h"
#include "core/XnPSX2.h"
#include "fixtures/RecordArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "sound/XnSound.h"

namespace
{

const char* const Kinds[] = {"None", "OvixEvent", "OvixGen", "OVIX", "Other"};

// The tests' record reader (lazy arrays attached as a package loader
// attaches them), with names read as one byte picking a kind.
class FFuzzSoundReader : public FRecordReaderBase
{
public:
    FFuzzSoundReader(const TArray<BYTE>& InSource, INT Licensee) : FRecordReaderBase(InSource)
    {
        Persistent = 1;
        PackageVersion = 123;
        LicenseeVersion = Licensee;
    }
    FArchive& operator<<(FName& Name) override
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        Name = FName(Kinds[Index % 5]);
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        BYTE Index = 0;
        Serialize(&Index, 1);
        Object = nullptr;
        return *this;
    }
};

class FFuzzSoundWriter : public FBufferArchive
{
public:
    FArchive& operator<<(FName& Name) override
    {
        BYTE Index = (BYTE)Name.GetIndex();
        Serialize(&Index, 1);
        return *this;
    }
    FArchive& operator<<(UObject*&) override
    {
        BYTE Zero = 0;
        Serialize(&Zero, 1);
        return *this;
    }
};

USound* Sounds[2];

void StartOnce()
{
    if (!FuzzStartObjects())
        return;
    Sounds[0] = ConstructObject<USound>(USound::StaticClass());
    Sounds[1] = ConstructObject<USoundGen>(USoundGen::StaticClass());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    StartOnce();
    const BYTE Plan = Data[0];
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size - 1);
    if (Size > 1)
        appMemcpy(Bytes.GetData(), Data + 1, (INT)Size - 1);
    if (!(Plan & 1))
    {
        FWaveModInfo Info;
        if (Info.ReadWaveInfo(Bytes))
        {
            // Everything the view points at lies inside the array.
            volatile BYTE Sink = 0;
            for (BYTE* P = Info.SampleDataStart; P < Info.SampleDataEnd; P += 97)
                Sink = (BYTE)(Sink + *P);
            for (DWORD i = 0; i < Info.SampleLoopsNum; i++)
                Sink = (BYTE)(Sink + Info.pSampleLoop[i * 24 + 23]);
            Sink = (BYTE)(Sink + *Info.pBitsPerSample + Info.pBitsPerSample[1]);
        }
        USound* Sound = Sounds[0];
        Sound->TypeName = FName("OVIX");
        (TArray<BYTE>&)Sound->SampleData = Bytes;
        Sound->DurationSeconds = -1.0f;
        Sound->GetDuration();
        return 0;
    }
    USound* Sound = Sounds[(Plan >> 1) & 1];
    Sound->SampleData.Empty();
    Sound->DurationSeconds = -1.0f;
    const INT Lazy = GLazyLoad;
    GLazyLoad = 1;
    {
        FFuzzSoundReader Reader(Bytes, Plan >> 2);
        Sound->Serialize(Reader);
        GLazyLoad = Lazy;
        if (!Reader.ErrorFlag)
        {
            Sound->SampleData.Load();
            Sound->GetDuration();
            FFuzzSoundWriter Writer;
            Sound->Serialize(Writer);
        }
    }
    Sound->SampleData.Empty();
    return 0;
}
