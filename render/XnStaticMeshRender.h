// Static-mesh drawing and lighting as the renderer does them. Least forms
// until the static-mesh renderer lands: each call is recorded as a stand-in
// call; the lighting drops light infos whose light is gone.
#pragma once

class UStaticMesh;
class UStaticMeshInstance;
class AActor;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
template <class T>
class TList;

// Turns the instance's light infos into its lit colours.
void CalculateLighting(UStaticMesh* StaticMesh, UStaticMeshInstance* Instance, AActor* Owner);
// Draws a static-mesh actor: sections, lighting, clipped projectors.
void RenderStaticMesh(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI);
