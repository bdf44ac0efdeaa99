/*
 * Fills an area of the level with terrorists and answers who is left in it. FirstInit turns the
 * template chances into running sums and then calls SpawnATerrorist for each terrorist, which
 * draws a template, picks a class, finds a place and has InitTerroristAI copy the template's and
 * the zone's settings onto the new pawn. The sums must exist before a spawn, because the draw is
 * compared with them. m_aTerrorists ties the rest together: spawning adds to it, while Tick and
 * HaveTerrorist drop those who no longer count.
 */
#include "game/objects/XnKvDeploymentZone.h"

#include <climits>
#include <utility>

#include "engine/XnEventNames.h"
#include "game/XnKvNatives.h"
#include "game/objects/XnKvCharTemplate.h"
#include "game/pawns/XnKvPawn.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvDeploymentZone)
IMPLEMENT_CLASS(AKvDZoneCircle)
IMPLEMENT_CLASS(AKvDZonePath)
IMPLEMENT_CLASS(AKvDZonePoint)
IMPLEMENT_CLASS(AKvDZoneRandomPoints)
IMPLEMENT_CLASS(AKvDZoneRectangle)
IMPLEMENT_CLASS(AKvDZoneWave)
IMPLEMENT_CLASS(AKvDZonePathNode)
IMPLEMENT_CLASS(AKvDZoneRandomPointNode)

XN_GAME_NATIVE(AKvDeploymentZone, FirstInit)
XN_GAME_NATIVE(AKvDeploymentZone, FindRandomPointInArea)
XN_GAME_NATIVE(AKvDeploymentZone, IsPointInZone)
XN_GAME_NATIVE(AKvDeploymentZone, FindClosestPointTo)
XN_GAME_NATIVE(AKvDeploymentZone, HaveTerrorist)
XN_GAME_NATIVE(AKvDeploymentZone, HaveHostage)
XN_GAME_NATIVE(AKvDeploymentZone, AddHostage)
XN_GAME_NATIVE(AKvDeploymentZone, OrderTerroListFromDistanceTo)
XN_GAME_NATIVE(AKvDeploymentZone, GetClosestHostage)
XN_GAME_NATIVE(AKvDeploymentZone, SpawnATerrorist)
XN_GAME_NATIVE(AKvDeploymentZone, MoveZone)

UClass* GLastTerroristClass = nullptr;
// Shared by all zones, like the class above: it is used again for a terrorist whose own skin list
// offers none.
UMaterial* GLastTerroristSkin = nullptr;

namespace
{
// SpawnATerrorist walks m_Templates up to this number, so it must not exceed the length of that
// array.
constexpr INT ZoneSlots = 5;

// The events the zone raises take no parameters.
struct FNoZoneParms
{
};

// The box of a terrorist as its class makes it.
FVector TerroristExtent()
{
    // Read from the class's default object, so no terrorist has to exist yet. The values are half
    // sizes, measured from the centre.
    const AKvTerrorist* Terrorist = (const AKvTerrorist*)AKvTerrorist::StaticClass()->GetDefaultObject();
    return FVector(Terrorist->CollisionRadius, Terrorist->CollisionRadius, Terrorist->CollisionHeight);
}

FLOAT HorizontalDistSquared(const FVector& A, const FVector& B)
{
    // Height is ignored, so somebody one floor up counts as close. The result is squared and fit
    // only for comparing.
    return (A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y);
}

// Entries 0 and 1 of the actor's skins exist.
void TwoSkins(AActor* Actor)
{
    // Adds only the missing entries, as nulls; skins already there stay.
    if (Actor->Skins.Num() < 2)
        Actor->Skins.AddZeroed(2 - Actor->Skins.Num());
}

UBOOL Counts(const AKvPawn* Pawn)
{
    return Pawn && !Pawn->bDeleteMe && Pawn->IsAlive();
}
} // namespace

void AKvDeploymentZone::Destroy()
{
    // Only the lists are emptied here; the pawns they name are not destroyed with the zone.
    for (FSTTemplate& Slot : m_Templates)
        Slot.m_szName.Empty();
    m_aiBackupGroups.Empty();
    m_aHostages.Empty();
    m_aHostageAI.Empty();
    m_aActionSpots.Empty();
    m_aTerrorists.Empty();
    m_aAddedHostages.Empty();
    AActor::Destroy();
}

void AKvDeploymentZone::Spawned()
{
    // With a chance of 100 in the first slot, every draw from 0 to 99 picks this template until
    // the zone is set up otherwise.
    m_Templates[0].m_szName = "Normal";
    m_Templates[0].m_iChance = 100;
}

UBOOL AKvDeploymentZone::Tick(FLOAT, ELevelTick)
{
    if (!m_bWatchTerrorists)
        return 1;
    const AGameInfo* Game = Level ? Level->Game : nullptr;
    // In these two net modes nothing is pruned or reported until the game reaches state 3, so a
    // list that is still empty before then raises no event.
    if (Game && Game->GameReplicationInfo && (Level->NetMode == 1 || Level->NetMode == 2) &&
        Game->GameReplicationInfo->GameState != 3)
        return 1;
    // The index moves on only past an entry that stays, since Remove shifts the later ones down.
    for (INT i = 0; i < m_aTerrorists.Num();)
    {
        const AKvTerrorist* Terrorist = m_aTerrorists(i);
        if (!Counts(Terrorist) || (Terrorist->m_bIsKneeling && !m_bKeepKneelingTerrorists))
            m_aTerrorists.Remove(i);
        else
            i++;
    }
    // Sent on each tick that finds the list empty while m_bWatchTerrorists is set, even if the
    // zone never spawned anybody.
    if (m_aTerrorists.Num() == 0)
    {
        FNoZoneParms Parms;
        SendKvEvent(this, KvENGINE_TriggerNoTerroristsLeft, &Parms);
    }
    return 1;
}

UBOOL AKvDeploymentZone::GetUsedWeaponList(TArray<FString>& Names)
{
    // The loop doesn't stop at the first gas mask, because each call also gets Names to fill.
    // Chances are not consulted here.
    UBOOL bGasMask = 0;
    for (const FSTTemplate& Slot : m_Templates)
        if (appStricmp(*Slot.m_szName, "") != 0 && FKvCharTemplate::GetUsedWeaponList(*Slot.m_szName, Names))
            bGasMask = 1;
    return bGasMask;
}

/*-----------------------------------------------------------------------------
	Spawning.
-----------------------------------------------------------------------------*/

INT AKvDeploymentZone::GetNbOfTerroristToSpawn()
{
    // Both ends are included: 2 to 5 gives a span of 4 and so 2, 3, 4 or 5. The wider type keeps
    // the span from overflowing, and an equal or reversed range gives the minimum.
    if (m_iMinTerrorist < m_iMaxTerrorist)
        return (INT)(m_iMinTerrorist + appRand() % ((SQWORD)m_iMaxTerrorist - m_iMinTerrorist + 1));
    return m_iMinTerrorist;
}

void AKvDeploymentZone::FirstInit()
{
    const AGameInfo* Game = Level ? Level->Game : nullptr;
    // A zone left out of this game type spawns nobody and stays uninitialised, so a later call can
    // still set it up.
    if (!IsAvailableInGameType(Game ? Game->GameType : 0))
        return;
    // This part must run only once, as a second pass would add up sums that are already running
    // and list the hostages' AIs twice.
    if (!m_bFirstInitDone)
    {
        CheckForErrors();
        SQWORD Sum = 0;
        for (FSTTemplate& Slot : m_Templates)
        {
            // Chances of 50, 30 and 20 become 50, 80 and 100. The sum is kept wide and clamped, so
            // extreme chances cannot wrap around when it is stored.
            Sum += Slot.m_iChance;
            Sum = Sum > INT_MAX ? INT_MAX : Sum < INT_MIN ? INT_MIN : Sum;
            Slot.m_iChance = (INT)Sum;
        }
        for (AKvHostage* Hostage : m_aHostages)
            if (Hostage)
                m_aHostageAI.AddItem(Hostage->m_pHostageAI);
    }
    // Outside the guard above, so each further call spawns another batch.
    const INT Count = GetNbOfTerroristToSpawn();
    for (INT i = 0; i < Count; i++)
        SpawnATerrorist(i);
    m_bFirstInitDone = 1;
}

UClass* AKvDeploymentZone::GetTerroristClass()
{
    // Must be as long as Level->TerroristClasses, since the loop fills it without a bounds check.
    UClass* Candidates[2];
    INT Count = 0;
    if (Level)
        for (UClass* Class : Level->TerroristClasses)
            if (Class && Class != GLastTerroristClass)
                Candidates[Count++] = Class;
    // Leaving out the last class makes two different classes alternate from one terrorist to the
    // next, across all zones. With a single class there is no candidate after the first time and
    // the last one is returned again; without any class so far the answer is null.
    if (Count)
        GLastTerroristClass = Candidates[appRand() % Count];
    return GLastTerroristClass;
}

UBOOL AKvDeploymentZone::HavePlaceForPawnAt(FVector& Where)
{
    // Where is passed by reference and can come back shifted to a spot that fits.
    return XLevel->FindSpot(TerroristExtent(), Where, 0, nullptr);
}

AKvTerrorist* AKvDeploymentZone::SpawnATerrorist(INT Index)
{
    // Takes the first slot whose running sum lies above the draw. With sums of 50, 80 and 100, a
    // draw of 49 takes slot 0, 50 takes slot 1 and 80 takes slot 2. If the sums end at 60, draws
    // from 60 up spawn nobody.
    const INT Draw = appRand() % 100;
    INT Slot = 0;
    while (Slot < ZoneSlots && m_Templates[Slot].m_iChance <= Draw)
        Slot++;
    if (Slot == ZoneSlots)
        return nullptr;
    FKvCharTemplate Template;
    if (!Template.Init(*m_Templates[Slot].m_szName))
        return nullptr;

    UClass* Class = GetTerroristClass();
    // These values stand unless FindSpawningPoint overwrites them; a terrorist placed beside the
    // first one keeps the zone's group and stance 1.
    INT GroupID = m_iGroupID, Stance = 1;
    FRotator Rotation(0, 0, 0);
    AKvTerrorist* Terrorist = nullptr;
    AKvDZonePath* Path = Cast<AKvDZonePath>(this);
    // The first terrorist of such a path has nobody to stand beside and takes the other branch.
    if (m_aTerrorists.Num() && Path && Path->m_bSpawnNearFirst)
    {
        // Beside the first terrorist, along one random horizontal
        // direction, a collision radius further each try.
        const FVector Extent = TerroristExtent();
        FVector Start = m_aTerrorists(0) ? m_aTerrorists(0)->Location : Location;
        FVector Direction(2.0f * appFrand() - 1.0f, 2.0f * appFrand() - 1.0f, 0.0f);
        const FLOAT Length = Direction.Size();
        // Both draws can come out near zero, and dividing by that length would give a useless
        // direction.
        if (Length >= 1e-7f)
            Direction = Direction / Length;
        Direction *= Extent.X;
        for (INT Try = 0; Try < 5 && !Terrorist; Try++)
        {
            // Start carries over between tries, including any shift made by FindSpot. With a
            // radius of 40 and no shift, the tries lie 40, 80, 120, 160 and 200 units away.
            Start += Direction;
            if (XLevel->FindSpot(Extent, Start, 0, nullptr))
                Terrorist = Cast<AKvTerrorist>(XLevel->SpawnActor(Class, NAME_None, Start, FRotator(0, 0, 0)));
        }
    }
    else
        for (INT Try = 0; Try < 10 && !Terrorist; Try++)
        {
            // Asked anew for each try, so a zone that answers at random can offer another place
            // after a failed spawn.
            const FVector Where = FindSpawningPoint(&Rotation, &GroupID, &Stance);
            Terrorist = Cast<AKvTerrorist>(XLevel->SpawnActor(Class, NAME_None, Where, Rotation));
        }
    if (!Terrorist)
        return nullptr;

    Terrorist->PutOnGround();
    InitTerroristAI(Template, Terrorist, Index);
    Terrorist->m_iGroupID = GroupID;
    Terrorist->m_eSpawnStance = (BYTE)Stance;
    // Comes after InitTerroristAI, so that the zone's own mesh and skins replace the skin drawn
    // there.
    if (m_Mesh)
    {
        Terrorist->Mesh = m_Mesh;
        if (UMeshInstance* Instance = m_Mesh->MeshGetInstance(Terrorist))
            Instance->SetMesh(m_Mesh);
        TwoSkins(Terrorist);
        Terrorist->Skins(0) = m_Skin0;
        Terrorist->m_SpawnSkin0 = Terrorist->Skins(0);
        Terrorist->Skins(1) = m_Skin1;
        Terrorist->m_SpawnSkin1 = Terrorist->Skins(1);
    }
    // The event goes out once template, group, stance and skins are set. The terrorist joins
    // m_aTerrorists only afterwards, so a handler doesn't find it there yet.
    FNoZoneParms Parms;
    SendKvEvent(Terrorist, KvENGINE_FinishInitialization, &Parms);
    m_aTerrorists.AddItem(Terrorist);
    Terrorist->bTerroOption8 = m_bTerroOption8;
    return Terrorist;
}

void AKvDeploymentZone::InitTerroristAI(FKvCharTemplate& Template, AKvTerrorist* Terrorist, INT Index)
{
    if (!Terrorist)
        return;
    // Collects at most 16 skins that are not null; further ones are never drawn.
    UMaterial* Choices[16];
    INT Count = 0;
    for (UMaterial* Skin : Terrorist->Skins)
        if (Skin && Count < (INT)(sizeof(Choices) / sizeof(Choices[0])))
            Choices[Count++] = Skin;
    if (Count)
        GLastTerroristSkin = Choices[appRand() % Count];
    TwoSkins(Terrorist);
    Terrorist->Skins(0) = GLastTerroristSkin;
    Terrorist->m_SpawnSkin0 = Terrorist->Skins(0);

    Terrorist->m_szTemplateName = Template.GetTemplateName();
    // The order is that of the skill numbers GetSkill takes, so changing it would hand skills to
    // the wrong fields.
    FLOAT* const Skills[SKILL_MAX] = {&Terrorist->m_fSkillAssault,    &Terrorist->m_fSkillDemolitions,
                                      &Terrorist->m_fSkillElectronics, &Terrorist->m_fSkillSniper,
                                      &Terrorist->m_fSkillStealth,     &Terrorist->m_fSkillSelfControl,
                                      &Terrorist->m_fSkillLeadership,  &Terrorist->m_fSkillObservation};
    for (INT i = 0; i < SKILL_MAX; i++)
        *Skills[i] = Template.GetSkill(i);
    Terrorist->m_ePersonality = (BYTE)Template.GetTerroristPersonality();
    Terrorist->m_szPrimaryWeapon = Template.GetWeapon();
    Terrorist->m_szGrenadeWeapon = Template.GetGrenade();
    Terrorist->m_DZone = this;
    Terrorist->m_bTerroOption3 = m_bTerroOption3;
    Terrorist->m_bTerroOption4 = m_bTerroOption4;
    Terrorist->m_eAlertLevel = m_eAlertLevel;
    // Option 6 without option 5 overrides the zone's shape. Otherwise circles and rectangles give
    // 1, paths give 0 and the remaining kinds, such as point and wave zones, give 2.
    if (m_bTerroOption6 && !m_bTerroOption5)
        Terrorist->m_eStrategy = 3;
    else if (IsA(AKvDZoneCircle::StaticClass()) || IsA(AKvDZoneRectangle::StaticClass()))
        Terrorist->m_eStrategy = 1;
    else if (IsA(AKvDZonePath::StaticClass()))
        Terrorist->m_eStrategy = 0;
    else
        Terrorist->m_eStrategy = 2;
    Terrorist->m_bTerroOption0 = m_bTerroOption0;
    Terrorist->m_bTerroOption1 = m_bTerroOption1;
    Terrorist->m_bTerroOption2 = m_bTerroOption2;
    Terrorist->m_bHaveFlashlight = Template.m_iFlashlight & 1;
    Terrorist->bHasGasMask = Template.m_iGasMask & 1;
    // The zone's tag wins over the one the template holds for Index.
    Terrorist->Tag = m_TerroristTag != NAME_None ? m_TerroristTag : Template.GetEventTag(Index);

    // An event the zone names comes with the zone's flag; otherwise both
    // come from the template's line for Index (none: no event, flag clear).
    auto Event = [&](FName ZoneEvent, UBOOL bZoneFlag, FName& Out, auto SetFlag, auto FromTemplate) {
        if (ZoneEvent != NAME_None)
        {
            Out = ZoneEvent;
            SetFlag(bZoneFlag);
            return;
        }
        // Preset, so that a template without a line for Index yields no event. The flag is passed
        // to a setter because a bit field cannot be bound to a reference.
        FName Found(NAME_None);
        UBOOL bFlag = 0;
        (Template.*FromTemplate)(Found, bFlag, Index);
        Out = Found;
        SetFlag(bFlag);
    };
    Event(m_SeePlayerEvent, m_bSeePlayerEventFlag, Terrorist->m_SeePlayerEvent,
          [&](UBOOL bFlag) { Terrorist->m_bSeePlayerEventFlag = bFlag != 0; }, &FKvCharTemplate::GetSeePlayerEvent);
    Event(m_HearPlayerEvent, m_bHearPlayerEventFlag, Terrorist->m_HearPlayerEvent,
          [&](UBOOL bFlag) { Terrorist->m_bHearPlayerEventFlag = bFlag != 0; }, &FKvCharTemplate::GetHearPlayerEvent);
    // Only ever set here; with the option on, the terrorist keeps the value it was spawned with.
    if (!m_bTerroOption7)
        Terrorist->m_bNoTerroOption7 = 1;
    Terrorist->m_bSpawnedByZone = 1;
}

/*-----------------------------------------------------------------------------
	Script's questions.
-----------------------------------------------------------------------------*/

UBOOL AKvDeploymentZone::HaveTerrorist()
{
    // Stops at the first terrorist found inside, so entries behind it are not pruned by this call.
    // Kneeling ones still count, whatever m_bKeepKneelingTerrorists says.
    for (INT i = 0; i < m_aTerrorists.Num();)
    {
        AKvTerrorist* Terrorist = m_aTerrorists(i);
        if (!Counts(Terrorist))
        {
            m_aTerrorists.Remove(i);
            continue;
        }
        if (IsPointInZone(Terrorist->Location))
            return 1;
        i++;
    }
    return 0;
}

UBOOL AKvDeploymentZone::HaveHostage()
{
    // Drops added hostages from the front until one counts; those behind it wait for a later call.
    // Only when none is left are the hostages listed by FirstInit asked.
    while (m_aAddedHostages.Num())
    {
        const AKvHostage* First = m_aAddedHostages(0);
        if (Counts(First) && !First->m_bHostageFlag5)
            return 1;
        m_aAddedHostages.Remove(0);
    }
    for (const AKvHostageAI* AI : m_aHostageAI)
        if (AI && Counts(AI->m_pHostage))
            return 1;
    return 0;
}

AKvHostage* AKvDeploymentZone::GetClosestHostage(FVector Point)
{
    // The search below covers m_aHostageAI alone, so the answer can be null even though an added
    // hostage made this test succeed.
    if (!HaveHostage())
        return nullptr;
    AKvHostage* Best = nullptr;
    FLOAT BestDist = 0.0f;
    for (const AKvHostageAI* AI : m_aHostageAI)
    {
        if (!AI || !AI->m_pHostage)
            continue;
        const FLOAT Dist = HorizontalDistSquared(AI->m_pHostage->Location, Point);
        // At equal distance the earlier entry is kept.
        if (!Best || Dist < BestDist)
        {
            Best = AI->m_pHostage;
            BestDist = Dist;
        }
    }
    return Best;
}

void AKvDeploymentZone::OrderTerroListFromDistanceTo(FVector Point)
{
    // Null entries go last.
    const INT Count = m_aTerrorists.Num();
    // Distances are worked out once and swapped along with the terrorists, so both arrays must
    // stay in step.
    TArray<FLOAT> Dist;
    Dist.Add(Count);
    for (INT i = 0; i < Count; i++)
        Dist(i) = m_aTerrorists(i) ? HorizontalDistSquared(m_aTerrorists(i)->Location, Point) : 3.4e38f;
    // Sorts nearest first, though the comparison looks reversed. Distances 3, 1, 2 stay as they
    // are for i = 0, become 1, 3, 2 for i = 1 and 1, 2, 3 for i = 2.
    for (INT i = 0; i < Count; i++)
        for (INT j = 0; j < Count; j++)
            if (j != i && Dist(i) < Dist(j))
            {
                std::swap(Dist(i), Dist(j));
                std::swap(m_aTerrorists(i), m_aTerrorists(j));
            }
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvDeploymentZone::execFirstInit(FFrame& Stack, void*)
{
    P_FINISH;
    FirstInit();
}

void AKvDeploymentZone::execFindRandomPointInArea(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(FVector*)Result = FindRandomPointInArea();
}

void AKvDeploymentZone::execIsPointInZone(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Point);
    P_FINISH;
    *(DWORD*)Result = IsPointInZone(Point);
}

void AKvDeploymentZone::execFindClosestPointTo(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Point);
    P_FINISH;
    *(FVector*)Result = FindClosestPointTo(Point);
}

void AKvDeploymentZone::execHaveTerrorist(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = HaveTerrorist();
}

void AKvDeploymentZone::execHaveHostage(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = HaveHostage();
}

void AKvDeploymentZone::execAddHostage(FFrame& Stack, void*)
{
    P_GET_OBJECT(AKvHostage, Hostage);
    P_FINISH;
    // Added unchecked, so null and repeated entries can occur; HaveHostage drops a null when it
    // reaches the front.
    m_aAddedHostages.AddItem(Hostage);
}

void AKvDeploymentZone::execOrderTerroListFromDistanceTo(FFrame& Stack, void*)
{
    P_GET_VECTOR(Point);
    P_FINISH;
    OrderTerroListFromDistanceTo(Point);
}

void AKvDeploymentZone::execGetClosestHostage(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Point);
    P_FINISH;
    *(AKvHostage**)Result = GetClosestHostage(Point);
}

void AKvDeploymentZone::execSpawnATerrorist(FFrame& Stack, void*)
{
    P_FINISH;
    SpawnATerrorist(0);
}

void AKvDeploymentZone::execMoveZone(FFrame& Stack, void*)
{
    P_GET_VECTOR(NewLocation);
    P_FINISH;
    // The old place must be saved before it is overwritten. Terrorists already spawned are not
    // moved along.
    m_vPreviousLocation = Location;
    Location = NewLocation;
}
