// The per-frame batches of BSP nodes the level walk fills and the level
// pass renders: one draw list per visible render section, and the stencil
// lists of the mirror surfaces. Records and node arrays live on GSceneMem.
//
// Least forms until the draw lists are built: the lists record their nodes
// (the side lists of lights and projections stay empty), and Render draws
// nothing.
#pragma once

#include "core/XnList.h"

class UModel;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class FBspLightDrawList;
class FBspProjectorDrawList;

class FBspNodeList
{
public:
    UModel* Model;
    INT SectionIndex;
    INT NumNodes;
    INT NumTriangles;
    INT* Nodes; // room for the section's node count

    // Appends a node with a polygon (its first vertex not -1), counting its
    // triangles; a node the section has no room left for is not listed.
    void AddNode(INT iNode);
};

class FBspDrawList : public FBspNodeList
{
public:
    TList<FBspLightDrawList*>* DynamicLights;
    TList<FBspProjectorDrawList*>* Projectors;

    // Adds a node with the dynamic lights that reach it.
    void AddNode(INT iNode, TList<FDynamicLight*>* /*Lights*/) { FBspNodeList::AddNode(iNode); }
    void Render(FLevelSceneNode* /*SceneNode*/, FRenderInterface* /*RI*/) {}
};

class FBspStencilDrawList : public FBspNodeList
{
public:
    DWORD StencilMask; // the mirror view's stencil bit

    void Render(FLevelSceneNode* /*SceneNode*/, FRenderInterface* /*RI*/) {}
};
