// The per-frame batches of BSP nodes the level walk fills and the level
// pass renders: one draw list per visible render section with its side lists
// of the dynamic lights and projections that touch its nodes, and the stencil
// lists of the mirror surfaces. Records and node arrays live on GSceneMem;
// nothing here frees memory.
#pragma once

#include "core/XnList.h"
#include "render/XnRenderInterface.h"

class UModel;
struct FBspNode;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
struct FProjectorRenderInfo;
struct FBspNodeProjectorInfo;
class FBspLightDrawList;
class FBspProjectorDrawList;
class AKvLightProjector;

class FBspNodeList
{
public:
    UModel* Model;
    INT SectionIndex;
    INT NumNodes;
    INT NumTriangles;
    INT* Nodes; // room for the section's node count

    // Appends a node with a polygon (its first vertex not -1), counting its
    // triangles. A node outside the model, of another section or with no
    // room left (a damaged model listing it twice) is not listed.
    void AddNode(INT iNode);
};

class FBspDrawList : public FBspNodeList
{
public:
    TList<FBspLightDrawList*>* DynamicLights;     // newest first
    TList<FBspProjectorDrawList*>* Projectors;    // ascending by material pointer
    // The first lights' lists in a small table placed by the light's
    // address (null where free), so that adding a node finds its lights'
    // lists at the first look rather than by walking DynamicLights.
    enum { KNOWN_LIGHTS = 8 };
    INT NumKnownLights;
    FDynamicLight* KnownLights[KNOWN_LIGHTS];
    FBspLightDrawList* KnownLightLists[KNOWN_LIGHTS];

    // A zeroed list of the section on GSceneMem with room for its nodes.
    static FBspDrawList* Create(UModel* Model, INT SectionIndex);

    // Adds a visible node of the section with the dynamic lights that may
    // reach it: fills the light lists, drops the node's expired projections,
    // places the live ones and lists the node under each.
    void AddNode(INT iNode, TList<FDynamicLight*>* Lights);
    // The section's material passes, then its light and projection lists.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);

private:
    // The light's list, made and pushed on DynamicLights when it has none.
    FBspLightDrawList* LightListOf(FDynamicLight* Light);
    // The node's projection upkeep and lists.
    void AddNodeProjections(INT iNode, FBspNode& Node, bool bUnlit);
};

class FBspLightDrawList : public FBspNodeList
{
public:
    FDynamicLight* Light;

    // Per-light BSP passes do not exist on this device: no call.
    void Render(FLevelSceneNode*, FRenderInterface*) {}
};

class FBspProjectorDrawList : public FBspNodeList
{
public:
    FProjectorRenderInfo* RenderInfo;
    FBspNodeProjectorInfo** NodeProjectorInfos; // parallel to Nodes
    INT ClippedVertices; // triangles counted from the clipped polygons

    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};

// A light projector's lit nodes of one section, drawn by the device's
// shadow-buffer path with the light's texture matrix.
class FBspLightProjectorDrawList : public FBspNodeList
{
public:
    AKvLightProjector* LightProjector;
    INT ClippedVertices; // the light's clipped polygons count, not the nodes'

    static FBspLightProjectorDrawList* Create(UModel* Model, INT SectionIndex, AKvLightProjector* LightProjector);
    // Whole nodes: as every list. Clipped: every node is kept, its triangles
    // those of its first LitNodes record (none without one).
    void AddNode(INT iNode);
    // Makes no call on RI: the device draws the nodes with the shadow buffer.
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};

class FBspStencilDrawList : public FBspNodeList
{
public:
    DWORD StencilMask; // the mirror view's stencil bit

    static FBspStencilDrawList* Create(UModel* Model, INT SectionIndex);
    void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};

// The triangle list of a node list, built on the stack of the call that
// draws it: each node a fan around its first vertex.
class FBspIndexBuffer : public FIndexBuffer
{
public:
    FBspNodeList* NodeList;
    QWORD CacheId;
    _WORD MinIndex;
    _WORD MaxIndex;

    explicit FBspIndexBuffer(FBspNodeList* InNodeList);
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetSize() override { return NodeList->NumTriangles * 6; }
    void GetContents(void* Dest) override;
    INT GetIndexSize() override { return 2; }
};
