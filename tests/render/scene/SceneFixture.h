// The scene tests' surroundings: a level with a viewport looked through by a
// player controller, drawn into a pass recorder.
#pragma once

#include "core/XnPSX2.h"
#include "engine/XnViewport.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnConvexVolume.h"
#include "render/scene/FCoronaRender.h"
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
        GCoronaRender.Reset();
        Viewport->Actor = nullptr;
        appFree(Viewport);
    }
    // A corona light at Location with a lens flare, owning slot 0 at full
    // brightness, its line check not due; the coronas' clock reads now.
    ALight* CoronaInSlot(FVector Location)
    {
        ALight* Light = Spawn<ALight>(Location);
        UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), Package);
        Texture->Format = TEXF_RGBA8;
        Texture->Init(8, 8);
        Light->bCorona = 1;
        Light->Skins.AddItem(Texture);
        Light->DrawScale = Light->CoronaBrightness = 1.0f;
        Light->DrawScale3D = FVector(1, 1, 1);
        Light->MaxCoronaSize = 100.0f;
        Light->LensflareMaterial = Texture;
        Light->Lensflare.AddItem(FLensflareDeclare{-1.0f, 32.0f, FColor(255, 255, 255, 255)});
        FCoronaSlot& Slot = GCoronaRender.Coronas[0];
        Slot = FCoronaSlot{};
        Slot.Actor = Light;
        Slot.ActorIndex = Level->Actors.FindItem(Light);
        Slot.Brightness = 1.0f;
        Slot.Position = Location;
        Slot.TraceCountdown = 100.0f;
        GCoronaRender.LastTime = (FLOAT)appSeconds();
        return Light;
    }
    // The camera at Eye looking along Rotation.
    FCameraSceneNode Camera(FVector Eye = FVector(0, 0, 0), FRotator Rotation = FRotator(0, 0, 0), INT bCompress = 0)
    {
        return FCameraSceneNode(Viewport, Viewer, Eye, Rotation, 90.0f, bCompress);
    }
};

// A static mesh without geometry whose one material entry is a blended
// texture: its actors are drawn in the sorted pass.
inline UStaticMesh* TranslucentMesh(UObject* Outer)
{
    UTexture* Glass = ConstructObject<UTexture>(UTexture::StaticClass(), Outer);
    Glass->bBlendedAlpha = 1;
    UStaticMesh* Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), Outer);
    new (Mesh->Materials) FStaticMeshMaterial;
    Mesh->Materials(0).Material = Glass;
    return Mesh;
}

// A cube of half-side Half about its origin: faces +X, -X, +Y, -Y, +Z, -Z
// with their corners, and its twelve edges.
inline UConvexVolume* ConvexCube(FLOAT Half)
{
    UConvexVolume* Shape = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass());
    for (INT Face = 0; Face < 6; Face++)
    {
        FConvexVolumeFace& F = *new (Shape->Faces) FConvexVolumeFace();
        FVector N(0, 0, 0);
        N[Face / 2] = Face & 1 ? -1.0f : 1.0f;
        F.Plane = FPlane(N, Half);
        for (INT a = -1; a <= 1; a += 2)
            for (INT b = -1; b <= 1; b += 2)
            {
                FVector V = N * Half;
                V[(Face / 2 + 1) % 3] = a * Half;
                V[(Face / 2 + 2) % 3] = b * Half;
                F.Vertices.AddItem(V);
            }
    }
    // Each pair of adjacent faces and their shared corners, ordered so that
    // the plane through an eye in front of the second face and the corners
    // faces out of the first one.
    for (INT f0 = 0; f0 < 6; f0++)
        for (INT f1 = f0 + 1; f1 < 6; f1++)
        {
            if (f0 / 2 == f1 / 2)
                continue;
            const FConvexVolumeFace &A = Shape->Faces(f0), &B = Shape->Faces(f1);
            INT Shared[2][2], Count = 0;
            for (INT i = 0; i < A.Vertices.Num(); i++)
                for (INT j = 0; j < B.Vertices.Num(); j++)
                    if (A.Vertices(i) == B.Vertices(j) && Count < 2)
                        Shared[Count][0] = i, Shared[Count][1] = j, Count++;
            const FVector Eye = FVector(B.Plane) * (Half * 10.0f);
            const FVector P = A.Vertices(Shared[0][0]), Q = B.Vertices(Shared[1][1]);
            const INT k = (((P - Eye) ^ (Q - Eye)) | FVector(A.Plane)) > 0.0f ? 0 : 1;
            FConvexVolumeEdge& E = *new (Shape->Edges) FConvexVolumeEdge();
            E.Words[0] = (DWORD)f0;
            E.Words[1] = (DWORD)f1;
            E.Words[2] = (DWORD)Shared[k][0];
            E.Words[3] = (DWORD)Shared[1 - k][1];
        }
    Shape->LocalBox = FBox(FVector(-Half, -Half, -Half), FVector(Half, Half, Half));
    return Shape;
}

