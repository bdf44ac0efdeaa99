#include "menu/XnLobbyUIFlowManager.h"

CLobbyUIFlowManager* g_pLobbyUIFlowManager = nullptr;
