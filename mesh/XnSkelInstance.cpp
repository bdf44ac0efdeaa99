/*
 * Looks up reference bones of a skeletal mesh by name with a linear search, and merely records the
 * call when asked to evaluate the skeleton.
 */
#include "mesh/XnSkelInstance.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(USkeletalMeshInstance)

void USkeletalMeshInstance::GetFrame(AActor* Owner, FLevelSceneNode*, FVector*, INT, INT&, DWORD)
{
    RecordStandInCall("GetFrame", (const UObject*)Owner);
}

INT USkeletalMeshInstance::MatchRefBone(FName BoneName)
{
    if (USkeletalMesh* SkelMesh = Cast<USkeletalMesh>((UObject*)Mesh))
        for (INT i = 0; i < SkelMesh->RefBones.Num(); i++)
            if (SkelMesh->RefBones(i).Name == BoneName)
                return i;
    return INDEX_NONE;
}
