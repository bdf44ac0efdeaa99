#include "mesh/XnSkelInstance.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(USkeletalMesh)
IMPLEMENT_CLASS(USkeletalMeshInstance)

void USkeletalMeshInstance::GetFrame(AActor* Owner, FLevelSceneNode*, FVector*, INT, INT&, DWORD)
{
    RecordStandInCall("GetFrame", (const UObject*)Owner);
}
