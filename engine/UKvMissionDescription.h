// The mission description: the per-map mission file of the map being played
// ("Engine.KvMissionDescription" section), as the description's script
// loads it, and the texts its localisation file gives the mission. One
// object, GKvMissionDescription, made by the engine and refilled for every
// mission by the engine's mission set-up.
#pragma once

#include "core/XnClass.h"

// One equipment class's sound banks.
struct Fweaponsound
{
    DWORD bUsed : 1;
    // The class name without its package.
    FStringNoInit ClassName;
    FStringNoInit SoundBanks[4];
};

// One operative's equipment: class paths in EWeapon_Slot order.
struct FOperativeEquipment
{
    FStringNoInit Items[4];
};

class UKvMissionDescription : public UObject
{
    DECLARE_ENGINE_CLASS(UKvMissionDescription, UObject, CLASS_Config, Engine)

public:
    // Quick saves allowed in the mission at difficulties 1, 2 and 3.
    INT m_aNbOfSaves[3];
    DWORD m_bReconMission : 1;
    DWORD m_bOperativeA : 1;
    DWORD m_bOperativeB : 1;
    DWORD m_bOperativeC : 1;
    // The suppressed kits: the squad's in story missions, and in terrorist
    // hunts (set for recon missions too).
    DWORD m_bSuppressedTeamKit : 1;
    DWORD m_bHuntSuppressed : 1;
    DWORD m_bMixedTerroristVoices : 1;
    // Players can hurt pawns in god mode or still invulnerable.
    DWORD m_bPlayerHurtsProtected : 1;
    // The last twelve: three operatives' kits for story missions, story
    // missions with the suppressed kit, terrorist hunts and suppressed hunts.
    FOperativeEquipment m_aTeamEquipment[14];
    Fweaponsound m_aWeaponSounds[44];
    // The map, without "_a" or "_b": the section of the mission's texts.
    FStringNoInit m_szMapName;
    // The package of the mission's localisation file; empty: no texts.
    FStringNoInit LocalizationFile;
    // The player's equipment chosen for the mission.
    FOperativeEquipment m_PlayerEquipment;
    // The split-screen set-up's choices: each player's face (0 to 7) and
    // equipment.
    INT SplitFaceIndex1;
    INT SplitFaceIndex2;
    FOperativeEquipment SplitPlayer1Equipment;
    FOperativeEquipment SplitPlayer2Equipment;

    UKvMissionDescription() {}
    ~UKvMissionDescription() override { ConditionalDestroy(); }

    // The localised name and location line (keys "ID_NAME", "ID_LOCATION"
    // of the map's section); empty without a map name or localisation file.
    FString GetMissionName() const;
    FString GetMissionLocation() const;
    // The orders ("ID_MISSION_ORDER") and the debriefing of an accomplished
    // mission ("ID_MISSION_DEBRIEF"): the base key, then the key followed by
    // 1, 2, ... while they exist; backslash-n and backslash-N break lines.
    FString GetMissionBriefing() const;
    FString GetMissionDebriefing() const;

    DECLARE_FUNCTION(execGetMissionBriefing)
    DECLARE_FUNCTION(execGetMissionDebriefing)
    DECLARE_FUNCTION(execGetMissionName)
    DECLARE_FUNCTION(execGetMissionLocation)
};

extern UKvMissionDescription* GKvMissionDescription;
