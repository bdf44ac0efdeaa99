// The HUD's script classes: the engine's HUD base, the abstract HUD and the
// game's HUD "KvGame.KvHUD", their properties over the records and the game
// HUD's defaults (colours, alphas, clock periods, the message box's speed
// and the messages' lifetime, the prompt line).
#include "tools/HudPackages.h"

#include "game/XnKvInterface.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/hud/XnKvHUD.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/ScriptClassWriter.h"

#include <algorithm>

namespace
{
using T = FScriptType;

// Looks a script struct up by name among all objects, so the core's script has to be written
// before any member of type Color or Vector is declared. A missing struct ends in appErrorf here,
// rather than as a property with no struct behind it.
UStruct* HudCoreStruct(const char* Name)
{
    UStruct* Struct = FindObject<UStruct>(UObject::StaticClass(), Name);
    if (!Struct)
        appErrorf("Write the core's script before the HUD's: no struct %s", Name);
    return Struct;
}
} // namespace

// Each line pairs a C++ member with a script type written out by hand. Changing a member's type in
// the record therefore means changing it here as well, or script and native code read the same
// bytes differently.
void HudBaseMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AHUD, m_iTrainingFrameLeft, T::Int());
    XN_SCRIPT_MEMBER(W, AHUD, m_iTrainingFrameRight, T::Int());
    XN_SCRIPT_MEMBER(W, AHUD, m_iNextPlayerGlyph, T::Int());
    XN_SCRIPT_MEMBER(W, AHUD, m_iPrevPlayerGlyph, T::Int());
    XN_SCRIPT_MEMBER(W, AHUD, PlayerOwner, T::Object(APlayerController::StaticClass()));
    XN_SCRIPT_MEMBER(W, AHUD, m_pSmallFont, T::Object(UFont::StaticClass()));
    // Steady unless something makes it flicker.
    XN_SCRIPT_MEMBER(W, AHUD, FlickerAlpha, T::Byte());
    // Written into the class's default object, so a HUD starts at full alpha instead of zero.
    W.Defaults<AHUD>().FlickerAlpha = 255;
}

// Needs the core's Color struct to exist already. This sets no defaults: HudMembers fills in the
// colours, the alternate alpha and the highlight period on the game HUD's own default object.
void AbstractHudMembers(FScriptClassWriter& W)
{
    using H = AKvAbstractHUD;
    // One lookup serves the four colour members below.
    const T Color = T::Struct(HudCoreStruct("Color"));
    XN_SCRIPT_MEMBER(W, H, m_iAlternateAlpha, T::Byte());
    XN_SCRIPT_BOOL(W, H, m_bHideHUD);
    XN_SCRIPT_BOOL(W, H, m_bShowTalkIcon);
    XN_SCRIPT_BOOL(W, H, m_bShowOwnTalkIconDim);
    XN_SCRIPT_BOOL(W, H, m_bShowOwnTalkIcon);
    XN_SCRIPT_BOOL(W, H, m_bHighlightPawnName);
    XN_SCRIPT_BOOL(W, H, m_bHighlightHealth);
    XN_SCRIPT_BOOL(W, H, m_bHighlightStance);
    XN_SCRIPT_BOOL(W, H, m_bHighlightWeaponName);
    XN_SCRIPT_BOOL(W, H, m_bHighlightAmmo);
    XN_SCRIPT_BOOL(W, H, m_bHighlightMagazines);
    XN_SCRIPT_BOOL(W, H, m_bHighlightTeam);
    XN_SCRIPT_BOOL(W, H, m_bHighlightOrder);
    XN_SCRIPT_BOOL(W, H, m_bHighlightTeamNames);
    XN_SCRIPT_BOOL(W, H, m_bHighlightTeamHealth);
    XN_SCRIPT_BOOL(W, H, m_bHighlightRadar);
    XN_SCRIPT_BOOL(W, H, m_bHighlightBlinkOn);
    XN_SCRIPT_MEMBER(W, H, m_fHighlightBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fHighlightBlinkTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_HudColor, Color);
    XN_SCRIPT_MEMBER(W, H, m_MessageColor, Color);
    XN_SCRIPT_MEMBER(W, H, m_MessageFlashColor, Color);
    XN_SCRIPT_MEMBER(W, H, m_DeadTeammateColor, Color);
}

// Works in a fixed order: the two record structs first, since the arrays further down use them as
// element types, then the properties, the PostFadeRender event and last the defaults. The event
// gets only its signature here; WriteHudPostFadeRender gives it a body once the class exists.
void HudMembers(FScriptClassWriter& W)
{
    using H = AKvHUD;
    const T Vector = T::Struct(HudCoreStruct("Vector"));
    UStruct* Message = W.NewStruct("HudMessage");
    {
        // The size comes from sizeof, so the script's array elements are as far apart as the C++
        // ones, including any padding after the byte members. Adding up the declared members could
        // give a smaller stride.
        FScriptStructWriter S(Message, (INT)sizeof(FHudMessage));
        XN_SCRIPT_MEMBER(S, FHudMessage, Text, T::Str());
        XN_SCRIPT_MEMBER(S, FHudMessage, fLifeTime, T::Float());
        XN_SCRIPT_MEMBER(S, FHudMessage, bCenter, T::Byte());
        XN_SCRIPT_MEMBER(S, FHudMessage, bPersistent, T::Byte());
        XN_SCRIPT_MEMBER(S, FHudMessage, eButton, T::Byte());
        // The struct is finished before m_aMessages takes it as its element type.
        S.Finish();
    }
    UStruct* Chatter = W.NewStruct("Chatter");
    {
        FScriptStructWriter S(Chatter, (INT)sizeof(FChatter));
        XN_SCRIPT_MEMBER(S, FChatter, Name, T::Str());
        XN_SCRIPT_MEMBER(S, FChatter, Text, T::Str());
        XN_SCRIPT_MEMBER(S, FChatter, fLifeTime, T::Float());
        S.Finish();
    }
    // The m_e members are declared as plain bytes, with no script enum attached.
    XN_SCRIPT_MEMBER(W, H, m_eObjectiveMarkerState, T::Byte());
    XN_SCRIPT_MEMBER(W, H, m_eMessageBoxState, T::Byte());
    XN_SCRIPT_MEMBER(W, H, m_eLastTeamAction, T::Byte());
    // The last argument is the array's length. The four per-slot byte arrays here go with
    // m_afSlotBlinkTime and m_afSlotElapsed below, which also have 4 elements, so a change in the
    // number of slots touches all six.
    XN_SCRIPT_MEMBER(W, H, m_abyCurrentState, T::Byte(), 4);
    XN_SCRIPT_MEMBER(W, H, m_abyShownState, T::Byte(), 4);
    XN_SCRIPT_MEMBER(W, H, m_abSlotBlinkOn, T::Byte(), 4);
    XN_SCRIPT_MEMBER(W, H, m_abSlotBlinking, T::Byte(), 4);
    // The teammate arrays have 3 elements: this one, m_aiTeammateId and the two name arrays near
    // the end. They must be resized together.
    XN_SCRIPT_MEMBER(W, H, m_abTeammateTalking, T::Byte(), 3);
    XN_SCRIPT_MEMBER(W, H, m_aiTeammateId, T::Int(), 3);
    XN_SCRIPT_MEMBER(W, H, m_iOrderGlyph, T::Int());
    XN_SCRIPT_MEMBER(W, H, m_iTimerWarningSeconds, T::Int());
    XN_SCRIPT_MEMBER(W, H, m_iMaxMessageLines, T::Int());
    XN_SCRIPT_MEMBER(W, H, m_iMessageBoxHeight, T::Int());
    XN_SCRIPT_MEMBER(W, H, m_iChatBoxHeight, T::Int());
    XN_SCRIPT_MEMBER(W, H, m_iMessageBoxY, T::Int());
    // Single flags go through XN_SCRIPT_BOOL, while the flag arrays above are bytes. The two forms
    // can't be swapped without changing the record too.
    XN_SCRIPT_BOOL(W, H, m_bRefreshTeammates);
    XN_SCRIPT_BOOL(W, H, m_bAmmoBlinkOn);
    XN_SCRIPT_BOOL(W, H, m_bAmmoEmpty);
    XN_SCRIPT_BOOL(W, H, m_bAmmoLow);
    XN_SCRIPT_BOOL(W, H, m_bRadarHoldBlinkOn);
    XN_SCRIPT_BOOL(W, H, m_bObjectiveBlinkOn);
    XN_SCRIPT_BOOL(W, H, m_bShowMessageBoxOnline);
    XN_SCRIPT_BOOL(W, H, m_bShowActionButton);
    XN_SCRIPT_BOOL(W, H, m_bActionPulseDown);
    XN_SCRIPT_BOOL(W, H, m_bTalkBlinkOn);
    XN_SCRIPT_BOOL(W, H, m_bEdgeBlinkOn);
    // In the record's order.
    XN_SCRIPT_MEMBER(W, H, m_fStretchX, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fStretchY, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fAmmoBlinkTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fAmmoLowBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fAmmoEmptyBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fAmmoLowRatio, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarX, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarY, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarZoom, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarHoldBlinkTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarHoldBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarHoldTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarHoldDuration, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarSlideSpeed, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRadarZoomSpeed, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fObjectiveBlinkTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fObjectiveBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fObjectiveBlinkDuration, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fObjectiveBlinkElapsed, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fPromptY, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fTimerBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fTimerBlinkTime, T::Float());
    // A float, although its name reads like one of the blink flags above.
    XN_SCRIPT_MEMBER(W, H, m_fTimerBlinkOn, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fRoundStartTime, T::Float());
    // An integer among floats, because its place follows the record and not its type.
    XN_SCRIPT_MEMBER(W, H, m_iMessageBoxCounter, T::Int());
    XN_SCRIPT_MEMBER(W, H, m_fMessageLifeTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fMessageBoxSpeed, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fMessageBoxHeight, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fActionPulse, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fActionPulseSpeed, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fActionPulseMin, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fActionPulseMax, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fSlotBlinkDuration, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fSlotBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_afSlotBlinkTime, T::Float(), 4);
    XN_SCRIPT_MEMBER(W, H, m_afSlotElapsed, T::Float(), 4);
    XN_SCRIPT_MEMBER(W, H, m_fTalkBlinkTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fTalkBlinkPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_fEdgeBlinkTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_pGameRepInfo, T::Object(AKvGameReplicationInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_pPlayerController, T::Object(AKvPlayerController::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_RadarOverlayMaterial, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_pLargeFont, T::Object(UFont::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_apHeartBeatTexture, T::Object(UMaterial::StaticClass()), 5);
    XN_SCRIPT_MEMBER(W, H, m_pLastViewPawn, T::Object(AKvTalvern::StaticClass()));
    // Message and Chatter are the structs built at the top of this function, so these arrays can't
    // be declared before them.
    XN_SCRIPT_ARRAY(W, H, m_aMessages, T::Struct(Message));
    XN_SCRIPT_ARRAY(W, H, m_aTrainingButtons, T::Byte());
    XN_SCRIPT_ARRAY(W, H, m_aChatters, T::Struct(Chatter));
    XN_SCRIPT_MEMBER(W, H, m_szCentralMessage, T::Str());
    XN_SCRIPT_MEMBER(W, H, m_fCentralMessageTime, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_szOrderText, T::Str());
    XN_SCRIPT_MEMBER(W, H, m_szLastPawnName, T::Str());
    XN_SCRIPT_MEMBER(W, H, m_szPawnName, T::Str());
    XN_SCRIPT_MEMBER(W, H, m_aszLastTeammateName, T::Str(), 3);
    XN_SCRIPT_MEMBER(W, H, m_aszTeammateName, T::Str(), 3);
    XN_SCRIPT_MEMBER(W, H, m_fScriptParam, T::Float());
    XN_SCRIPT_MEMBER(W, H, m_pHudBlend, T::Object(UFinalBlend::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_pTrainingBlend, T::Object(UFinalBlend::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_pHeartBeatBlend, T::Object(UFinalBlend::StaticClass()));
    XN_SCRIPT_MEMBER(W, H, m_vRadarMapCentre, Vector);
    XN_SCRIPT_MEMBER(W, H, m_vRadarMapExtent, Vector);
    // After the screen fade the engine sends the HUD this event.
    W.Function("PostFadeRender", {{"Canvas", T::Object(UCanvas::StaticClass())}});

    // The defaults.
    H& D = W.Defaults<H>();
    D.m_HudColor = FColor(235, 235, 220, 255);
    // Opaque: the font's masked pages show only at full alpha.
    D.m_MessageColor = FColor(255, 255, 255, 255);
    D.m_MessageFlashColor = FColor(255, 210, 90, 255);
    D.m_DeadTeammateColor = FColor(150, 40, 40, 255);
    // Out of 255, so a little over two fifths of full alpha.
    D.m_iAlternateAlpha = 110;
    D.m_fHighlightBlinkPeriod = 0.4f;
    D.m_fAmmoLowBlinkPeriod = 0.5f;
    // Half the low-ammo period, so an empty weapon blinks at twice the rate of a low one.
    D.m_fAmmoEmptyBlinkPeriod = 0.25f;
    D.m_fAmmoLowRatio = 0.25f;
    D.m_fRadarHoldBlinkPeriod = 0.5f;
    D.m_fObjectiveBlinkPeriod = 0.3f;
    // Ten of the 0.3 periods set just above. Changing either value alone changes how many blinks
    // fit.
    D.m_fObjectiveBlinkDuration = 3.0f;
    D.m_fTimerBlinkPeriod = 0.5f;
    D.m_iTimerWarningSeconds = 30;
    D.m_fTalkBlinkPeriod = 0.5f;
    D.m_fSlotBlinkPeriod = 0.2f;
    D.m_fSlotBlinkDuration = 2.0f;
    // The starting value lies between the minimum of 64 and the maximum of 255 set below; keep it
    // inside them when changing any of the three.
    D.m_fActionPulse = 128.0f;
    D.m_fActionPulseSpeed = 256.0f;
    D.m_fActionPulseMin = 64.0f;
    D.m_fActionPulseMax = 255.0f;
    D.m_iMaxMessageLines = 4;
    D.m_fMessageBoxSpeed = 240.0f;
    D.m_fMessageLifeTime = 6.0f;
    D.m_fPromptY = 330.0f;
    // Minus one and not zero, so the default can't be mistaken for glyph index 0.
    D.m_iOrderGlyph = -1;
    D.m_iMessageBoxY = 38;
    // The first frame's radar comes before the first pass sets the stretch.
    D.m_fStretchX = D.m_fStretchY = 1.0f;
    D.m_fRadarX = 436.0f;
    D.m_fRadarY = 360.0f;
    D.m_fRadarZoom = 1.0f;
    D.m_fRadarHoldDuration = 0.5f;
    D.m_fRadarSlideSpeed = 400.0f;
    D.m_fRadarZoomSpeed = 4.0f;
}

// Finds the event that HudMembers declared and replaces its empty body with assembled script code.
// It must run after KvHUD's class has been written, because both the function and its Canvas
// parameter are looked up by name.
void WriteHudPostFadeRender()
{
    // event PostFadeRender(Canvas Canvas) { PostFadeDrawNativeHUD(Canvas); }
    UFunction* PostFade = FindField<UFunction>(AKvHUD::StaticClass(), "PostFadeRender");
    if (!PostFade)
        appErrorf("Write KvHUD's script before its post-fade call");
    FScriptAssembler Body;
    // The tokens go in the order the script machine reads a native call: the native's number, the
    // argument, then the end of the parameters. The number has to match the one the native is
    // registered under.
    Body.Native(3532).Local(FindField<UProperty>(PostFade, "Canvas")).EndParms();
    // A return is always followed by an expression, so an event without a result still needs the
    // Nothing token.
    Body.Return().Nothing();
    Body.WriteTo(PostFade);
}

/*-----------------------------------------------------------------------------
	The HUD's sample pictures.
-----------------------------------------------------------------------------*/

namespace
{
// The message box's pieces in the HUD atlas: a 2-texel cyan rim round a
// muted purple inside (palette indices of the atlas's palette).
constexpr INT FrameRim = 63;
constexpr INT FrameInside = 170;

// A rectangle of the atlas in texels, with the sides that carry the rim. There is no flag for a
// right rim, since none of the six pieces has one.
struct FPiece
{
    INT X, Y, W, H;
    bool bRimTop, bRimBottom, bRimLeft;
};
// The pieces sit edge to edge without overlapping: the upper row spans columns 100 to 111, 112 to
// 119 and 120 to 125, and the lower row repeats them from row 16.
constexpr FPiece CornerUpPiece{100, 0, 12, 12, true, false, true};
constexpr FPiece TileUpPiece{112, 0, 8, 12, true, false, false};
constexpr FPiece TileSidePiece{120, 0, 6, 10, false, false, true};
constexpr FPiece CornerDownPiece{100, 16, 12, 12, false, true, true};
constexpr FPiece TileDownPiece{112, 16, 8, 12, false, true, false};
constexpr FPiece TileCenterPiece{120, 16, 6, 10, false, false, false};
// This list drives the drawing, while SampleHudRegions names the pieces one by one. A new piece
// has to be added in both places, or it is drawn without a region or has a region without a
// picture.
constexpr FPiece Pieces[] = {CornerUpPiece, TileUpPiece, TileSidePiece,
                             CornerDownPiece, TileDownPiece, TileCenterPiece};
// The command rose's quarter (32 x 32) and its highlight (16 x 6) in the
// atlas's free middle.
constexpr INT RoseX = 32, RoseY = 32, RoseSize = 32;
// Starts at column 64, just right of the rose's last column, 63, so the two pictures touch but
// don't overlap.
constexpr INT HighlightX = 64, HighlightY = 32, HighlightW = 16, HighlightH = 6;
constexpr INT RoseOutside = 2;
} // namespace

// Tries the box's pieces, then the rose, then the highlight, and answers at the first hit. As the
// rectangles are disjoint, the order doesn't affect the result.
INT HudAtlasFrameTexel(INT X, INT Y)
{
    for (const FPiece& P : Pieces)
        if (X >= P.X && X < P.X + P.W && Y >= P.Y && Y < P.Y + P.H)
        {
            const INT U = X - P.X, V = Y - P.Y;
            // For CornerUp, texel (101, 5) gives U = 1 and V = 5, which is in the left rim; (105,
            // 5) gives U = 5 and is inside. A bottom rim on a piece 12 high covers V = 10 and 11.
            const bool Rim = (P.bRimTop && V < 2) || (P.bRimBottom && V >= P.H - 2) || (P.bRimLeft && U < 2);
            return Rim ? FrameRim : FrameInside;
        }
    // The rose's quarter: a ring round its lower-right corner (the rose's
    // centre), dark inside and out.
    if (X >= RoseX && X < RoseX + RoseSize && Y >= RoseY && Y < RoseY + RoseSize)
    {
        // Distances run from 1 to 32, measured to the corner point (64, 64) just past the
        // quarter's last texel.
        const INT Dx = RoseX + RoseSize - X, Dy = RoseY + RoseSize - Y;
        const INT D2 = Dx * Dx + Dy * Dy;
        // Squared distances avoid a root. Texel (63, 63) gives 2 and is inside, (40, 63) gives 24
        // * 24 + 1 = 577 and is on the ring, and (32, 32) gives 2048 and is outside.
        return D2 >= 22 * 22 && D2 < 30 * 30 ? FrameRim : D2 < 22 * 22 ? FrameInside : RoseOutside;
    }
    // The highlight: a bright bar.
    if (X >= HighlightX && X < HighlightX + HighlightW && Y >= HighlightY && Y < HighlightY + HighlightH)
        return FrameRim;
    // Negative, so it can't be confused with palette index 0.
    return -1;
}

// The rectangles use the same constants as HudAtlasFrameTexel, so moving a picture moves its
// region too. The table is built on the first call and lives until the program ends, so the
// returned reference stays valid.
const std::vector<FSampleRegion>& SampleRoseRegions()
{
    static const std::vector<FSampleRegion> Regions = {
        {"RoseTile", (FLOAT)RoseX, (FLOAT)RoseY, (FLOAT)RoseSize, (FLOAT)RoseSize},
        {"RoseHighlight", (FLOAT)HighlightX, (FLOAT)HighlightY, (FLOAT)HighlightW, (FLOAT)HighlightH},
    };
    return Regions;
}

const std::vector<FSampleRegion>& SampleHudRegions()
{
    // The lambda runs once, on the first call. The order of the Add calls is the order of the
    // table's entries, so code that counts on positions depends on it.
    static const std::vector<FSampleRegion> Regions = [] {
        std::vector<FSampleRegion> R;
        auto Add = [&](const char* Name, const FPiece& P) { R.push_back({Name, (FLOAT)P.X, (FLOAT)P.Y, (FLOAT)P.W, (FLOAT)P.H}); };
        Add("CornerUp", CornerUpPiece);
        Add("TileUp", TileUpPiece);
        Add("TileSide", TileSidePiece);
        Add("CornerDown", CornerDownPiece);
        Add("TileDown", TileDownPiece);
        Add("TileCenter", TileCenterPiece);
        return R;
    }();
    return Regions;
}

// These regions overlap on purpose, unlike the HUD atlas's pieces: ControllerPicture covers
// everything, and PromptLead is the whole upper-right quarter, which also contains MarkB. Each 16
// x 16 mark leaves 8 texels free on every side of its quarter.
const std::vector<FSampleRegion>& SampleTrainingRegions()
{
    // The training atlas is 64 x 64: rings round each 32 x 32 cell's
    // centre; the picture is the whole atlas, the marks and arrows its
    // quarters' centres.
    static const std::vector<FSampleRegion> Regions = {
        {"ControllerPicture", 0, 0, 64, 64}, {"MarkA", 8, 8, 16, 16},  {"MarkB", 40, 8, 16, 16},
        {"ArrowA", 8, 40, 16, 16},           {"ArrowB", 40, 40, 16, 16}, {"PromptLead", 32, 0, 32, 32},
    };
    return Regions;
}

// Answers for one texel at a time: the column alone decides the trace's row, and a texel on any
// other row is 0. Each column thus has exactly one lit texel.
BYTE HeartBeatTexel(INT State, INT X, INT Y)
{
    // A beat every 32 columns, its spike lower as the health gets worse;
    // the ring's index along the trace makes its bright head run along it.
    const INT Phase = X % 32;
    // State 0 gives a step of 6 and state 4 a step of 2; the floor of 1 keeps a spike for larger
    // states.
    const INT Spike = std::max(1, 6 - State);
    INT Level = 8;
    // Rows count downwards, so subtracting raises the trace from its base row 8. In state 4 the
    // six columns from phase 10 give rows 6, 4, 2, 2, 4, 6. In state 0 they give 2, -4, -10, -10,
    // -4, 2, and the clamp below flattens the peak at row 0.
    if (Phase >= 10 && Phase < 13)
        Level = 8 - Spike * (Phase - 9);
    else if (Phase >= 13 && Phase < 16)
        Level = 8 - Spike * (16 - Phase);
    // Spreads the 31 ring indices over 64 columns: X = 0 gives 1 and X = 63 gives 1 + 1953 / 64 =
    // 31. X has to stay below 64, as 64 would already give 32.
    return (BYTE)(Y == std::clamp(Level, 0, 15) ? 1 + (X * 31) / 64 : 0);
}

// State must be 0 to 4. With 5, red at the head would be 255 * 5 / 4 = 318, which doesn't fit the
// byte it is cast to.
FColor HeartBeatColour(INT State, INT Index)
{
    // Index 0 is the empty background, and entries past the ring are unused by the trace; both are
    // fully transparent.
    if (Index == 0 || Index > 31)
        return FColor(0, 0, 0, 0);
    // Dim at the tail, bright at the head; greener when healthy.
    const INT Bright = 40 + (215 * Index * Index) / (31 * 31);
    // Red grows with the state while green gives up half of that amount. At index 31, where Bright
    // is 255, state 0 gives (0, 255, 63) and state 4 gives (255, 128, 63).
    const INT Red = Bright * State / 4;
    return FColor((BYTE)Red, (BYTE)(Bright - Red / 2), (BYTE)(Bright / 4), 255);
}

/*-----------------------------------------------------------------------------
	What the HUD reads of other classes, as their scripts declare it.
-----------------------------------------------------------------------------*/

void HudTeamMembers(FScriptClassWriter& W)
{
    using M = AKvTalvernTeam;
    XN_SCRIPT_BOOL(W, M, m_bNoHoldGlyph);
    XN_SCRIPT_MEMBER(W, M, m_iSecondCount, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_eTeamAction, T::Byte());
    XN_SCRIPT_MEMBER(W, M, m_eGoCode, T::Byte());
}

// Flags only. The controller's object members have their own function, so other declarations can
// come between the two groups.
void HudPlayerControllerFlags(FScriptClassWriter& W)
{
    using C = AKvPlayerController;
    XN_SCRIPT_BOOL(W, C, bSpectating);
    XN_SCRIPT_BOOL(W, C, bNoReloadPrompt);
    XN_SCRIPT_BOOL(W, C, bNoSquadPanel);
}

void HudPlayerControllerMembers(FScriptClassWriter& W)
{
    using C = AKvPlayerController;
    XN_SCRIPT_MEMBER(W, C, m_TeamManager, T::Object(AKvTalvernTeam::StaticClass()));
    XN_SCRIPT_MEMBER(W, C, m_MiniMap, T::Object(UKvInteractionMiniMap::StaticClass()));
}

void HudWeaponMembers(FScriptClassWriter& W)
{
    using A = AKvWeapons;
    XN_SCRIPT_MEMBER(W, A, m_iClipCapacity, T::Int());
    XN_SCRIPT_MEMBER(W, A, m_szWeaponName, T::Str());
    XN_SCRIPT_MEMBER(W, A, m_iHudIconRegion, T::Int());
    XN_SCRIPT_MEMBER(W, A, m_pHudIconMaterial, T::Object(UMaterial::StaticClass()));
}

void HudTalvernMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iMemberId, T::Int());
}

void HudReplicationInfoMembers(FScriptClassWriter& W)
{
    // Looks up Vector, so the core's script must come first here too, as in HudLevelMembers.
    XN_SCRIPT_MEMBER(W, AKvGameReplicationInfo, m_vObjectiveLocation, T::Struct(HudCoreStruct("Vector")));
}

void HudLevelMembers(FScriptClassWriter& W)
{
    const T Vector = T::Struct(HudCoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_vRadarMin, Vector);
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_vRadarMax, Vector);
    // A byte in the record despite its m_b name, so it isn't declared with XN_SCRIPT_BOOL.
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_bSomeoneTalking, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_szTalkerName, T::Str());
}

void HudGameInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AGameInfo, bSplitScreen);
}

void HudMiniMapMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, UKvInteractionMiniMap, bZoomRequested);
    XN_SCRIPT_BOOL(W, UKvInteractionMiniMap, bHolding);
}
