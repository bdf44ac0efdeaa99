// The scene tests' surroundings: a level with a viewport looked through by a
// player controller, drawn into a pass recorder.
#pragma once

#include "engine/XnViewport.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/PassRecorder.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

// A level, its viewport (640 x 448, as made) and the player controller
// looking through it: lit mode, actors, static meshes, terrain and coronas
// shown, the world drawn.
struct FSceneFixture : FLevelFixture
{
    UNullViewport* Viewport;
    APlayerController* Viewer;
    FPassRecorder RI;

    FSceneFixture()
    {
        Viewport = NewBareObject<UNullViewport>("SceneViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 448;
        Viewport->ScaleX = Viewport->ScaleY = 1.0f;
        Viewport->LetterboxRatio = 1.66f;
        Viewport->NextStencilBit = 1;
        Viewport->RI = &RI;
        Viewer = Spawn<APlayerController>();
        Viewer->RenderMode = 5;
        Viewer->ShowFlags = SHOW_Actors | SHOW_StaticMeshes | SHOW_Terrain | SHOW_Coronas;
        Viewer->FieldOfView = 90.0f;
        Viewport->Actor = Viewer;
        Info->bAllowPostRender = 1;
    }
    ~FSceneFixture()
    {
        Viewport->Actor = nullptr;
        appFree(Viewport);
    }
    // The camera at Eye looking along Rotation.
    FCameraSceneNode Camera(FVector Eye = FVector(0, 0, 0), FRotator Rotation = FRotator(0, 0, 0), INT bCompress = 0)
    {
        return FCameraSceneNode(Viewport, Viewer, Eye, Rotation, 90.0f, bCompress);
    }
};
