// The bodies of the actors' editor overlays (RenderEditorInfo and
// RenderEditorSelected and their overrides) are the scene renderer's, above
// this layer: it installs them here when the engine starts. Unset, the
// operations draw nothing.
#pragma once

class AActor;
class FLevelSceneNode;
class FRenderInterface;
class FDynamicActor;

struct FActorEditorDraw
{
    using FDraw = void (*)(AActor* Actor, FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA);
    // Every actor's overlays, and a selected actor's.
    FDraw Info;
    FDraw Selected;
    // What the overrides add after the actor's own: a pawn's link lines, a
    // camera's arrow in orthographic views, a ladder volume's arrow, an
    // emitter's sprite.
    FDraw PawnLinks;
    FDraw CameraArrow;
    FDraw LadderArrow;
    FDraw EmitterSprite;
};

extern FActorEditorDraw GActorEditorDraw;
