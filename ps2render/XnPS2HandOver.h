// The hand-over functions through which the engine draws geometry on the
// device. The material forms resolve combiners into two passes (the GS draws
// one texture at a time).
#pragma once

#include "core/XnAnsi.h"

class UObject;
class UMaterial;
class UModel;
class UStaticMesh;
class UStaticMeshInstance;
class FBaseTexture;
struct FTexItem;
struct FVU1ParticleData;

// Draws one static-mesh section with the material already set.
void PSX2Render_RenderStaticMesh(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex,
                                 INT ProjectorPass);
// Draws one static-mesh section with Material: a combiner (or a modifier
// around one) in two passes, anything else once with the current state.
// Heat vision, a projector pass or no material draw once as set.
void PSX2Render_RenderStaticMesh(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex,
                                 INT ProjectorPass, UMaterial* Material);
// Draws BSP nodes with Material as the static-mesh form does; the lightmap is
// drawn with the second pass only.
void PSX2Render_RenderBspNodes(UModel* Model, INT* Nodes, INT NumNodes, INT ProjectorPass, UMaterial* Material);
// Draws a filled run of particle patches; Lines selects line particles.
void PSX2Render_RenderEmitter(FVU1ParticleData* Data, INT Lines, INT Style);
