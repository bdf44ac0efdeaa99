// A skeletal instance's animation state held for a saved game: filled from
// the instance just before the save and written with its actor. Least form
// until the full record lands: the channels and the animation links.
#pragma once

#include "mesh/XnSkeletalMeshInstance.h"

class UKvAnimInfo : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAnimInfo, UObject, 0, Engine)

public:
    TArray<MeshAnimChannel> Channels;
    TArray<MeshAnimLinkup> AnimLinkups;

    UKvAnimInfo() {}
    // Copies the instance's animation state.
    void Take(USkeletalMeshInstance* Instance);
    void Serialize(FArchive& Ar) override;
};
