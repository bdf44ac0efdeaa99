#include "game/campaign/UKvGameManager.h"

#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnInteractionMaster.h"
#include "game/campaign/UKvGameOptions.h"
#include "menu/XnKvZolvaInteraction.h"
#include "world/XnEngineClasses.h"

IMPLEMENT_CLASS(UKvGameManager)

UKvGameManager* GGameManager = nullptr;

void KvGameCreateGameManager()
{
    if (GGameManager)
        return;
    GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    GGameManager->Init();
}

void UKvGameManager::Init()
{
    Super::Init();
    InitializeControllerSchemes();
    // The server's map rotation; a class that cannot be loaded leaves none.
    if (GServerOptions && !GServerOptions->MapList)
        if (UClass* MapListClass = StaticLoadClass(AActor::StaticClass(), nullptr, "Engine.KvMapList", nullptr,
                                                   LoadNoFail, nullptr))
            GServerOptions->MapList = Cast<AKvMapList>(StaticConstructObject(MapListClass));
    m_bfManagerFlags &= ~MANAGERFLAG_NetworkDisconnected;
    LoadProfileDefaults();
    if (GGameOptions)
        GGameOptions->NotifyOptionChange();
}

void UKvGameManager::InitProfiles()
{
    LoadProfileDefaults();
    ChangeProfile(FString("DEMO USER"));
}

UKvZolvaInteraction* UKvGameManager::GetBaseMenu()
{
    UClient* Client = g_pEngine ? (g_pEngine->DedicatedClient ? g_pEngine->DedicatedClient : g_pEngine->Client)
                                : nullptr;
    UInteractionMaster* Master = Client ? Client->InteractionMaster : nullptr;
    return Master ? Cast<UKvZolvaInteraction>(Master->MenuInteraction) : nullptr;
}

UBOOL UKvGameManager::IsInMainMenu()
{
    UKvZolvaInteraction* Menu = GetBaseMenu();
    return Menu && Menu->IsInPregameMenus();
}
