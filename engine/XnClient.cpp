#include "engine/XnClient.h"

#include "engine/XnInteractionMaster.h"
#include "engine/XnStandIns.h"
#include "engine/XnViewport.h"

IMPLEMENT_CLASS(UClient)
IMPLEMENT_CLASS(UViewport)

UClient* UViewport::GetOuterUClient() const
{
    return Cast<UClient>(GetOuter());
}

UBOOL UViewport::Exec(const char*, FOutputDevice&)
{
    return 0;
}

void UViewport::ReadInput(FLOAT DeltaSeconds)
{
    RecordStandInCall("ReadInput", this, DeltaSeconds);
}

void UViewport::Serialize(const char* Text, EName Event)
{
    UClient* Client = GetOuterUClient();
    if (Client && Client->InteractionMaster)
        Client->InteractionMaster->MasterProcessMessage(FString(Text), (FLOAT)Event);
}
