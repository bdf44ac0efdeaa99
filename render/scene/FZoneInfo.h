// FZoneInfo: the visibility of one zone in a level pass: the volumes
// through which the zone is seen and the occlusion volumes of its
// anti-portals (cells and volumes on GSceneMem). Terrain and ocean drawing
// cull their pieces through it.
//
// Least form until the zone volumes are built: the lists are kept, and
// every shape is visible.
#pragma once

#include "core/XnList.h"
#include "mesh/XnTerrainInfo.h"
#include "render/util/FConvexVolume.h"

class FZoneInfo final : public FVisibilityInterface
{
public:
    TList<FConvexVolume*>* Frustums = nullptr;
    TList<FConvexVolume*>* AntiPortals = nullptr;

    UBOOL Visible(const FBox&, AActor*, void*, void*) override { return 1; }
};
