/*
 * Builds a HUD scene around one viewed squad pawn and turns what a pass over it draws into lists a
 * test can search. The constructor fills the atlas, binds the prompt keys, wires pawn, team,
 * replication info and options to the player and the HUD, and puts its own options in the global,
 * which the destructor gives back. A test then changes that state, through AddMember and Arm or
 * directly, and calls Draw, which empties the recorder and canvas before the pass. The tile and
 * text lookups read what was recorded since, so they come after it.
 */
#include "tests/game/hud/HudPanelFixture.h"

#include "game/XnKvInterface.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnTexture.h"

FHudPanelFixture::FHudPanelFixture(INT SizeX, INT SizeY) : FHudFixture(SizeX, SizeY)
{
    // A static local runs its initialiser once in the process, so later fixtures reuse the event
    // and role set-up made here. It stands ahead of the Spawn calls below.
    static const UBOOL Events = [] {
        for (UClass* Class : {AKvTalvernTeam::StaticClass(), AKvWeapons::StaticClass(),
                              AKvGrenadeWeapon::StaticClass(), AKvDemolitionsGadget::StaticClass(),
                              AKvAIController::StaticClass(), AGameInfo::StaticClass(),
                              AKvPawnReplicationInfo::StaticClass(), AKvPawn::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        return 1;
    }();
    (void)Events;
    // Tiles() knows a region by its top-left texel alone, so a new region needs an origin that no
    // other one has; a different width or height does not tell two apart. The ones here stay
    // within the 512 x 512 set below.
    UKvHudTextures* A = HudAtlas;
    A->Texture->USize = A->Texture->VSize = 512;
    A->TalkIcon = AddAtlasRegion(A, 0, 32, 16, 16);
    A->HealthPanel = AddAtlasRegion(A, 16, 32, 100, 40);
    A->HealthBar = AddAtlasRegion(A, 120, 32, 40, 8);
    A->HealthSegment = AddAtlasRegion(A, 160, 32, 6, 8);
    A->HealthSegmentEmpty = AddAtlasRegion(A, 168, 32, 6, 8);
    A->StanceStand = AddAtlasRegion(A, 176, 32, 20, 20);
    A->StanceCrouch = AddAtlasRegion(A, 196, 32, 20, 20);
    A->SquadPanel = AddAtlasRegion(A, 216, 32, 200, 30);
    // The frame lies where the panel's fixed texels take it.
    A->AmmoBarFrame = AddAtlasRegion(A, 418, 337, 60, 11);
    A->AmmoBarFill = AddAtlasRegion(A, 0, 80, 54, 7);
    A->RadarFrame = AddAtlasRegion(A, 0, 100, 340, 180);
    A->RadarArrow = AddAtlasRegion(A, 340, 100, 8, 8);
    A->RadarObjective = AddAtlasRegion(A, 348, 100, 8, 8);
    A->RadarDead = AddAtlasRegion(A, 356, 100, 8, 8);
    A->RadarAbove = AddAtlasRegion(A, 364, 100, 8, 8);
    A->RadarLevel = AddAtlasRegion(A, 372, 100, 8, 8);
    A->RadarBelow = AddAtlasRegion(A, 380, 100, 8, 8);
    A->RadarRimCentre = AddAtlasRegion(A, 340, 120, 20, 6);
    A->RadarRimSide = AddAtlasRegion(A, 360, 120, 6, 20);
    A->RadarRimCorner = AddAtlasRegion(A, 370, 120, 10, 10);
    // The spectator row's glyphs (the mode glyphs and the player glyphs).
    A->SpectatorModeGlyph1 = AddAtlasRegion(A, 0, 480, 10, 10);
    A->SpectatorModeGlyph2 = AddAtlasRegion(A, 10, 480, 14, 10);
    HUD->m_iNextPlayerGlyph = AddAtlasRegion(A, 24, 480, 12, 10);
    HUD->m_iPrevPlayerGlyph = AddAtlasRegion(A, 36, 480, 16, 10);
    ReloadGlyph = AddAtlasRegion(A, 400, 0, 12, 12);
    HoldGlyph = AddAtlasRegion(A, 412, 0, 12, 12);
    ZuluGlyph = AddAtlasRegion(A, 424, 0, 12, 12);
    // Entries 3 to 5 pair with the key codes 203 to 205 bound below; change one side alone and the
    // prompt and order glyphs no longer come from these regions.
    A->KeyIcons[3] = (BYTE)ReloadGlyph;
    A->KeyIcons[4] = (BYTE)HoldGlyph;
    A->KeyIcons[5] = (BYTE)ZuluGlyph;
    Input->Bound["Reload"] = 203;
    Input->Bound["ToggleTeamHold"] = 204;
    Input->Bound["GoCodeZulu"] = 205;

    Pawn = Spawn<AKvTalvern>();
    Pawn->PawnType = 1;
    Pawn->CharacterName = "Tarn Olvesk";
    Player->ViewTarget = Pawn;
    Player->Pawn = Pawn;
    Team = Spawn<AKvTalvernTeam>();
    // Slot 0 holds the viewed pawn and the count starts at 1, so the first AddMember lands in slot
    // 1.
    Team->m_Team[0] = Pawn;
    Team->m_iMemberCount = 1;
    Player->m_TeamManager = Team;
    Rep = Spawn<AKvGameReplicationInfo>();
    HUD->m_pGameRepInfo = Rep;
    MiniMap = ConstructObject<UKvInteractionMiniMap>(UKvInteractionMiniMap::StaticClass(), Package);
    Player->m_MiniMap = MiniMap;
    // Saved before the global is replaced a few lines down; taken later, it would hold this
    // fixture's own options.
    SavedOptions = GGameOptions;
    Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass(), Package);
    Options->SetFlag(GOFLAG_HudRadar, 1);
    GGameOptions = Options;
    HUD->m_iAlternateAlpha = 100;
    HUD->m_DeadTeammateColor = FColor(150, 40, 40, 255);
    HUD->m_fPromptY = 330.0f;
    HUD->m_iOrderGlyph = -1;
    HUD->m_fAmmoLowRatio = 0.25f;
    HUD->m_fRadarX = 436.0f;
    HUD->m_fRadarY = 360.0f;
    HUD->m_fRadarZoom = 1.0f;
    HUD->UpdateSharedBlends();
}

FHudPanelFixture::~FHudPanelFixture()
{
    GGameOptions = SavedOptions;
}

AKvTalvern* FHudPanelFixture::AddMember(const char* Name, INT Id, BYTE Health)
{
    AKvTalvern* Member = Spawn<AKvTalvern>();
    Member->PawnType = 1;
    Member->CharacterName = Name;
    Member->m_iMemberId = Id;
    Member->HealthState = Health;
    // The count rises even when the team is full, in which case the pawn is spawned and returned
    // but gets no slot.
    const INT Slot = Team->m_iMemberCount++;
    if (Slot < AKvTalvernTeam::MAX_MEMBERS)
        Team->m_Team[Slot] = Member;
    return Member;
}

AKvWeapons* FHudPanelFixture::Arm(UClass* Class, INT Bullets, INT Capacity, INT Magazines)
{
    AKvWeapons* Weapon = (AKvWeapons*)Level->SpawnActor(Class, NAME_None, FVector(0, 0, 0), FRotator(0, 0, 0));
    Weapon->m_iNbBulletsInWeapon = (BYTE)Bullets;
    Weapon->m_iClipCapacity = Capacity;
    Weapon->m_iNbOfClips = Magazines;
    Weapon->m_szWeaponName = "Rifle Mk2";
    Pawn->EngineWeapon = Weapon;
    return Weapon;
}

void FHudPanelFixture::Clear()
{
    RI.Batches.clear();
    Canvas->Printed.clear();
    Canvas->Measured.clear();
}

void FHudPanelFixture::Draw()
{
    Clear();
    HUD->DrawNativeHUD(Canvas);
}

std::vector<FDrawnTile> FHudPanelFixture::Tiles() const
{
    auto RegionAt = [&](FLOAT U, FLOAT V) {
        for (INT i = 0; i < HudAtlas->Regions.Num(); i++)
            if (HudAtlas->Regions(i).OriginX == U && HudAtlas->Regions(i).OriginY == V)
                return i;
        return -1;
    };
    std::vector<FDrawnTile> Out;
    for (const FOrthoBatch& B : RI.Batches)
    {
        const std::vector<FOrthoVertex>& V = B.Vertices;
        // A sprite is two vertices, its opposite corners; a turned quad is six, of which the first
        // and third are the opposite corners. The loop bounds drop an incomplete tail, and batches
        // of other types add nothing.
        if (B.Type == PT_SpriteList)
            for (size_t i = 0; i + 1 < V.size(); i += 2)
                Out.push_back({RegionAt(V[i].U, V[i].V), V[i].X, V[i].Y, V[i + 1].X, V[i + 1].Y,
                               (V[i].X + V[i + 1].X) / 2, (V[i].Y + V[i + 1].Y) / 2, V[i].Color, B.Material, 0});
        else if (B.Type == PT_TriangleList)
            // Two triangles a quad: top-left, top-right, bottom-right first.
            for (size_t i = 0; i + 5 < V.size(); i += 6)
                Out.push_back({RegionAt(V[i].U, V[i].V), V[i].X, V[i].Y, V[i + 2].X, V[i + 2].Y,
                               (V[i].X + V[i + 2].X) / 2, (V[i].Y + V[i + 2].Y) / 2, V[i].Color, B.Material, 1});
    }
    return Out;
}

std::vector<FDrawnTile> FHudPanelFixture::TilesOf(INT Region) const
{
    std::vector<FDrawnTile> Out;
    for (const FDrawnTile& T : Tiles())
        if (T.Region == Region)
            Out.push_back(T);
    return Out;
}

std::vector<std::string> FHudPanelFixture::Texts() const
{
    std::vector<std::string> Out;
    for (const FHudText& T : Canvas->Printed)
        Out.push_back(T.Text);
    return Out;
}

// The match is exact, case included, and the first print wins. The pointer leads into
// Canvas->Printed, so the next Clear or Draw makes it dangle; look the text up again after each
// pass.
const FHudText* FHudPanelFixture::FindText(const std::string& Text) const
{
    for (const FHudText& T : Canvas->Printed)
        if (T.Text == Text)
            return &T;
    return nullptr;
}
