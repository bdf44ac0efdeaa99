// UKvZolvaInteractionMain: the front end's menu interaction. It builds the
// press-start and main pages and the front-end screens' managers, puts the
// mission previews, faces and pad pictures into the menu packages, touches
// the menu sound banks and starts the menu music; each frame it fades the
// music after the press-start page, counts a mission launch down, plays
// the mission's briefing voice and watches for a lost network or a pulled
// pad. It opens a named screen when the front end is loaded again and
// leaves the online or system-link screens on a disconnection.
#pragma once

#include <vector>

#include "menu/interaction/XnKvZolvaInteraction.h"

class MNU_CPackage;

// The page shown when the front end is loaded again ("Main", "Campaign",
// ...); empty for the press-start page.
extern FString g_fstrLastKnownPage;


// Closes the page (and the pages above its exclusive base) on both stacks
// on the back key.
class KvZolvaDefaultBackHandler : public MNU_CEventHandler
{
public:
    INT m_nPopMode;    // 1: down to the exclusive base
    INT m_bPopDisplay;
    INT m_bPopInput;
    INT m_bRestore;    // the element is enabled, unselected and released
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    void* m_pUnused = nullptr;
    UKvZolvaInteraction* m_pInteraction;

    KvZolvaDefaultBackHandler(INT PopMode, INT bPopDisplay, INT bPopInput, INT bRestore, MNU_CPageStack* Display,
                              MNU_CPageStack* Input, UKvZolvaInteraction* Interaction)
        : m_nPopMode(PopMode), m_bPopDisplay(bPopDisplay), m_bPopInput(bPopInput), m_bRestore(bRestore),
          m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
    {
    }
    bool OnEscape(MNU_CFocusable& Focusable) override;
};

class UKvZolvaInteractionMain : public UKvZolvaInteraction
{
    DECLARE_ENGINE_CLASS(UKvZolvaInteractionMain, UKvZolvaInteraction, 0, KvGame)

public:
    // The packages this interaction reads by index.
    enum
    {
        PACKAGE_Shared = 0,
        PACKAGE_FrontEnd = 2,
        PACKAGE_Options = 6,
        PACKAGE_Keyboard = 11,
    };
    enum
    {
        BriefingVoiceCount = 16
    };

    KvZolvaDefaultBackHandler* DefaultBackHandler;
    DWORD bLaunching : 1;        // a launch counts down; keys are swallowed
    DWORD bMusicFadePending : 1; // the music fades after the press-start page
    DWORD bBriefingVoicePending : 1;
    DWORD bInPressStart : 1;     // "P_PressStart" is entered
    DWORD : 28;
    FLOAT LaunchTime;  // seconds since the launch started
    FLOAT LaunchDelay; // seconds until the mission launches
    USound* MenuMusic;
    USound* BriefingVoices[BriefingVoiceCount];

    // The music fade's time: kept across ticks and runs, so only the first
    // fade of a run is gradual.
    static FLOAT MusicFadeTime;

    UKvZolvaInteractionMain() {}

    void DisplayEngineError(const FString& Text) override;
    UBOOL ForceMenuPage(const FString& Page) override;
    UBOOL IsInPregameMenus() override { return 1; }
    UBOOL OnLiveDisconnected() override;
    UBOOL OnNetworkDisconnected() override;
    void OnSignInLiveCompleted() override;
    UBOOL ExitLiveMenuContext() override;
    UBOOL ExitSystemLinkMenuContext() override;
    UBOOL ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta) override;
    void NativeTick(FLOAT DeltaTime) override;
    void InitPages() override;
    void UnInitPages() override;

    void InitPressStart();
    void InitMain();
    // Every available mission's preview, then the campaign's start and end
    // pictures, as materials of the front-end package.
    void LoadMapPreviewTextures();
    // The operatives' faces and the pad pictures as materials of the
    // options package.
    void LoadFaceTexture(UKvZolvaInteraction* Interaction);

    // The loaded package of that index; null when absent.
    static MNU_CPackage* Package(INT Index);

private:
    // Pushes "P_Main" on both stacks, exclusive.
    MNU_CPage* PushMainPage();
};
