// 3D line segments drawn in one call as a line list: the engine's debug and
// wireframe drawer. Shapes are broken into segments as they are added; the
// destructor draws what is pending. Callers set the local-to-world transform.
#pragma once

#include "core/XnArray.h"
#include "core/XnColor.h"
#include "core/XnGeometry.h"
#include "render/FRenderInterface.h"
#include "render/XnRenderInterface.h"

// One end of a segment: 32 bytes, the stream's stride.
struct FLineVertex
{
    FVector Position; // with its fourth word
    FColor Color;
    DWORD Unused[3] = {0, 0, 0};
};
static_assert(sizeof(FLineVertex) == 32);

class FLineBatcher : public FVertexStream
{
public:
    TArray<FLineVertex> Vertices; // two per segment, in the order added
    QWORD CacheId;
    INT ZTest; // bit 0: the segments are depth-tested
    INT ZBias; // non-zero: drawn with depth bias 1
    FRenderInterface* RenderInterface;

    FLineBatcher(FRenderInterface* RI, INT InZTest = 1, INT InZBias = 0);
    ~FLineBatcher() override;
    FLineBatcher(const FLineBatcher&) = delete;
    FLineBatcher& operator=(const FLineBatcher&) = delete;

    void DrawLine(FVector Start, FVector End, FColor Color);
    // The twelve edges.
    void DrawBox(FBox Box, FColor Color);
    // NumSides segments in the plane of X and Y; none for NumSides <= 0.
    void DrawCircle(FVector Base, FVector X, FVector Y, FColor Color, FLOAT Radius, INT NumSides);
    // Bottom rim, top rim and side edges: 3 x NumSides segments.
    void DrawCylinder(FRenderInterface* RI, FVector Base, FVector X, FVector Y, FVector Z, FColor Color, FLOAT Radius,
                      FLOAT HalfHeight, INT NumSides);
    // 2 x NumSides great circles of NumSides segments.
    void DrawSphere(FVector Base, FColor Color, FLOAT Radius, INT NumSides);
    // A shaft and a four-line head, 48 x Length long.
    void DrawDirectionalArrow(FVector Start, FRotator Rotation, FColor Color, FLOAT Length);
    // Draws and empties the batch; nothing when it is empty.
    void Flush(DWORD Unused = 0);

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetStride() override { return sizeof(FLineVertex); }
    INT GetSize() override { return Vertices.Num() * (INT)sizeof(FLineVertex); }
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    void GetRawStreamData(void** Dest, INT FirstVertex) override { *Dest = &Vertices(0) + FirstVertex; }
};

// The frame's lines and boxes from code without a render interface; the
// level scene node renders and empties it once a frame.
class FTempLineBatcher
{
public:
    TArray<FVector> StartPoints;
    TArray<FVector> EndPoints;
    TArray<FColor> LineColors;
    TArray<FBox> Boxes;
    TArray<FColor> BoxColors;

    void AddLine(FVector Start, FVector End, FColor Color)
    {
        StartPoints.AddItem(Start);
        EndPoints.AddItem(End);
        LineColors.AddItem(Color);
    }
    void AddBox(const FBox& Box, FColor Color)
    {
        Boxes.AddItem(Box);
        BoxColors.AddItem(Color);
    }
    // Draws every pending line and box in one batch and empties the arrays.
    void Render(FRenderInterface* RI, INT ZTest);
};

extern FTempLineBatcher* GTempLineBatcher;
