// Feeds arbitrary text to the character-template reader as a preloaded
// ".tpt" file: the reading, every draw and the weapon list must stay within
// their buffers and end, whatever the text holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FOutputDevice.h"
#include "engine/XnGame.h"
#include "fuzz/support/FuzzObjects.h"
#include "engine/FTextFile.h"
#include "game/objects/XnKvCharTemplate.h"

namespace
{
// The reports go nowhere.
struct FQuietLog : FOutputDevice
{
    void Serialize(const char*, EName) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (FuzzStartObjects())
    {
        static FQuietLog Quiet;
        GLog = &Quiet;
        // Every class name tried makes a package and names: on the heap,
        // collected now and then, not in the console's fixed name pool.
        g_UseNamePool = 0;
    }
    FTextFile File;
    File.FileName = "..\\template\\Fuzz.tpt";
    // The text up to its first zero, as a file read into a string holds it.
    File.Text = std::string((const char*)Data, Size).c_str();
    File.bLoaded = 1;
    File.ReadPos = *File.Text;
    tptfile.Empty();
    tptfile.AddItem(&File);
    {
        FKvCharTemplate Template;
        if (!Template.Init("fuzz"))
            __builtin_trap();
        (void)Template.GetWeapon();
        (void)Template.GetGrenade();
        const INT Personality = Template.GetTerroristPersonality();
        if (Personality < 0 || Personality >= PERSO_MAX)
            __builtin_trap();
        for (INT Skill = 0; Skill < SKILL_MAX; Skill++)
            (void)Template.GetSkill(Skill);
        for (INT Index = 0; Index < 2; Index++)
        {
            (void)Template.GetEventTag(Index);
            FName Event(NAME_None);
            UBOOL bFlag = 0;
            Template.GetSeePlayerEvent(Event, bFlag, Index);
            Template.GetHearPlayerEvent(Event, bFlag, Index);
        }
    }
    TArray<FString> Names;
    (void)FKvCharTemplate::GetUsedWeaponList("Fuzz", Names);
    tptfile.Empty();
    static INT Runs = 0;
    if (++Runs % 256 == 0)
        UObject::CollectGarbage(0);
    return 0;
}
