// Sound assets: USound (an event of the sound engine, a generated sound or a
// wave file held in its lazily loaded bytes), USoundGen, and the read-only
// view of a RIFF/WAVE byte array, FWaveModInfo.
#pragma once

#include "core/XnClass.h"
#include "core/XnLazyArray.h"

class USound;
class UAudioSubsystem;

// A sound's file bytes, loaded from its package on first use.
class FSoundData : public TLazyArray<BYTE>
{
public:
    explicit FSoundData(USound* InOwner) : Owner(InOwner) {}
    // Reads the bytes when they still wait in the package; a read sets the
    // owner's duration and size and registers it with the audio subsystem.
    void Load() override;
    // Length in seconds: a wave's from its header, any other sound's from
    // the audio subsystem; 0 when neither can tell.
    FLOAT GetPeriod();

    USound* Owner;
};

class USound : public UObject
{
    DECLARE_CLASS(USound, UObject, 0x40, Engine)

public:
    FSoundData SampleData;
    // "OvixEvent" (a sound engine event), "OvixGen" (USoundGen), "OVIX" (a
    // wave file in SampleData) or another kind.
    FName TypeName;
    INT LoadedSize;
    FLOAT DurationSeconds; // -1 until first asked
    DWORD EventId;         // editor id of the sound engine event playing it

    // The current audio subsystem, or null.
    static UAudioSubsystem* Audio;

    USound();
    FLOAT GetDuration();
    void PostLoad() override;
    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void PS2Convert() {}
};

class USoundGen : public USound
{
    DECLARE_CLASS(USoundGen, USound, 0x40, Engine)

public:
    DWORD Words[4];
    DWORD Word5;
    TArray<DWORD> Values;
    FString Text;

    USoundGen() : Words{}, Word5(0) {}
    void Serialize(FArchive& Ar) override;
};

// A view into a RIFF/WAVE byte array: fields point at their bytes in the
// array (read little-endian through the accessors) or are copied from it.
struct FWaveModInfo
{
    BYTE* pSamplesPerSec = nullptr;
    BYTE* pAvgBytesPerSec = nullptr;
    BYTE* pBlockAlign = nullptr;
    BYTE* pBitsPerSample = nullptr;
    BYTE* pChannels = nullptr;
    DWORD OldBitsPerSample = 0;
    BYTE* pWaveDataSize = nullptr;
    BYTE* pMasterSize = nullptr;
    BYTE* SampleDataStart = nullptr;
    BYTE* SampleDataEnd = nullptr; // never past the array's end
    DWORD SampleDataSize = 0;      // the data chunk's size as stored
    BYTE* WaveDataEnd = nullptr;
    DWORD SampleLoopsNum = 0;      // loop records lying inside the array
    BYTE* pSampleLoop = nullptr;
    DWORD NewDataSize = 0;

    // Fills the view; false without "WAVE" at byte 8, a whole "fmt " chunk
    // or a "data" chunk.
    UBOOL ReadWaveInfo(TArray<BYTE>& WavData);

    DWORD SamplesPerSec() const;
    _WORD Channels() const;
    _WORD BitsPerSample() const;
};
