// What the level model asks of the render device's precaching.
#pragma once

#include "core/XnAnsi.h"

class UModel;
struct FBspNode;

// Builds the node's render packet from its section vertices after loading; a
// node without a section gets none, a node of more than 32 vertices stops
// the program ("Node too big!"). Until the device lands no packet is built:
// every call is recorded (model, node, vertex count), the latest
// PRECACHE_RECORDS of them kept.
void PreCachePS2BspNode(UModel* Model, FBspNode& Node, INT NodeIndex);

struct FBspPrecacheRecord
{
    const UModel* Model;
    INT iNode;
    INT NumVertices;
};
enum { PRECACHE_RECORDS = 4096 };
// Call i of GBspPrecacheCount is at i % PRECACHE_RECORDS.
extern FBspPrecacheRecord GBspPrecaches[PRECACHE_RECORDS];
extern INT GBspPrecacheCount;
