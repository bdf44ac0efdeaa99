// The game manager that is made: GGameManager, created by
// KvGameCreateGameManager during the engine's start-up.
#pragma once

#include "game/campaign/UKvAbstractGameManager.h"

class UKvGameManager : public UKvAbstractGameManager
{
    DECLARE_ENGINE_CLASS(UKvGameManager, UKvAbstractGameManager, CLASS_Config, KvGame)

public:
    UKvGameManager() {}
    ~UKvGameManager() override { ConditionalDestroy(); }

    // The rating table, the controller schemes, the server's map list, the
    // profile defaults and the options applied.
    void Init() override;
    // The profile defaults under the profile "DEMO USER".
    void InitProfiles() override;
    // The menu interaction the engine's client (a dedicated server's when
    // there is one) has loaded; null at any missing link.
    UKvZolvaInteraction* GetBaseMenu() override;
    // Whether the loaded menus are the front end's.
    UBOOL IsInMainMenu() override;

    // The operations this class adds after the inherited ones.
    using UKvAbstractGameManager::IsCommunicatorInserted;
    using UKvAbstractGameManager::PlayerJoined;
    using UKvAbstractGameManager::PlayerLeft;
    virtual void PlayerJoined(const FString&, const FString&, const FString&, const BYTE&, INT, INT) {}
    virtual void PlayerLeft(const FString&, const FString&, const FString&, const BYTE&, INT, INT) {}
    virtual UBOOL IsCommunicatorInserted() const { return 0; }
};

// Creates the game manager when there is none, and runs its Init.
void KvGameCreateGameManager();

// The manager; null until created.
extern UKvGameManager* GGameManager;
