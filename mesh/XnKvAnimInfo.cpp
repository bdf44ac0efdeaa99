#include "mesh/XnKvAnimInfo.h"

IMPLEMENT_CLASS(UKvAnimInfo)

void UKvAnimInfo::Take(USkeletalMeshInstance* Instance)
{
    Channels = Instance->Channels;
    AnimLinkups = Instance->AnimLinkups;
}

void UKvAnimInfo::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Channels << AnimLinkups;
}
