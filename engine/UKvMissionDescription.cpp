/*
 * Looks up the mission's texts in its localisation file and hands them to script. The exec
 * functions wrap the getters; name and location are single lookups, while briefing and debriefing
 * are joined from numbered pieces. Nothing is cached here, so a refilled description shows in the
 * next call.
 */
#include "engine/UKvMissionDescription.h"

#include "core/XnLocalize.h"
#include "script/XnNative.h"

IMPLEMENT_CLASS(UKvMissionDescription)

UKvMissionDescription* GKvMissionDescription = nullptr;

namespace
{
// A text of the map's section, or empty without map or localisation file.
FString MissionText(const UKvMissionDescription& Description, const char* Key)
{
    if (!Description.m_szMapName.Len() || !Description.LocalizationFile.Len())
        return FString();
    return FString(Localize(*Description.m_szMapName, Key, *Description.LocalizationFile));
}

// The pieces of a text: Base, then Base1, Base2, ... while present, joined;
// backslash-n and backslash-N become line breaks.
FString PiecedText(const UKvMissionDescription& Description, const char* Base)
{
    FString Result;
    // Without a map name or file this is empty, so the loop below, which uses both unchecked,
    // never starts.
    FString Piece = MissionText(Description, Base);
    // Reads ID_MISSION_ORDER, ID_MISSION_ORDER1, ID_MISSION_ORDER2 and so on; the first empty
    // piece ends the text, so a gap in the numbers hides later ones.
    for (INT N = 1; Piece.Len(); N++)
    {
        Result += Piece;
        Piece = Localize(*Description.m_szMapName, *FString::Printf("%s%i", Base, N), *Description.LocalizationFile,
                         nullptr, 1);
    }
    return Result.Replace("\\n", "\n").Replace("\\N", "\n");
}
} // namespace

FString UKvMissionDescription::GetMissionName() const
{
    return MissionText(*this, "ID_NAME");
}

FString UKvMissionDescription::GetMissionLocation() const
{
    return MissionText(*this, "ID_LOCATION");
}

FString UKvMissionDescription::GetMissionBriefing() const
{
    return PiecedText(*this, "ID_MISSION_ORDER");
}

FString UKvMissionDescription::GetMissionDebriefing() const
{
    return PiecedText(*this, "ID_MISSION_DEBRIEF");
}

void UKvMissionDescription::execGetMissionBriefing(FFrame& Stack, void* Result)
{
    // Ends the argument list, here empty, before the result is written.
    P_FINISH;
    *(FString*)Result = GetMissionBriefing();
}

void UKvMissionDescription::execGetMissionDebriefing(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetMissionDebriefing();
}

void UKvMissionDescription::execGetMissionName(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetMissionName();
}

void UKvMissionDescription::execGetMissionLocation(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FString*)Result = GetMissionLocation();
}
