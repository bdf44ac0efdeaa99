// Reference walks of the projectors' records and the layouts of the vertex
// streams as the renderer reads them.
#include <gtest/gtest.h>

#include "materials/XnFont.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnTerrain.h"
#include "physics/XnModel.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/XnStoredVertices.h"
#include "softbody/XnSoftBody.h"
#include "tests/fixtures/RecordBytes.h"

TEST(RecordProjectors, ReferenceWalkSkipsExpiredProjections)
{
    FProjectorRenderInfo Live, Expired;
    Live.Material = (UMaterial*)Obj(0x10), Live.Projector = (AProjector*)Obj(0x20);
    Expired.Material = (UMaterial*)Obj(0x30), Expired.Projector = (AProjector*)Obj(0x40);
    // An expiry ten seconds in the past makes this projection stale at once. Live keeps the expiry
    // its constructor gave it, which the walks below must accept as current.
    Expired.Expires = (FLOAT)(appSeconds() - 10.0);

    FTerrainSectorProjectorInfo Infos[2];
    Infos[0].RenderInfo = &Live;
    Infos[1].RenderInfo = &Expired;
    FReferenceCollector Collector;
    for (FTerrainSectorProjectorInfo& Info : Infos)
        Collector << Info;
    // The vectors compare in order, so the walk has to visit the material before the projector,
    // and an expired record must add nothing, not even nulls.
    EXPECT_EQ(Collector.References, (std::vector<UObject*>{Obj(0x10), Obj(0x20)}));

    FBspNode Node;
    // Placement new on a TArray appends an element. This entry is filled before the next one is
    // appended, since growth may move the array's storage and leave the reference dangling.
    FBspNodeProjectorInfo& Entry = *new (Node.Projectors) FBspNodeProjectorInfo();
    Entry.RenderInfo = &Live;
    new (Entry.Vertices) FVector(1, 1, 1);
    FBspNodeProjectorInfo& Gone = *new (Node.Projectors) FBspNodeProjectorInfo();
    Gone.RenderInfo = &Expired;
    new (Gone.Vertices) FVector(2, 2, 2);
    new (Gone.Vertices) FVector(3, 3, 3);
    FReferenceCollector NodeCollector;
    NodeCollector << Node;
    EXPECT_EQ(NodeCollector.References, (std::vector<UObject*>{Obj(0x10), Obj(0x20)}));
    // The entry list and the live entry's one vertex; nothing of the expired
    // entry's polygon.
    EXPECT_EQ(NodeCollector.CountedNum, 2 * sizeof(FBspNodeProjectorInfo) + sizeof(FVector));

    TArray<FProjectorRelativeRenderInfo> Relative;
    new (Relative) FProjectorRelativeRenderInfo();
    Relative(0).RenderInfo = &Expired;
    FReferenceCollector RelativeCollector;
    RelativeCollector << Relative;
    EXPECT_TRUE(RelativeCollector.References.empty());
    EXPECT_EQ(Save(Relative), std::vector<BYTE>{1}) << "only the count reaches a file";

    FFontPage Page;
    Page.Material = (UFinalBlend*)Obj(0x50);
    FReferenceCollector PageCollector;
    PageCollector << Page;
    // A null reference is reported, unlike an expired projection: the page's first reference was
    // not set here, yet it takes its place ahead of the material.
    EXPECT_EQ(PageCollector.References, (std::vector<UObject*>{nullptr, Obj(0x50)}));
    EXPECT_EQ(Save(Page).size(), 5u);
}

TEST(RecordStreams, LayoutsAsTheRendererReadsThem)
{
    // (type, function) pairs of each stream, with its stride.
    struct FLayoutCase
    {
        const char* Name;
        FVertexStream* Stream;
        INT Stride;
        std::vector<std::pair<INT, INT>> Components;
    };
    FBspVertexStream Bsp;
    FAnimMeshVertexStream Anim;
    FSBRenderVertexBuffer SoftBody;
    FTerrainVertexStream Terrain;
    FStaticMeshUVStream UV;
    // Coordinate index 1 is expected to come out as function 5, the number that also ends the bsp
    // stream's list.
    UV.CoordinateIndex = 1;
    const FLayoutCase Cases[] = {
        {"bsp", &Bsp, 48, {{1, 0}, {1, 1}, {2, 4}, {2, 5}}},
        {"anim", &Anim, 48, {{1, 0}, {1, 1}, {2, 4}}},
        {"soft body", &SoftBody, 48, {{1, 0}, {1, 1}, {2, 4}}},
        {"terrain", &Terrain, 48, {{1, 0}, {1, 1}, {4, 2}, {2, 4}}},
        {"uv", &UV, 8, {{2, 5}}},
    };
    for (const FLayoutCase& C : Cases)
    {
        // GetComponents is not told how large the array is, so it must have room for the longest
        // layout; the longest expected here has four components. The loop reads no further than
        // the returned count.
        FVertexComponent Components[8];
        const INT Num = C.Stream->GetComponents(Components);
        std::vector<std::pair<INT, INT>> Got;
        for (INT i = 0; i < Num; i++)
            Got.emplace_back(Components[i].Type, Components[i].Function);
        EXPECT_EQ(Got, C.Components) << C.Name;
        EXPECT_EQ(C.Stream->GetStride(), C.Stride) << C.Name;
    }
}
