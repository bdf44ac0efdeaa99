#include "tools/SampleDisc.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "sound/core/SndSubBlock.h"
#include "sound/render/SndToolFormat.h"
#include "tests/fixtures/SoundDataBuilder.h"

const char* const SampleSoundMaps[SampleSoundMapCount] = {
    "Entry",     "menu",        "SampleMission", "HudSample",    "LobbySample",
    "oldcity_b", "SampleStory", "SampleHunt",    "SampleDrill_b", "SampleRange_b"};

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

// A sound on a hardware voice: its record (rate, no loop, frames, bytes at
// Offset of the sound-memory block).
std::string VoiceRecord(DWORD Event, INT Frames, DWORD Offset)
{
    B::FSampleRecord R;
    R.Id = Event + 1;
    R.Channels = 1;
    R.Frequency = StepRate;
    R.Module0 = StepRate;
    R.Module1 = 0xFFFFFFFF;
    R.Module2 = (DWORD)Frames;
    R.Bytes = (DWORD)Frames * 2;
    R.DataOffset = Offset;
    return B::SampleRecord(R);
}

// The rifle's shot: a tenth of a second of noise, falling away fast.
B::FSamples Shot()
{
    constexpr INT Frames = StepRate / 10;
    B::FSamples Out = B::Noise(Frames, 1, 0x5407);
    for (INT i = 0; i < Frames; i++)
        Out[i] = (SWORD)(Out[i] / 8 * (Frames - i) / Frames * (Frames - i) / Frames);
    return Out;
}

// A voice line: a third of a second of a tone rising and falling as speech
// does, in syllables.
B::FSamples Speech()
{
    constexpr INT Frames = StepRate / 3;
    B::FSamples Out(Frames);
    double Phase = 0;
    for (INT i = 0; i < Frames; i++)
    {
        const double T = (double)i / StepRate;
        Phase += 2 * 3.14159265358979 * (180 + 60 * std::sin(T * 19)) / StepRate;
        const double Syllable = std::fabs(std::sin(T * 3.14159265358979 * 9));
        Out[i] = (SWORD)(7000 * Syllable * std::sin(Phase));
    }
    return Out;
}

// A menu blip: Frames of a tone of Period samples, fading.
B::FSamples Blip(INT Frames, INT Period)
{
    B::FSamples Out = B::Sine(Frames, 1, Period, 8000);
    for (INT i = 0; i < Frames; i++)
        Out[i] = (SWORD)(Out[i] * (Frames - i) / Frames);
    return Out;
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
    // Map mode: each map the program loads brings its sound map.
    B::FProject Project;
    Project.Mode = "MAP ";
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
    // The sounds on hardware voices, one after the other in sound memory:
    // the footstep, the shot, a voice line and the menus' focus, accept and
    // back blips.
    const std::pair<DWORD, B::FSamples> Voiced[] = {{SampleFootstepEvent, Footstep()},
                                                    {SampleShotEvent, Shot()},
                                                    {SampleSpeechEvent, Speech()},
                                                    {SampleMenuFocusEvent, Blip(StepRate / 25, 16)},
                                                    {SampleMenuAcceptEvent, Blip(StepRate / 12, 12)},
                                                    {SampleMenuBackEvent, Blip(StepRate / 12, 24)}};

    // Every map of the disc ("menu" the front end's) has a sound map with
    // all the sounds, loaded with it as one fixed sub-map (the music in main
    // memory, the others in sound memory), and the names of its events.
    B::FMap Sounds;
    B::FSubMap Fixed;
    Sounds.Events = {B::PlayEventRecord(SampleMusicEvent, 0)};
    Sounds.Resources = {B::SampleRecord(Music)};
    Fixed.Refs = {{0, 0}};
    std::string Spu;
    for (const auto& [Event, Samples] : Voiced)
    {
        const INT Index = (INT)Sounds.Resources.size();
        Sounds.Events.push_back(B::PlayEventRecord(Event, (DWORD)Index));
        Sounds.Resources.push_back(VoiceRecord(Event, (INT)Samples.size(), 0));
        Fixed.Refs.push_back({Index, (DWORD)Spu.size()});
        Spu += B::PcmBytes(Samples);
    }
    Fixed.Blocks = {{SND_E_SUBBLOCK_MAIN, 0, AttackCode.Bytes + LoopCode.Bytes}, {SND_E_SUBBLOCK_SPU, 0, Spu}};
    Sounds.SubMaps = {Fixed};
    std::vector<std::pair<std::string, B::FEventNames>> NameLists;
    std::vector<B::FMap> Maps;
    for (const char* Name : SampleSoundMaps)
    {
        NameLists.push_back({Name, {{"Music", SampleMusicEvent}, {"Footstep", SampleFootstepEvent}}});
        B::FMap& Map = Maps.emplace_back(Sounds);
        Map.Name = Name;
        Map.Id = (INT)Maps.size();
    }

    GFileManager->MakeDirectory("Sounds", 1);
    return Save("Sounds/Quellbar.SP1", B::Project(Project)) && Save("Sounds/Quellbar.ET1", B::EventNameTable(NameLists)) &&
           Save("Sounds/MAPS.SM1", B::MapsFile(Maps));
}
