// Records of soft bodies: particles, rods, collision shapes, attachments and
// render vertices with the stream that hands them to the renderer.
#pragma once

#include "core/XnMathArchive.h"
#include "render/XnRenderInterface.h"

class UObject;

// A particle; flags bit 0 set means it is fixed.
struct FSBVertex
{
    DWORD Flags = 0;
    FVector Position{0, 0, 0};
    FVector OldPosition{0, 0, 0};
    FVector Vectors[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    FLOAT Values[2] = {0.0f, 0.0f};
};

struct FSBLengthConstraint
{
    INT Particle1 = 0;
    INT Particle2 = 0;
    FLOAT RestLength = 0.0f;
};

struct FSBCollSphere
{
    FLOAT Values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct FSBCollPlane
{
    FLOAT Values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct FSBCollBox
{
    FVector Vectors[2] = {{0, 0, 0}, {0, 0, 0}};
    BYTE Flag = 0;
};

struct FSBAttachment
{
    UObject* Actor = nullptr;
    INT Values[3] = {0, 0, 0};
};

// 48 bytes in memory, 32 stored.
struct FSBRenderVertex
{
    FVector Position{0, 0, 0};
    FVector Normal{0, 0, 0};
    FLOAT U = 0.0f, V = 0.0f;
};
static_assert(sizeof(FSBRenderVertex) == 48);

class FSBRenderVertexBuffer : public TArrayVertexStream<FSBRenderVertex>
{
public:
    // Position, normal, one texture-coordinate pair.
    INT GetComponents(FVertexComponent* Components) override;
};

FArchive& operator<<(FArchive& Ar, FSBVertex& V);
FArchive& operator<<(FArchive& Ar, FSBLengthConstraint& C);
FArchive& operator<<(FArchive& Ar, FSBCollSphere& S);
FArchive& operator<<(FArchive& Ar, FSBCollPlane& P);
FArchive& operator<<(FArchive& Ar, FSBCollBox& B);
FArchive& operator<<(FArchive& Ar, FSBAttachment& A);
FArchive& operator<<(FArchive& Ar, FSBRenderVertex& V);

template <> constexpr INT ArchiveStoredSize<FSBVertex>() { return 72; }
template <> constexpr INT ArchiveStoredSize<FSBRenderVertex>() { return 32; }
template <> struct TArchiveTag<FSBVertex> { static constexpr const char* Name = "FSBVertex"; };
template <> struct TArchiveTag<FSBLengthConstraint> { static constexpr const char* Name = "FSBLengthConstraint"; };
template <> struct TArchiveTag<FSBCollSphere> { static constexpr const char* Name = "FSBCollSphere"; };
template <> struct TArchiveTag<FSBCollPlane> { static constexpr const char* Name = "FSBCollPlane"; };
template <> struct TArchiveTag<FSBCollBox> { static constexpr const char* Name = "FSBCollBox"; };
template <> struct TArchiveTag<FSBAttachment> { static constexpr const char* Name = "FSBAttachment"; };
template <> struct TArchiveTag<FSBRenderVertex> { static constexpr const char* Name = "FSBRenderVertex"; };
