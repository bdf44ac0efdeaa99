// The primitives of meshes: the static mesh (mesh/XnStaticMesh.h; its
// collision is physics/XnStaticMeshCollision's). Meshes are mesh/XnMesh.h's;
// the primitive base and the level model are physics' own (physics/XnPrim.h,
// physics/XnModel.h).
#pragma once

#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "physics/XnPrim.h"
#include "physics/XnStaticMeshCollision.h"

class UMeshInstance;
class UMaterial;
class AProjector;
