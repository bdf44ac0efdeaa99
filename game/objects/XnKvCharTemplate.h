// Character templates: what a deployment zone equips a terrorist with,
// read from a preloaded ".tpt" text file (the engine's readkao list) on
// every spawn, drawn from, and thrown away.
//
// The file is read line by line (ParseLine, not exact: "|", CR and LF end a
// line outside quotes, "//" starts a comment, empty lines are skipped); keys
// are found anywhere in a line, letter case ignored, where the character
// before is not a letter or digit, and each consumes the lines up to the one
// that holds it. In order: "Version=", "Type=", "NbOfPawn=" and its lines
// (versions below 8), "NbOfWeapon=" and "NbOfGrenade=" with their
// "chance, Package.Class" lines, "NbOfTag=", "NbOfSeePlayerEvent=" and
// "NbOfHearPlayerEvent=" with their lines (versions 6 and up), the six
// personality chances, "RndVariation=", the eight skills, "Flashlight=",
// "GasMask=".
#pragma once

#include "core/XnArray.h"
#include "core/XnName.h"
#include "core/XnString.h"

class UClass;
struct FTextFile;

enum ETerroristPersonality
{
    PERSO_Coward,
    PERSO_DeskJockey,
    PERSO_Normal,
    PERSO_Hardened,
    PERSO_SuicideBomber,
    PERSO_Sniper,
    PERSO_MAX
};

enum ESkills
{
    SKILL_Assault,
    SKILL_Demolitions,
    SKILL_Electronics,
    SKILL_Sniper,
    SKILL_Stealth,
    SKILL_SelfControl,
    SKILL_Leadership,
    SKILL_Observation,
    SKILL_MAX
};

// The keys of the personality chances and of the skills, by enum value.
extern const char C_szPersonality[PERSO_MAX][16];
extern const char C_szSkills[SKILL_MAX][16];

// One weapon or grenade entry: its chance (after Init the running sum over
// its list) and class, or KV_NO_WEAPON for "None.None".
struct STRandClass
{
    INT m_iChance;
    UClass* m_pClass;
};

// The class of an entry that gives no weapon.
extern UClass* const KV_NO_WEAPON;

// A see- or hear-player event line: the event and whether its digit was 1.
struct TriggerEvent
{
    char m_szEventName[128];
    BYTE m_bFlag;
};

class FKvCharTemplate
{
public:
    INT m_iVersion = 0;
    FString m_szName;
    // Personality chances, running sums after Init; by ETerroristPersonality.
    INT m_aiPersonality[PERSO_MAX] = {};
    INT m_iRndVariation = 0;
    // Skill points (100 = 1.0), by ESkills.
    INT m_aiSkills[SKILL_MAX] = {};
    TArray<STRandClass> m_aWeapons;
    TArray<STRandClass> m_aGrenades;
    // Tag lines, each in a buffer of TAG_BUFFER bytes the template owns.
    TArray<char*> m_aTags;
    TArray<TriggerEvent> m_aSeePlayerEvents;
    TArray<TriggerEvent> m_aHearPlayerEvents;
    INT m_iFlashlight = 0;
    INT m_iGasMask = 0;

    enum
    {
        KEY_LINE = 1024,
        ITEM_LINE = 512,
        NAME_BUFFER = 128,
        TAG_BUFFER = 513,
    };

    FKvCharTemplate() = default;
    FKvCharTemplate(const FKvCharTemplate&) = delete;
    FKvCharTemplate& operator=(const FKvCharTemplate&) = delete;
    ~FKvCharTemplate();

    // Reads the template called Name ("..\Template\" + Name + ".tpt" among
    // the preloaded files, letter case ignored). False when there is no
    // such file; a file of any content is read as far as it goes, and what
    // is wrong in it (a class that does not exist, a name too long, chances
    // that do not add up to 100) is reported.
    UBOOL Init(const char* Name);
    FString GetTemplateName() const { return m_szName; }

    // The draws, one random number each: "Package.Class" or empty; a
    // personality (PERSO_Normal past the chances' total); a skill between
    // its points and its points plus the variation, in hundredths.
    FString GetWeapon() const;
    FString GetGrenade() const;
    INT GetTerroristPersonality() const;
    FLOAT GetSkill(INT Skill) const;
    // Entry Index of the tags and events; None (false) past their end.
    FName GetEventTag(INT Index) const;
    UBOOL GetSeePlayerEvent(FName& Event, UBOOL& Flag, INT Index) const;
    UBOOL GetHearPlayerEvent(FName& Event, UBOOL& Flag, INT Index) const;

    // Adds the weapon and grenade class names of the template called Name
    // to Names (each once, letter case ignored; classes are not loaded) and
    // answers its "GasMask=" value; 0 when there is no such file.
    static INT GetUsedWeaponList(const char* Name, TArray<FString>& Names);
    // Drops the "Normal", "Silenced", "CMag", "Buck" or "Slug" that old
    // files put after "Kv3rdWeapons." (the first that the rest holds).
    static void CleanWeaponName(char* Name);
};
