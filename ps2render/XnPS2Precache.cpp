/*
 * Logs node precache requests in a ring and clears each node's packet.
 */
#include "ps2render/XnPS2Precache.h"

#include "physics/XnModel.h"

FBspPrecacheRecord GBspPrecaches[PRECACHE_RECORDS];
INT GBspPrecacheCount = 0;

void PreCachePS2BspNode(UModel* Model, FBspNode& Node, INT NodeIndex)
{
    GBspPrecaches[GBspPrecacheCount % PRECACHE_RECORDS] = {Model, NodeIndex, Node.NumVertices};
    GBspPrecacheCount++;
    Node.RenderPacket = nullptr;
    // Checked after the recording, so a rejected node is logged too.
    if (Node.iSection >= 0 && Node.NumVertices > UModel::MAX_NODE_VERTICES)
        appErrorf("Node too big!");
}
