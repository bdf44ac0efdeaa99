// The HUD fixture with what the main pass and the radar draw: a viewed team
// member, the player's squad, a weapon, the replication info, the game
// options with the show-HUD option, and an atlas whose panel and radar
// regions each start at their own texel, so a drawn tile tells its region.
#pragma once

#include <string>
#include <vector>

#include "game/XnKvReplicationInfo.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "tests/game/hud/HudFixture.h"

class UKvInteractionMiniMap;

// One tile the batcher drew: its region (-1 when no region starts at its
// texels), its corners in canvas pixels, its centre, colour (the device's:
// halved) and material.
struct FDrawnTile
{
    INT Region;
    FLOAT X, Y, X2, Y2;
    FLOAT CX, CY;
    FColor Color;
    UMaterial* Material;
    UBOOL bTurned;
};

struct FHudPanelFixture : FHudFixture
{
    AKvTalvern* Pawn;
    AKvTalvernTeam* Team;
    AKvGameReplicationInfo* Rep;
    UKvGameOptions* Options;
    UKvGameOptions* SavedOptions;
    UKvInteractionMiniMap* MiniMap;
    // The region of the glyph bound to "Reload", "ToggleTeamHold" and
    // "GoCodeZulu".
    INT ReloadGlyph, HoldGlyph, ZuluGlyph;

    explicit FHudPanelFixture(INT SizeX = 640, INT SizeY = 480);
    ~FHudPanelFixture();

    // A squad member (not the player) of the given name, identifier and
    // health, added to the team and the level's controllers.
    AKvTalvern* AddMember(const char* Name, INT Id, BYTE Health = 0);
    // The viewed pawn takes a weapon of Class.
    AKvWeapons* Arm(UClass* Class, INT Bullets, INT Capacity, INT Magazines);
    // The recorder's batches and the canvas's texts emptied.
    void Clear();
    // The main pass over a cleared recorder and canvas.
    void Draw();
    std::vector<FDrawnTile> Tiles() const;
    std::vector<FDrawnTile> TilesOf(INT Region) const;
    // The texts printed (not measured), in order.
    std::vector<std::string> Texts() const;
    const FHudText* FindText(const std::string& Text) const;
};
