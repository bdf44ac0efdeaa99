#include "game/pawns/XnKvPawn.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(AKvPawn)
IMPLEMENT_CLASS(AKvTalvern)
IMPLEMENT_CLASS(AKvTerrorist)
IMPLEMENT_CLASS(AKvHostage)

void AKvPawn::StartLipSynch(USound* /*Sound*/)
{
    RecordStandInCall("StartLipSynch", this);
}
