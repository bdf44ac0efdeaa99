// Texture atlases: one texture holding many small pictures (regions), each
// drawn by its index, optionally scaled, mirrored and turned. The HUD's atlas
// lives as long as the engine; the training atlas only while a level with
// the training flag is loaded.
#pragma once

#include "core/XnColor.h"
#include "core/XnProp.h"
#include "script/XnStack.h"

class UTexture;
class UFinalBlend;
class FCanvasUtil;

// One picture of an atlas: its top-left texel and size.
struct FSTextureInfo
{
    FStringNoInit Name; // for the designers; native code does not read it
    FLOAT OriginX;
    FLOAT OriginY;
    FLOAT Width;
    FLOAT Height;
};

class UKvTexturesManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvTexturesManager, UObject, 0, Engine)

public:
    UTexture* Texture; // set by the engine after the object is made
    TArrayNoInit<FSTextureInfo> Regions;

    UKvTexturesManager() {}
    // The atlas stays reachable while its manager is.
    void Serialize(FArchive& Ar) override;

    // A region index names a region: 0 up to the table's count.
    UBOOL IsValidRegion(INT Index) const { return Index >= 0 && Index < Regions.Num(); }
    // A region's field truncated toward zero; 0 for an index naming none.
    INT GetOriginX(INT Index) const;
    INT GetOriginY(INT Index) const;
    INT GetWidth(INT Index) const;
    INT GetHeight(INT Index) const;
    // The screen rectangle (X, Y in: the position; XL, YL out) and texel
    // rectangle of region Index (for an index naming none, U, V, UL, VL come
    // in from the caller): the position scales with the size; a flip starts
    // at the far edge and runs back.
    void GetDrawParams(INT Index, FLOAT* X, FLOAT* Y, FLOAT* XL, FLOAT* YL, FLOAT* U, FLOAT* V, FLOAT* UL, FLOAT* VL,
                       FLOAT ScaleX, FLOAT ScaleY, UBOOL bFlipU, UBOOL bFlipV) const;
    // Region Index at (X, Y) through Util, drawn with Blend, which must
    // already wrap this atlas's texture (any other blend draws nothing).
    void DrawTileEx(FCanvasUtil* Util, UFinalBlend* Blend, INT Index, const FColor& Color, FLOAT X, FLOAT Y,
                    FLOAT ScaleX, FLOAT ScaleY, FLOAT Rotation, UBOOL bFlipU, UBOOL bFlipV) const;
    // A given texel rectangle of the atlas, under the same checks (Index is
    // checked for its sign only).
    void DrawTile(FCanvasUtil* Util, UFinalBlend* Blend, INT Index, const FColor& Color, FLOAT X, FLOAT Y, FLOAT XL,
                  FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, FLOAT Rotation) const;

    DECLARE_FUNCTION(execGetOriginX)
    DECLARE_FUNCTION(execGetOriginY)
    DECLARE_FUNCTION(execGetWidth)
    DECLARE_FUNCTION(execGetHeight)
    DECLARE_FUNCTION(execGetTextureInfo)
    DECLARE_FUNCTION(execDrawTileEx)
    DECLARE_FUNCTION(execDrawTile)

private:
    // Whether Blend draws this atlas.
    UBOOL CanDraw(const UFinalBlend* Blend) const;
};

// Pad key codes 200 to 233 have at most one icon each in an atlas.
enum { KV_KEY_ICON_FIRST = 200, KV_KEY_ICON_COUNT = 34 };
// The HUD atlas's pictures read by their place in its table of icon numbers.
enum
{
    KV_HUD_ICON_COUNT = 124,
    KV_HUD_ICON_TEAM_ORDER = 101,
    KV_HUD_ICON_PAWN_ACTION = 111,
    KV_HUD_ICON_HOSTAGE_FOLLOW = 118,
    KV_HUD_ICON_SPECTATOR = 123,
};

class UKvHudTextures : public UKvTexturesManager
{
    DECLARE_ENGINE_CLASS(UKvHudTextures, UKvTexturesManager, 0, Engine)

public:
    // The icon index of each pad key code from KV_KEY_ICON_FIRST.
    BYTE KeyIcons[KV_KEY_ICON_COUNT];
    // The region index of each picture the HUD draws, by its place (the
    // circumstantial actions' icons among them).
    BYTE Icons[KV_HUD_ICON_COUNT];
    // The regions of the HUD's panels: the talk icon, the health, stance,
    // ammunition and squad panels, the match-timer plate, the countdown box
    // and the spectator glyphs; the message box's frame; the radar; the
    // captions; the split-screen frame.
    BYTE TalkIcon;
    BYTE HealthPanel;
    BYTE HealthBar;
    BYTE HealthSegment;
    BYTE HealthSegmentEmpty;
    BYTE SquadPanel;
    BYTE StanceStand;
    BYTE StanceCrouch;
    BYTE AmmoBarFrame;
    BYTE AmmoBarFill;
    BYTE TimerPlate;
    BYTE CountdownBox;
    BYTE SpectatorModeGlyph1;
    BYTE SpectatorModeGlyph2;
    BYTE CornerUp;
    BYTE CornerDown;
    BYTE TileSide;
    BYTE TileUp;
    BYTE TileDown;
    BYTE TileCenter;
    BYTE RadarFrame;
    BYTE RadarArrow;
    BYTE RadarObjective;
    BYTE RadarDead;
    BYTE RadarAbove;
    BYTE RadarLevel;
    BYTE RadarBelow;
    BYTE RadarRimCentre;
    BYTE RadarRimSide;
    BYTE RadarRimCorner;
    BYTE PromptBar;
    BYTE DeadCaption;
    BYTE ObserverCaption;
    BYTE ObserverCentre;
    BYTE SplitFrame;
    // The command rose: its upper-left quarter and the highlight of a
    // direction.
    BYTE RoseTile;
    BYTE RoseHighlight;

    UKvHudTextures() {}
};

class UKvTrainingTextures : public UKvTexturesManager
{
    DECLARE_ENGINE_CLASS(UKvTrainingTextures, UKvTexturesManager, 0, Engine)

public:
    // The training view's icon index of each pad key code from
    // KV_KEY_ICON_FIRST.
    BYTE KeyIcons[KV_KEY_ICON_COUNT];
    // The regions of the training box: the controller's picture, the marks
    // of its keys and of the team commands, the axes' arrows; and the lead
    // drawn left of the Action glyph under the message box.
    BYTE ControllerPicture;
    BYTE Key200Mark;
    BYTE Key201Mark;
    BYTE Key202Mark;
    BYTE Key203Mark;
    BYTE Key204Mark;
    BYTE Key205Mark;
    BYTE Key212Mark;
    BYTE Key214Mark;
    BYTE ClearMark;
    BYTE ZuluMark;
    BYTE RoseUpMark;
    BYTE RoseDownMark;
    BYTE RoseLeftMark;
    BYTE RoseRightMark;
    BYTE ArrowLeft;
    BYTE ArrowRight;
    BYTE ArrowUp;
    BYTE ArrowDown;
    BYTE PromptLead;

    UKvTrainingTextures() {}
};

// The HUD's atlas (from the engine's start-up on) and the training atlas
// (while a training level is loaded); null when there is none.
extern UKvHudTextures* GHudTextures;
extern UKvTrainingTextures* GTrainingTextures;
