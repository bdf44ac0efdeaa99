#include "game/pawns/XnKvAIController.h"

IMPLEMENT_CLASS(AKvAIController)
IMPLEMENT_CLASS(AKvTalvernAI)
IMPLEMENT_CLASS(AKvTerroristAI)
IMPLEMENT_CLASS(AKvHostageAI)
IMPLEMENT_CLASS(AKvTalvernTeam)
IMPLEMENT_CLASS(AKvEnvironmentNode)
