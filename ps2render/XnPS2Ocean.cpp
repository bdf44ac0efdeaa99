/*
 * Queues each requested ocean draw in call order, drawing nothing itself.
 */
#include "ps2render/XnPS2Ocean.h"

std::vector<FPS2OceanDraw> GPS2OceanDraws;

void PSX2Render_RenderOcean(AEOceanInfo* Ocean, FLevelSceneNode* SceneNode)
{
    GPS2OceanDraws.push_back({Ocean, SceneNode});
}
