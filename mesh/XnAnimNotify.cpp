#include "mesh/XnAnimNotify.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(UAnimNotify)
IMPLEMENT_CLASS(UAnimNotify_Script)

void UAnimNotify::Notify(UMeshInstance*, AActor* Owner)
{
    RecordStandInCall("UAnimNotify::Notify", (const UObject*)Owner);
}
