#include "mesh/XnSkelInstance.h"

#include "core/XnStandIns.h"
#include "world/XnActor.h"

IMPLEMENT_CLASS(USkeletalMesh)
IMPLEMENT_CLASS(USkeletalMeshInstance)

void USkeletalMeshInstance::GetFrame(AActor* Owner, FLevelSceneNode*, FVector*, INT, INT&, DWORD)
{
    RecordStandInCall("GetFrame", (const UObject*)Owner);
}

UMeshInstance* USkeletalMesh::MeshGetInstance(const AActor* Owner)
{
    AActor* Actor = const_cast<AActor*>(Owner);
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Actor->MeshInstance);
    if (!Instance || Instance->GetMesh() != this)
    {
        Instance = (USkeletalMeshInstance*)StaticConstructObject(USkeletalMeshInstance::StaticClass(), this);
        Instance->SetMesh(this);
        Actor->MeshInstance = Instance;
    }
    return Instance;
}

INT USkeletalMeshInstance::MatchRefBone(FName BoneName)
{
    if (SkelMesh)
        for (INT i = 0; i < SkelMesh->RefBoneNames.Num(); i++)
            if (SkelMesh->RefBoneNames(i) == BoneName)
                return i;
    return INDEX_NONE;
}
