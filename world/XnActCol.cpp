/*
 * Supplies an octree from the engine heap as the collision hash.
 */
#include "world/XnActCol.h"

#include "physics/XnOctree.h"

FCollisionHashBase* GNewCollisionHash()
{
    return new FCollisionOctree;
}
