/*
 * Registers the two emitter classes and draws an emitter's editor overlays: the base actor's, then
 * an optional sprite hook.
 */
#include "materials/XnEmitter.h"

#include "world/XnEditorDraw.h"

IMPLEMENT_CLASS(UParticleEmitter)
IMPLEMENT_CLASS(AEmitter)

void AEmitter::RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorInfo(SceneNode, RI, FDA);
    if (GActorEditorDraw.EmitterSprite)
        GActorEditorDraw.EmitterSprite(this, SceneNode, RI, FDA);
}
