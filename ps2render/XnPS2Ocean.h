// What the ocean asks of the render device. Least form until the device's
// ocean renderer (its ripple simulation and VU1 block) lands: each draw is
// recorded.
#pragma once

#include <vector>

class AEOceanInfo;
class FLevelSceneNode;

// Draws one ocean.
void PSX2Render_RenderOcean(AEOceanInfo* Ocean, FLevelSceneNode* SceneNode);

// One recorded draw.
struct FPS2OceanDraw
{
    AEOceanInfo* Ocean;
    FLevelSceneNode* SceneNode;
};
// The draws of the frame being built (emptied when the device locks the
// next) or since a test last cleared it.
extern std::vector<FPS2OceanDraw> GPS2OceanDraws;
