// UEngine: the engine object. It owns the client (and through it the
// viewports), the audio subsystem and the engine-wide singletons; every
// input event, console command and gamma or flush request passes through
// it. Beside it: the server and gameplay settings objects and the
// dedicated-server commandlet.
#pragma once

#include "core/XnColor.h"
#include "core/XnCommandlet.h"
#include "core/XnSubsystem.h"
#include "core/XnVector.h"
#include "core/XnClass.h"
#include "engine/XnURL.h"

class UClient;
class UViewport;
class UPlayer;
class UPrimitive;
class URenderDevice;
class UAudioSubsystem;
class AKvMapList;
class FSceneNode;
class FLevelSceneNode;

// Load flags the engine's loads share: a load that must succeed, one
// without a warning, one without a warning or log line, and the HUD
// textures' load.
inline constexpr DWORD LoadNoFail = 0x0001;
inline constexpr DWORD LoadNoWarn = 0x0002;
inline constexpr DWORD LoadQuiet = 0x2002;
inline constexpr DWORD LoadHudTexture = 0x04000002;

class UEngine : public USubsystem
{
    DECLARE_ABSTRACT_CLASS(UEngine, USubsystem, CLASS_Abstract | CLASS_Transient | CLASS_Config, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    // The collision primitive of actors without a mesh, static mesh or brush.
    UPrimitive* DefaultPrimitive;
    UClient* Client;
    // A dedicated server's client and audio slots; always empty here.
    UClient* DedicatedClient;
    UAudioSubsystem* Audio;
    UAudioSubsystem* DedicatedAudio;
    URenderDevice* RenderDevice;
    // While set, the draw prints the frame rate ("STAT FPS").
    UBOOL bShowFrameRate;
    // Configuration; nothing reads it (the memory cache has a fixed size).
    INT CacheSizeMegs;
    // Configuration (bit 0): without it no audio subsystem is created.
    UBOOL UseSound;
    // Ticks per second, measured by the main loop.
    FLOAT MeasuredTickRate;
    // The file of the pending save or load.
    FStringNoInit SaveGameName;
    // Cleared by the constructor; nothing reads it.
    FStringNoInit CampaignParam;
    UBOOL bPendingSave;
    UBOOL bPendingLoad;
    // Holds a pending save or load (and travels) back for one tick.
    UBOOL bDelaySaveLoad;
    FLOAT LastDeltaSeconds;
    // The sum of all tick deltas.
    FLOAT EngineTime;
    // The console history, newest first.
    FStringNoInit ConsoleMessages[32];
    FColor ConsoleMessageColors[32];
    INT ConsoleMessageCount;
    UBOOL bShowVersion;
    INT CurrentMapNum;
    // The line colours of brush outlines, by kind: additive, subtractive,
    // neither, additive with polygon flag 0x4000000, 0x8 or 0x20, volumes.
    FColor AddBrushColor;
    FColor SubtractBrushColor;
    FColor OtherBrushColor;
    FColor BrushColorFlag4000000;
    FColor BrushColorFlag8;
    FColor BrushColorFlag20;
    FColor VolumeBrushColor;
    // Collision cylinders of actors, and of actors in the root-motion
    // physics mode, in the debug view.
    FColor CollisionColor;
    FColor EmitterCollisionColor;
    // Direction arrows, sound and light radii and target lines of the
    // editor overlays.
    FColor ArrowColor;
    // While set, pose evaluation prints one line per animation channel on
    // the viewport's canvas.
    UBOOL bShowAnimStats;

    UEngine();
    ~UEngine() override { ConditionalDestroy(); }
    void StaticConstructor();

    // UObject.
    void Serialize(FArchive& Ar) override;
    void Destroy() override;

    // The engine's operations; the game engine supplies the pure ones.
    void Tick(FLOAT DeltaSeconds) override = 0;
    virtual void Init();
    virtual void Exit();
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    virtual void Flush(INT AllowPrecache);
    virtual void UpdateGamma();
    virtual void RestoreGamma();
    // A typed character; whether the interactions took it.
    virtual INT Key(UViewport* Viewport, INT Key);
    // Every input event of a viewport; whether it was consumed.
    virtual INT InputEvent(UViewport* Viewport, INT Key, INT Action, FLOAT Delta);
    virtual void Draw(UViewport* Viewport, UBOOL Blit = 1, BYTE* HitData = nullptr, INT* HitSize = nullptr) = 0;
    // Mouse movement and clicks of a viewport (8: a drag starts, 16: it ends).
    virtual void MouseDelta(UViewport* Viewport, DWORD ClickFlags, FLOAT DX, FLOAT DY) = 0;
    virtual void MousePosition(UViewport* Viewport, DWORD ClickFlags, FLOAT X, FLOAT Y) = 0;
    virtual void MouseWheel(UViewport* Viewport, DWORD ClickFlags, INT Delta) = 0;
    virtual void Click(UViewport* Viewport, DWORD ClickFlags, FLOAT X, FLOAT Y) = 0;
    virtual void UnClick(UViewport* Viewport, DWORD ClickFlags, INT MouseX, INT MouseY) = 0;
    virtual void SetClientTravel(UPlayer* Viewport, const char* NextURL, UBOOL bItems, ETravelType TravelType) = 0;
    virtual INT ChallengeResponse(INT /*Challenge*/) { return 0; }
    virtual FLOAT GetMaxTickRate() { return 0.0f; }
    virtual void SetProgress(const char* /*Str1*/, const char* /*Str2*/, FLOAT /*Seconds*/) {}
    // Editor hooks.
    virtual void edSetClickLocation(FVector& /*Location*/) {}
    virtual void edDrawAxisIndicator(FSceneNode* /*Frame*/) {}
    virtual INT edcamMode(UViewport* /*Viewport*/) { return 0; }
    virtual INT edcamTerrainBrush() { return 0; }
    virtual INT edcamMouseControl(UViewport* /*Viewport*/) { return 0; }
    virtual void EdCallback(DWORD /*Code*/, UBOOL /*Send*/, DWORD /*Param*/) {}
    virtual void PingServerWhileLoading() {}

    // Creates the audio subsystem named by the configuration, unless sound is
    // off; one whose Init fails is dropped.
    virtual void InitAudio();
    // After the scene of a frame (XnPostRenderEffects.cpp): heat vision
    // draws the warm pawns just behind see-through obstacles again, over
    // everything, and closes the heat proxy; night vision pops the state the
    // draw pushed for the night proxy.
    void PostRenderFullScreenEffects(FLevelSceneNode* SceneNode, UViewport* Viewport);
    // Attaches the script part of every native class whose package is not
    // loaded yet.
    static void LoadNativeClassScripts();
};

// The server settings the multiplayer set-up screens save and read, and
// the server's map rotation. Its values are declared by its script class.
class UKvServerInfo : public UObject
{
    DECLARE_CLASS(UKvServerInfo, UObject, CLASS_Config, Engine)

public:
    // Made by the game manager's start-up.
    AKvMapList* MapList;
    // The session's settings, copied from the game options.
    INT MaxPlayers;
    INT NbSecondarySlots;
    INT Language; // 1 to 5
    INT RoundTime; // seconds
    INT RoundsPerMatch;
    INT TimeBetweenRounds; // seconds, 0: unlimited
    INT Difficulty; // 1 to 3
    DWORD bDedicatedServer : 1;
    DWORD bFriendlyFire : 1;
    DWORD bPunishTeamKiller : 1;
    DWORD bVoiceChat : 1;
    DWORD bAllowGrenadeLaunchers : 1;
    DWORD bAllowThermalVision : 1;
    DWORD bAutoBalanceTeams : 1;
    DWORD bTeamsLocked : 1;
    // The rest of the session's values, the script's; every level change
    // clears the last.
    INT Values[4];
    FStringNoInit ServerName;
    FStringNoInit Texts[4];
    // The configuration section of the map list, and the level the server
    // settings were made for (cleared when a map loads).
    FStringNoInit MapListSection;
    UObject* LevelObject;

    UKvServerInfo() {}
    // The map rotation stays while the settings do.
    void Serialize(FArchive& Ar) override;
};

// The dedicated server's loop: ticks a game engine until exit is requested.
class UServerCommandlet : public UCommandlet
{
    DECLARE_CLASS(UServerCommandlet, UCommandlet, CLASS_Transient, Engine)

public:
    UServerCommandlet() {}
    void StaticConstructor();
    INT Main(const char* Parms) override;
};

// The engine object, set by the game engine's start-up.
extern UEngine* g_pEngine;
extern UKvServerInfo* GServerOptions;

// The engine package's native numbers: registers every numbered native of
// the engine classes and the latent polls. Runs once; later calls do nothing.
void RegisterEngineNatives();
