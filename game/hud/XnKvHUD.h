// The game's head-up display: the abstract HUD (its colours, alphas and
// highlight flags) and the game's HUD actor, with the state its passes and
// its tick share: the message and chat boxes, the training controller
// picture, the blink clocks and match timer, the heartbeat monitor, and the
// drawing conventions every pass follows (a 640 x 480 design space).
#pragma once

#include "core/XnColor.h"
#include "world/XnEngineClasses.h"

class UCanvas;
class UFont;
class UMaterial;
class UFinalBlend;
class FCanvasUtil;
class AKvPawn;
class AKvTalvern;
class AKvPlayerController;
class AKvGameReplicationInfo;
class AKvWeapons;
class FCameraSceneNode;
class UViewport;

// The design space every HUD pass lays out in.
constexpr FLOAT KV_HUD_DESIGN_WIDTH = 640.0f;
constexpr FLOAT KV_HUD_DESIGN_HEIGHT = 480.0f;

class AKvAbstractHUD : public AHUD
{
    DECLARE_ENGINE_CLASS(AKvAbstractHUD, AHUD, CLASS_Config, KvAbstract)
public:
    // The HUD's second text alpha: highlighted texts in their dim phase and
    // the match timer.
    BYTE m_iAlternateAlpha;
    // The flag word (a word of its own, not packed beside the byte).
    DWORD : 0;
    DWORD m_bHideHUD : 1;
    DWORD m_bShowTalkIcon : 1;
    DWORD m_bShowOwnTalkIconDim : 1;
    DWORD m_bShowOwnTalkIcon : 1;
    DWORD m_bHighlightPawnName : 1;
    DWORD m_bHighlightHealth : 1;
    DWORD m_bHighlightStance : 1;
    DWORD m_bHighlightWeaponName : 1;
    DWORD : 1;
    DWORD m_bHighlightAmmo : 1;
    DWORD m_bHighlightMagazines : 1;
    DWORD : 1;
    DWORD m_bHighlightTeam : 1;
    DWORD m_bHighlightOrder : 1;
    DWORD m_bHighlightTeamNames : 1;
    DWORD m_bHighlightTeamHealth : 1;
    DWORD m_bHighlightRadar : 1;
    DWORD : 2;
    DWORD m_bHighlightBlinkOn : 1; // the highlight clock's phase
    DWORD : 12;
    FLOAT m_fHighlightBlinkPeriod;
    FLOAT m_fHighlightBlinkTime;
    // The plain HUD colour; text colour (its alpha the first text alpha);
    // the colour a new message line flashes to; dead teammates' names.
    FColor m_HudColor;
    FColor m_MessageColor;
    FColor m_MessageFlashColor;
    FColor m_DeadTeammateColor;

    AKvAbstractHUD() {}
    ~AKvAbstractHUD() override { ConditionalDestroy(); }
};

// A message of the HUD's queue: its text, seconds left (negative: never
// counts down), printed centred, kept when its time is up, and the
// controller button whose glyph ends the line (0: none).
struct FHudMessage
{
    FStringNoInit Text;
    FLOAT fLifeTime;
    BYTE bCenter;
    BYTE bPersistent;
    BYTE eButton;
};

// A talking player and his line; seconds left (0 or less: never counts
// down).
struct FChatter
{
    FStringNoInit Name;
    FStringNoInit Text;
    FLOAT fLifeTime;
};

// Where a pad key is marked on the training controller picture: up to three
// marks, each an offset from the picture's top-left corner in design units
// and a training-atlas region (-1: no mark).
struct FControllerButtonInfo
{
    struct FEntry
    {
        INT X;
        INT Y;
        INT Region;
    } Entries[3];
};

// Fills Info for an input key (the pad's buttons 200 to 215, its axes 224,
// 225, 232 and 233, and the pseudo-keys 206 to 211 of the team commands).
void GetControllerTextureInfo(BYTE Key, FControllerButtonInfo& Info);

// The colour of a message line Age seconds old: half its normal colour when
// new, the flash colour at half a second, its normal colour after a second.
FColor GetMsgBoxTextColor(FLOAT Age, FColor Normal, FColor Flash);

// One blink clock's step: the accumulator grows by DeltaTime and, once it
// reaches the period, wraps (a positive period only) and the phase flips.
// Answers the new phase.
UBOOL HudBlinkStep(FLOAT& Accumulator, FLOAT Period, FLOAT DeltaTime, UBOOL bPhase);

// The heartbeat monitor of one drawing pass: its own blend (kept until the
// next garbage collection) and the engine time of its last palette step.
struct FHeartBeatMonitor
{
    UFinalBlend* Blend = nullptr;
    FLOAT LastFrame = 0.0f;
};

// A teammate of the squad panel as one pass found him: the name shown,
// dead, and the X of his health bar.
struct FHudTeammate
{
    FString Name;
    UBOOL bDead = 0;
    INT X = 0;
};

// What a pass's tile steps work out and its text steps use.
struct FHudPass
{
    UCanvas* Canvas = nullptr;
    FCanvasUtil* Util = nullptr;
    AKvTalvern* ViewPawn = nullptr;
    UBOOL bStandalone = 1;
    UBOOL bViewChanged = 0;
    // The weapon panel: the viewed pawn's weapon (none: no panel), a
    // grenade or gadget, the prompt's conditions, its text, X and glyph.
    AKvWeapons* Weapon = nullptr;
    UBOOL bGadget = 0;
    UBOOL bPromptAllowed = 0;
    FString PromptText;
    INT PromptX = 0;
    INT PromptGlyph = -1;
    INT PromptGlyphWidth = 0;
    // The squad panel: drawn, the squad count n, the health bar's width,
    // the teammates shown (n - 1, at most three), the order label's X.
    UBOOL bSquadPanel = 0;
    INT SquadCount = 0;
    INT BarWidth = 0;
    INT Teammates = 0;
    FHudTeammate Teammate[3];
    INT OrderX = 0;
};

// One icon of the radar's frame: where it is in the world, its rotation
// (radians), tint, HUD-atlas region and kind (0 team member or objective,
// 1 enemy).
struct FHudRadarIcon
{
    FVector Location;
    FLOAT Heading;
    FColor Color;
    INT Region;
    INT Kind;
};

// The countdown's text: minutes and seconds ("1:15"); 0:00 below zero.
FString KvCountdownText(FLOAT Seconds);

class AKvHUD : public AKvAbstractHUD
{
    DECLARE_ENGINE_CLASS(AKvHUD, AKvAbstractHUD, CLASS_Config, KvGame)
public:
    enum EMessageBoxState : BYTE
    {
        MSGBOX_Closed = 0,
        MSGBOX_Opening = 1,
        MSGBOX_Open = 2,
        MSGBOX_Closing = 3,
    };

    BYTE m_eObjectiveMarkerState; // 0 none, 1 shown, 2 shown and blinking
    BYTE m_eMessageBoxState;      // EMessageBoxState
    BYTE m_eLastTeamAction;
    // Status slots: slot 0 the viewed pawn's health, 1 to 3 the teammates'.
    BYTE m_abyCurrentState[4];
    BYTE m_abyShownState[4];
    BYTE m_abSlotBlinkOn[4];
    BYTE m_abSlotBlinking[4];
    BYTE m_abTeammateTalking[3];
    INT m_aiTeammateId[3];
    INT m_iOrderGlyph;
    INT m_iTimerWarningSeconds;
    INT m_iMaxMessageLines;
    INT m_iMessageBoxHeight;
    INT m_iChatBoxHeight;
    INT m_iMessageBoxY;
    DWORD m_bRefreshTeammates : 1;
    DWORD m_bAmmoBlinkOn : 1;
    DWORD m_bAmmoEmpty : 1;
    DWORD m_bAmmoLow : 1;
    DWORD m_bRadarHoldBlinkOn : 1;
    DWORD m_bObjectiveBlinkOn : 1;
    DWORD m_bShowMessageBoxOnline : 1;
    DWORD : 1;
    DWORD m_bShowActionButton : 1;
    DWORD m_bActionPulseDown : 1;
    DWORD : 1;
    DWORD m_bTalkBlinkOn : 1;
    DWORD m_bEdgeBlinkOn : 1;
    DWORD : 19;
    // Canvas width / 640 and height / 480, set by each pass.
    FLOAT m_fStretchX;
    FLOAT m_fStretchY;
    FLOAT m_fAmmoBlinkTime;
    FLOAT m_fAmmoLowBlinkPeriod;
    FLOAT m_fAmmoEmptyBlinkPeriod;
    FLOAT m_fAmmoLowRatio;
    FLOAT m_fRadarX;
    FLOAT m_fRadarY;
    FLOAT m_fRadarZoom;
    FLOAT m_fRadarHoldBlinkTime;
    FLOAT m_fRadarHoldBlinkPeriod;
    // The radar's zoom animation: the time held so far, how long it holds,
    // its slide (design units a second) and zoom speeds (a second).
    FLOAT m_fRadarHoldTime;
    FLOAT m_fRadarHoldDuration;
    FLOAT m_fRadarSlideSpeed;
    FLOAT m_fRadarZoomSpeed;
    FLOAT m_fObjectiveBlinkTime;
    FLOAT m_fObjectiveBlinkPeriod;
    FLOAT m_fObjectiveBlinkDuration;
    FLOAT m_fObjectiveBlinkElapsed;
    FLOAT m_fPromptY;
    FLOAT m_fTimerBlinkPeriod;
    FLOAT m_fTimerBlinkTime;
    FLOAT m_fTimerBlinkOn; // 0.0 or 1.0
    FLOAT m_fRoundStartTime;
    INT m_iMessageBoxCounter;
    FLOAT m_fMessageLifeTime;
    FLOAT m_fMessageBoxSpeed;
    FLOAT m_fMessageBoxHeight;
    FLOAT m_fActionPulse;
    FLOAT m_fActionPulseSpeed;
    FLOAT m_fActionPulseMin;
    FLOAT m_fActionPulseMax;
    FLOAT m_fSlotBlinkDuration;
    FLOAT m_fSlotBlinkPeriod;
    FLOAT m_afSlotBlinkTime[4];
    FLOAT m_afSlotElapsed[4];
    FLOAT m_fTalkBlinkTime;
    FLOAT m_fTalkBlinkPeriod;
    FLOAT m_fEdgeBlinkTime;
    AKvGameReplicationInfo* m_pGameRepInfo;
    AKvPlayerController* m_pPlayerController;
    UMaterial* m_RadarOverlayMaterial;
    UFont* m_pLargeFont;
    // The heartbeat traces of health states 0 to 4.
    UMaterial* m_apHeartBeatTexture[5];
    AKvTalvern* m_pLastViewPawn;
    TArrayNoInit<FHudMessage> m_aMessages; // index 0 the bottom line
    TArrayNoInit<BYTE> m_aTrainingButtons; // eControllerButton values
    TArrayNoInit<FChatter> m_aChatters;    // index 0 the top line
    FStringNoInit m_szCentralMessage;
    FLOAT m_fCentralMessageTime;
    FStringNoInit m_szOrderText;
    FStringNoInit m_szLastPawnName;
    FStringNoInit m_szPawnName;
    FStringNoInit m_aszLastTeammateName[3];
    FStringNoInit m_aszTeammateName[3];
    FLOAT m_fScriptParam; // read by script only
    UFinalBlend* m_pHudBlend;
    UFinalBlend* m_pTrainingBlend;
    UFinalBlend* m_pHeartBeatBlend;
    FVector m_vRadarMapCentre;
    FVector m_vRadarMapExtent;

    AKvHUD() {}
    ~AKvHUD() override { ConditionalDestroy(); }

    // Overrides: the HUD keeps nothing in saved data; spawning loads the
    // two fonts; the tick runs the HUD's clocks, boxes and lifetimes before
    // the script timer.
    void Serialize(FArchive& Ar) override;
    void Spawned() override;
    void UpdateTimers(FLOAT DeltaSeconds) override;

    // Drawing conventions. The frame set-up of a pass: the stretch factors
    // from the canvas's size, the clip on the design space, the canvas
    // stretch and the HUD colour.
    void BeginDesignFrame(UCanvas* Canvas);
    // The HUD and training atlas blends, made when missing (again after a
    // garbage collection), copied into m_pHudBlend and m_pTrainingBlend.
    void UpdateSharedBlends();
    // The width Text takes in Font: measured at style 0, then style 5 again.
    static INT MeasureText(UCanvas* Canvas, UFont* Font, const char* Text);
    // Where a width starts when centred in a span of width Span from X0.
    static INT Centred(FLOAT X0, FLOAT Span, FLOAT Width) { return (INT)(X0 + (Span - Width) / 2.0f); }

    // The training box: the controller picture centred on the design
    // screen, its frame pieces and the marks of m_aTrainingButtons.
    void DrawTrainingBox(UCanvas* Canvas, FCanvasUtil* Util);
    // Marks one button's keys on a picture whose corner is at (X, Y).
    void DrawTrainingControllerButton(BYTE Button, INT X, INT Y, UCanvas* Canvas, FCanvasUtil* Util,
                                      UFinalBlend* Blend, const FColor& Color);

    // Message and chat boxes.
    INT UpdateMessageBoxHeight();
    void UpdateChatBoxHeight();
    void DrawMessageBox(INT X, INT Y, INT W, INT H, FCanvasUtil* Util, UFinalBlend* Blend, const FColor& Color,
                        INT ShowActionButton);
    FString TruncString(UCanvas* Canvas, UFont* Font, const FString& Text, INT MaxWidth);
    // The printing steps the passes call: the message lines (with the
    // buttons' glyphs when bGlyphs is set: Util takes their tiles), the chat
    // lines, the central message (bPostFade: in the message colour).
    void PrintMessageLines(UCanvas* Canvas, FCanvasUtil* Util, UBOOL bGlyphs);
    void PrintChatLines(UCanvas* Canvas);
    void PrintCentralMessage(UCanvas* Canvas, UBOOL bPostFade);
    // The box's opening and closing, and the lifetimes of the messages,
    // the chatters and the central message (parts of the tick).
    void AnimateMessageBox(FLOAT DeltaSeconds);
    void CountDownChatters(FLOAT DeltaSeconds);

    // The multiplayer match timer and its captions.
    void DisplayMultiRemainingTime(UCanvas* Canvas);

    // The main pass of a frame (the native's work).
    void DrawNativeHUD(UCanvas* Canvas);
    // The talk icons of the standalone and the networked game.
    void DrawTalkIcons(FHudPass& Pass);

    // Health and squad. One health bar of four segments at design (X, Y):
    // lit from State, the segments lost since ShownState lit only while
    // BlinkOn, dark red from state 2.
    void DrawHealth(INT X, INT Y, INT State, FCanvasUtil* Util, UFinalBlend* Blend, const FColor& Color,
                    INT ShownState, INT BlinkOn);
    // Status slot Slot takes health state Health: a change starts its
    // blink; with bReset (a networked game's new view target) it shows the
    // state at once instead.
    void UpdateStatusSlot(INT Slot, BYTE Health, UBOOL bReset);
    // The blink argument of a slot's bar.
    INT SlotBlink(INT Slot) const { return m_abSlotBlinking[Slot] == 1 && m_abSlotBlinkOn[Slot] == 1; }
    void DrawHealthPanel(FHudPass& Pass);
    void DrawSquadPanel(FHudPass& Pass);
    void PrintPawnName(FHudPass& Pass);
    void PrintTeammateNames(FHudPass& Pass);
    // The weapon panel's tiles (and the prompt's set-up) and its texts.
    void DrawWeaponPanel(FHudPass& Pass);
    void PrintWeaponTexts(FHudPass& Pass);
    // The squad order label: its update and glyph, and its text.
    void DrawOrderLabel(FHudPass& Pass);
    void PrintOrderLabel(FHudPass& Pass);

    // A split-screen player's compact panel in his half of the screen (the
    // main pass's work in a split-screen game): the divider, heartbeat,
    // health, stance, ammunition and reload prompt, the message box and, in
    // a standalone game, the message lines and central message. Blend is
    // the HUD atlas blend.
    void DrawHudForSplitScreen(UCanvas* Canvas, FCanvasUtil* Util, UFinalBlend* Blend);
    // The overlays of networked games and spectators, drawn where the main
    // pass draws them: the match timer's plate (a networked, not
    // cooperative game with its time running), the countdown box and its
    // text, the spectator row's glyphs and texts, and the names over
    // friendly players' heads (from the level's pawn list and its scores,
    // smoothed in each player's replication info).
    void DrawTimerPlate(FHudPass& Pass);
    // The countdown box's design position beside the radar.
    void CountdownBoxPosition(INT& X, INT& Y) const;
    void DrawCountdownBox(FHudPass& Pass);
    void PrintCountdownText(FHudPass& Pass);
    void DrawSpectatorRow(FHudPass& Pass);
    void PrintSpectatorTexts(FHudPass& Pass);
    void PrintNamesOverHeads(FHudPass& Pass);

    // The radar over the frame's camera (nothing when hidden or without a
    // viewed team member, its mini-map, the show-HUD option or the
    // atlas).
    void DrawRadar(FCameraSceneNode* SceneNode, UViewport* Viewport) override;
    // The radar's slide and zoom for the tick (the mini-map's requests).
    void UpdateRadarZoom(FLOAT DeltaSeconds);
    // The icons of a standalone or networked frame, the objective's last
    // (at most MaxRadarIcons).
    static constexpr INT MaxRadarIcons = 64;
    INT CollectRadarIcons(FHudRadarIcon* Icons, AKvTalvern* ViewPawn, const FVector& Camera);

    // The heartbeat monitor of a pass: its blend (made when missing),
    // status slot 0's health change (bViewChanged: a new viewed pawn) and
    // the trace of the health state.
    void UpdateHeartBeat(FHeartBeatMonitor& Monitor, AKvPawn* ViewPawn, UBOOL bViewChanged);
    // The monitor's palette step; its blend becomes the one the trace is
    // drawn through. False (nothing done) while the monitor has no blend.
    UBOOL StepHeartBeat(FHeartBeatMonitor& Monitor);
    // The trace at design position (X, Y), unscaled, in Color.
    void DrawHeartBeat(FCanvasUtil* Util, FLOAT X, FLOAT Y, const FColor& Color);
    // The palette step: the ring of entries 1 to 31 turns left by the whole
    // 1/40 s steps since LastFrame (modulo 32).
    static void StepHeartBeatPalette(UMaterial* Material, FLOAT& LastFrame, FLOAT Now);

    // After the screen fade, in a networked game: the death or observer
    // captions, the Respawn or observer prompt with the Action glyph, the
    // message lines and the central message. Sets up the design frame in
    // every game.
    void PostFadeDrawNativeHUD(UCanvas* Canvas);
    // The render device's constant motion blur.
    static void DeathMotionBlur(FLOAT Ratio);

    DECLARE_FUNCTION(execdeathmotionblur)
    DECLARE_FUNCTION(execDrawNativeHUD)
    DECLARE_FUNCTION(execPostFadeDrawNativeHUD)
    DECLARE_FUNCTION(execUpdateMessageBoxHeight)
    DECLARE_FUNCTION(execUpdateChatBoxHeight)
    DECLARE_FUNCTION(execTruncString)
};
