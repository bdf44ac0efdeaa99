/*
 * Carries the game options through an archive and pushes them into the running engine. One
 * operator<< both saves and loads, so the order of its statements is the payload's format. Loading
 * only fills the fields; gamma, volumes, audio output and look speeds follow when
 * NotifyOptionChange is called.
 */
#include "engine/UKvGameOptions.h"

#include <algorithm>

#include "engine/XnEngine.h"
#include "engine/XnGameplaySettings.h"
#include "sound/XnAudioSubsystem.h"

IMPLEMENT_CLASS(UKvGameOptions)

UKvGameOptions* GGameOptions = nullptr;

// operator<< moves these bytes as one block from the first, so no other field may come between:
// offsets 0 to 28 make 29 bytes.
static_assert(STRUCT_OFFSET(UKvGameOptions, m_eAdvMapListGameType) -
                      STRUCT_OFFSET(UKvGameOptions, CustomMissionGameType) ==
                  GAME_OPTIONS_BYTES - 1,
              "the option bytes lie together");

namespace
{
// The flag that payload bit Bit carries.
INT PayloadFlag(INT Bit)
{
    // Bits 0 to 3 stay, 4 to 19 become flags 8 to 23, and 20 to 23 become 4 to 7: bit 5 is flag 9,
    // bit 21 is flag 5.
    return Bit < 4 ? Bit : Bit < 20 ? Bit + 4 : Bit - 16;
}

// A string of the payload. The payload is written with narrow strings: a
// negative length (16-bit characters) read back is damage, and fails the
// read before anything is taken from it.
void SerializePayloadString(FArchive& Ar, FString& Str)
{
    if (Ar.IsLoading())
    {
        const INT Start = Ar.Tell();
        INT Length = 0;
        Ar << AR_INDEX(Length);
        if (Length < 0)
            Ar.ErrorFlag = 1;
        if (Ar.ErrorFlag)
            return;
        // Goes back so that the string's own operator reads the length again.
        Ar.Seek(Start);
    }
    Ar << Str;
}
} // namespace

FArchive& operator<<(FArchive& Ar, UKvGameOptions& Options)
{
    DWORD Packed = 0;
    for (INT Bit = 0; Bit < GOFLAG_TRAVELLING; Bit++)
        Packed |= (DWORD)Options.GetFlag(PayloadFlag(Bit)) << Bit;

    Ar.Serialize(&Options.CustomMissionGameType, GAME_OPTIONS_BYTES);
    for (INT* Value : Options.Integers())
        Ar << *Value;
    SerializePayloadString(Ar, Options.LastCustomMission);
    for (FString& Str : Options.m_aPlayerSetup)
        SerializePayloadString(Ar, Str);
    SerializePayloadString(Ar, Options.m_szServerName);
    Ar << Packed;
    for (FString& Str : Options.m_aAdvMapList)
        SerializePayloadString(Ar, Str);
    for (FString& Str : Options.m_aCoopMapList)
        SerializePayloadString(Ar, Str);

    // Flags come last, so a failed read leaves m_Flags as it was, while fields read before the
    // failure keep their new values.
    if (!Ar.ErrorFlag)
        for (INT Bit = 0; Bit < GOFLAG_TRAVELLING; Bit++)
            Options.SetFlag(PayloadFlag(Bit), (Packed >> Bit) & 1);
    return Ar;
}

void UKvGameOptions::NotifyOptionChange()
{
    if (g_pEngine)
        g_pEngine->Exec(*FString::Printf("GAMMA %f", (DOUBLE)(m_byGamma / 5.0f)), *GLog);
    if (UAudioSubsystem* Audio = g_pEngine ? g_pEngine->Audio : nullptr)
    {
        const struct
        {
            ESoundSlot Slot;
            BYTE Volume;
        } Volumes[] = {{3, m_bySoundVolume}, {5, m_byMusicVolume}, {6, m_byVoiceVolume}};
        // A setting of 7 gives 70; anything above 10 is held at 100.
        for (const auto& Volume : Volumes)
            Audio->SND_ChangeVolumeLinear_TypeSound(Volume.Slot, std::min(Volume.Volume * 10, 100));
        Audio->SetAudioOutputVoice(m_eAudioOutput);
    }
    if (!GGameplaySettings)
        return;
    const struct
    {
        const char* Base;
        const char* Scaled;
        BYTE Factor;
    } Speeds[] = {{"BaseTurnSpeed", "TurnSpeed", m_byTurnSensitivity},
                  {"BaseLookSpeed", "LookSpeed", m_byLookUpSensitivity}};
    for (const auto& Speed : Speeds)
    {
        // Starts from the unscaled base each time, so repeated calls do not multiply up.
        const FLOAT* Base = GGameplaySettings->FindFloat(Speed.Base);
        FLOAT* Scaled = GGameplaySettings->FindFloat(Speed.Scaled);
        if (Base && Scaled)
            *Scaled = Speed.Factor * *Base;
    }
}
