#include "tools/SampleDisc.h"

#include <string>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "sound/core/SndSubBlock.h"
#include "sound/render/SndToolFormat.h"
#include "tests/fixtures/SoundDataBuilder.h"

namespace
{
using B = SoundDataBuilder;

// The music: 24 kHz mono, 4-bit ADPCM decoded by the tools. The attack, half
// a second of a 400 Hz tone swelling from silence, plays once; the loop, a
// second of a 300 Hz tone, follows for ever. Both hold whole periods, so the
// joins do not click.
constexpr INT MusicRate = 24000, AttackFrames = 12000, LoopFrames = 24000;
// The footstep: 16 kHz mono PCM in sound memory for a hardware voice, an
// eighth of a second of fading noise.
constexpr INT StepRate = 16000, StepFrames = 2000;

B::FSamples Attack()
{
    B::FSamples Out = B::Sine(AttackFrames, 1, 60, 9000);
    for (INT i = 0; i < AttackFrames; i++)
        Out[i] = (SWORD)(Out[i] * i / AttackFrames);
    return Out;
}

B::FSamples Footstep()
{
    B::FSamples Out = B::Noise(StepFrames, 1, 0x57E9);
    for (INT i = 0; i < StepFrames; i++)
        Out[i] = (SWORD)(Out[i] / 3 * (StepFrames - i) / StepFrames);
    return Out;
}

// The footstep's record: rate, no loop, frames, bytes at Offset of the
// sound-memory block.
std::string FootstepRecord(DWORD Offset = 0)
{
    B::FSampleRecord R;
    R.Id = SampleFootstepEvent + 1;
    R.Channels = 1;
    R.Frequency = StepRate;
    R.Module0 = StepRate;
    R.Module1 = 0xFFFFFFFF;
    R.Module2 = StepFrames;
    R.Bytes = StepFrames * 2;
    R.DataOffset = Offset;
    return B::SampleRecord(R);
}

bool Save(const char* Name, const std::string& Bytes)
{
    TArray<BYTE> Array;
    Array.Add((INT)Bytes.size());
    appMemcpy(Array.GetData(), Bytes.data(), (INT)Bytes.size());
    return appSaveArrayToFile(Array, Name, GFileManager) != 0;
}
} // namespace

bool WriteSampleSounds()
{
    B::FProject Project;
    Project.RollOff[0] = 3 << 16;
    Project.EventNames = 1;

    const B::FAdpcm AttackCode = B::Adpcm(Attack(), 1, 4, 1024, 8);
    const B::FAdpcm LoopCode = B::Adpcm(B::Sine(LoopFrames, 1, 80, 6000), 1, 4, 1024, 8);
    B::FSampleRecord Music;
    Music.Id = SampleMusicEvent + 1;
    Music.Flags = 0x08 | 0x10; // decoded by the tools, looping
    Music.Codec = SAMPLE_ADPCM;
    Music.Channels = 1;
    Music.Frequency = MusicRate;
    Music.Frames = AttackFrames;
    Music.Bytes = (DWORD)AttackCode.Bytes.size();
    Music.LoopFrames = LoopFrames;
    Music.LoopBytes = (DWORD)LoopCode.Bytes.size();
    const std::string Step = B::PcmBytes(Footstep());

    B::FBank Bank;
    Bank.Events = {B::PlayEventRecord(SampleMusicEvent, 0), B::PlayEventRecord(SampleFootstepEvent, 1)};
    Bank.Resources = {B::SampleRecord(Music), FootstepRecord()};
    Bank.WaveForms = {{SND_E_SUBBLOCK_MAIN, AttackCode.Bytes + LoopCode.Bytes}, {SND_E_SUBBLOCK_SPU, Step}};

    // The map-mode files: the event names of "Entry" and its footstep.
    const std::string Names =
        B::EventNameTable({{"Entry", {{"Music", SampleMusicEvent}, {"Footstep", SampleFootstepEvent}}}});
    B::FMap Map;
    Map.Name = "Entry";
    Map.Events = {B::PlayEventRecord(SampleFootstepEvent, 0)};
    Map.Resources = {FootstepRecord()};
    B::FSubMap Fixed;
    Fixed.Refs = {{0, 0}};
    Fixed.Blocks = {{SND_E_SUBBLOCK_SPU, 0, Step}};
    Map.SubMaps = {Fixed};

    GFileManager->MakeDirectory("Sounds", 1);
    return Save("Sounds/Quellbar.SP1", B::Project(Project)) && Save("Sounds/Sample.SB1", B::Bank(Bank)) &&
           Save("Sounds/Quellbar.ET1", Names) && Save("Sounds/MAPS.SM1", B::MapsFile({Map}));
}
