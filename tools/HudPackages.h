// The HUD's script classes over their records: the engine's HUD base
// (package "Engine"), the abstract HUD ("KvAbstract") and the game's HUD
// ("KvGame.KvHUD", with its defaults). Each adds its class's properties to
// the writer of its script. And the HUD's sample pictures: the message
// box's frame in the HUD atlas, the training atlas's regions and the five
// heartbeat traces.
#pragma once

#include <vector>

#include "core/XnColor.h"

class FScriptClassWriter;

void HudBaseMembers(FScriptClassWriter& W);
void AbstractHudMembers(FScriptClassWriter& W);
void HudMembers(FScriptClassWriter& W);
// KvHUD's post-fade event, calling the post-fade pass (after its class is
// written).
void WriteHudPostFadeRender();
// What the HUD reads of the squad, the player controller, the weapons, the
// team member, the game's replication info, the level, the game info and
// the mini-map, declared in their scripts.
void HudTeamMembers(FScriptClassWriter& W);
// (the flags after the controller's last flag, the members after its pawn)
void HudPlayerControllerFlags(FScriptClassWriter& W);
void HudPlayerControllerMembers(FScriptClassWriter& W);
void HudWeaponMembers(FScriptClassWriter& W);
void HudTalvernMembers(FScriptClassWriter& W);
void HudReplicationInfoMembers(FScriptClassWriter& W);
void HudLevelMembers(FScriptClassWriter& W);
void HudGameInfoMembers(FScriptClassWriter& W);
void HudMiniMapMembers(FScriptClassWriter& W);

// A named region of an atlas (texels).
struct FSampleRegion
{
    const char* Name;
    FLOAT X, Y, W, H;
};
// The HUD atlas's message-box pieces, in the order CornerUp, TileUp,
// TileSide, CornerDown, TileDown, TileCenter (appended to its table).
const std::vector<FSampleRegion>& SampleHudRegions();
// The training atlas's regions: the picture, two marks, two arrows and the
// prompt lead.
const std::vector<FSampleRegion>& SampleTrainingRegions();
// The HUD atlas's command rose: its upper-left quarter and the highlight of
// a direction (appended to its table after the message box's pieces).
const std::vector<FSampleRegion>& SampleRoseRegions();
// The palette index of the HUD atlas's texel (X, Y) inside the message box's
// pieces or the rose's pictures; -1 outside them.
INT HudAtlasFrameTexel(INT X, INT Y);
// The heartbeat trace of health state State (0 to 4): 64 x 16 texels of
// palette indices (0 empty, 1 to 31 the ring along the trace), and its
// palette's colours.
BYTE HeartBeatTexel(INT State, INT X, INT Y);
FColor HeartBeatColour(INT State, INT Index);

// The HUD's sample (tools/SampleHudEntry.cpp). The palette index of the HUD
// atlas's texel (X, Y) in the panels', the radar's and the button glyphs'
// pictures; -1 outside them. Their regions, appended to the atlas's table
// with the byte fields and key glyphs naming them.
INT HudPanelTexel(INT X, INT Y);
// The atlas's palette: the ramp, and the panels' own colours above 248.
FColor HudAtlasColour(INT Index);
void AddSampleHudPanels(class UKvHudTextures& Hud);
// The overlays' pictures (tools/SampleHudOverlays.cpp): the timer plate,
// the countdown box, the split-screen frame, the post-fade prompt bar and
// captions, the observer's centre mark and the spectator mode glyphs. The
// palette index of a texel in them (-1 outside), and their regions
// appended to the atlas's table with the byte fields naming them.
INT HudOverlayTexel(INT X, INT Y);
void AddSampleHudOverlays(class UKvHudTextures& Hud);
// The HUD sample's game "SampleHudGame" (with its HUD and player classes),
// and its map "HudSample": a lit room, the radar area, the objective, the
// squad.
void WriteSampleHudGame(class UPackage* Game);
void WriteSampleHudMap();
// The lobby's sample (tools/SampleLobbyEntry.cpp): the multiplayer game
// "SampleLobbyGame" and its map "LobbySample", a server between rounds.
void WriteSampleLobbyGame(class UPackage* Game);
void WriteSampleLobbyMap();

// The HUD sample's command rose (SampleCommandRose.cpp): "KvGame.SampleCommandRose"
// (its labels REGROUP, HOLD, FOLLOW and COVER, up, right, down, left, each
// ordering its team action, drawn centred in their boxes) and its one
// object "SampleRose"; the HUD draws it while it is shown
// (SampleHudDrawsRose, in its post-render); the player (SampleHudPlayerRose,
// its declarations, then SampleHudPlayerRoseBodies) opens it with the pad's
// left (the command "PeekLeft"), which then steps the highlight round, and
// gives the highlighted order with its right ("PeekRight"): the team's
// action becomes the order's and the rose closes; his class default
// "RoseNote" keeps the order given.
class FScriptAssembler;
class FScriptClassWriter;
class UClass;
class UPackage;
class UProperty;
UClass* WriteSampleCommandRose(UPackage* Game);
void SampleHudDrawsRose(FScriptAssembler& Body, UProperty* Canvas, UProperty* Rose);
void SampleHudPlayerRose(FScriptClassWriter& W, UClass* RoseClass);
void SampleHudPlayerRoseBodies(UClass* Class);
