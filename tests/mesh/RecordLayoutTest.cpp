// Stored layouts of the engine's records: every record array is written,
// read back and written again (the bytes must match), with exact bytes or
// stored sizes where the layout fixes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "materials/XnFont.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnTerrain.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnFPoly.h"
#include "physics/XnKShapes.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "physics/XnStaticMeshCollision.h"
#include "render/XnStoredVertices.h"
#include "softbody/XnSoftBody.h"
#include "tests/fixtures/RecordBytes.h"

namespace
{
// Makes a name from a bare index, so no name text has to be registered. In the stored form it
// shows up as that index in four bytes: Name(12) gives 12, 0, 0, 0.
FName Name(INT Index)
{
    return FName((EName)Index);
}

// Hides the record type behind a closure, so cases for different types fit into one vector.
struct FRecordCase
{
    std::string Name;
    std::function<void()> Run;
};

// Writes the sample array, checks the bytes (when given) or the stored size
// (when not negative), reads it back into a fresh array and writes that
// again: a record that drops, reorders or misreads a field changes the bytes.
template <typename T>
FRecordCase Case(const char* Name, std::function<void(TArray<T>&)> Fill, std::vector<BYTE> Expected = {},
                 INT StoredSize = -1, FRecordVersions Versions = FRecordVersions())
{
    // Everything is captured by value, because the closure runs long after Case and its arguments
    // are gone.
    return {Name, [=]() {
                TArray<T> Sample;
                Fill(Sample);
                FRecordWriter Writer(Versions);
                Writer << Sample;
                // ASSERT returns from the closure only, so a record that fails here does not keep
                // the following ones from running.
                ASSERT_FALSE(Writer.ErrorFlag);
                if (!Expected.empty())
                {
                    EXPECT_EQ(BytesOf(Writer.Bytes), Expected);
                }
                // The size counts the whole array, including the count byte in front of its
                // elements. It catches what the round trip can't: a field that writing and reading
                // both leave out still gives equal bytes, but too few of them.
                if (StoredSize >= 0)
                {
                    EXPECT_EQ(Writer.Bytes.Count, StoredSize);
                }

                TArray<T> Loaded;
                FRecordReader Reader(Writer.Bytes, Versions);
                Reader << Loaded;
                ASSERT_FALSE(Reader.ErrorFlag);
                // The reader must stop exactly at the end; bytes left over mean that it read less
                // than was written.
                EXPECT_EQ(Reader.Offset, Writer.Bytes.Count);
                EXPECT_EQ(Loaded.Num(), Sample.Num());

                FRecordWriter Again(Versions);
                Again << Loaded;
                EXPECT_EQ(BytesOf(Again.Bytes), BytesOf(Writer.Bytes));
            }};
}

// Gives three different components that floats hold exactly, such as (1, 1.5, 1.25), so components
// mixed up on reading change the second write.
FVector V(FLOAT X)
{
    return FVector(X, X + 0.5f, X + 0.25f);
}

// The sizes are written as sums: the leading 1 is the array's own count, and the other terms
// follow the record's fields. To add a record, fill its fields with values that differ from the
// defaults, and give exact bytes where the record is small enough to spell out.
std::vector<FRecordCase> AllCases()
{
    std::vector<FRecordCase> Cases;
    // Model, BSP and collision.
    Cases.push_back(Case<FBspVertex>("FBspVertex", [](TArray<FBspVertex>& A) {
        // Placement new on a TArray appends an element and constructs it in place; the reference
        // then fills that element.
        FBspVertex& X = *new (A) FBspVertex();
        X.Position = V(1);
        X.Normal = V(2);
        X.U = 3, X.V = 4, X.U2 = 5, X.V2 = 6;
    }, {}, 1 + 40));
    Cases.push_back(Case<FBspSection>("FBspSection", [](TArray<FBspSection>& A) {
        FBspSection& S = *new (A) FBspSection();
        new (S.Vertices.Vertices) FBspVertex();
        S.Vertices.Revision = 7;
        // Obj makes an object reference out of a plain number. It is stored as four bytes and only
        // has to come back unchanged.
        S.Material = Obj(0x100);
        // After the section's count come the vertex count, one 40-byte vertex and the stream's
        // revision, then the material and three plain 32-bit values.
        S.NumNodes = 2, S.PolyFlags = 0x80000, S.iLightMapTexture = 3;
    }, {}, 1 + 1 + 40 + 4 + 4 + 12));
    // Both fields are compact indices: 5 fits into one byte, and -1 is the sign bit 0x80 with the
    // magnitude 1, giving 0x81.
    Cases.push_back(Case<FVert>("FVert", [](TArray<FVert>& A) {
        *new (A) FVert() = {5, -1};
    }, {1, 5, 0x81}));
    // 70 needs two compact bytes: the low six bits, 6, with the continuation bit 0x40 give 0x46,
    // and 70 >> 6 = 1 follows.
    Cases.push_back(Case<FLeaf>("FLeaf", [](TArray<FLeaf>& A) {
        *new (A) FLeaf() = {3, 70};
    }, {1, 3, 0x46, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Cases.push_back(Case<FBspSurf>("FBspSurf", [](TArray<FBspSurf>& A) {
        FBspSurf& S = *new (A) FBspSurf();
        // The five indices from pBase to iBrushPoly are below 64, so each takes one compact byte;
        // larger samples would change the expected size.
        S.Material = Obj(0x200), S.PolyFlags = 0x80, S.pBase = 1, S.vNormal = 2, S.vTextureU = 3, S.vTextureV = 4;
        S.iBrushPoly = 5, S.Actor = Obj(0x300), S.Plane = FPlane(0, 0, 1, 8), S.LightMapScale = 16;
        S.FloorIndexDown = 2, S.FloorIndexUp = -1, S.CircumstantialType = 9, S.bCircumstantial = 1;
    }, {}, 1 + 8 + 5 + 4 + 16 + 4 + 4));
    Cases.push_back(Case<FBspNode>("FBspNode", [](TArray<FBspNode>& A) {
        FBspNode& N = *new (A) FBspNode();
        N.Plane = FPlane(1, 0, 0, 4);
        // Bits 0 and 127 lie at the two ends of the mask, so losing its first or last word on
        // reading changes the second write.
        N.ZoneMask.Set(0), N.ZoneMask.Set(127);
        N.NodeFlags = 0x11, N.iVertPool = 4, N.iSurf = 1, N.iFront = 2;
        N.ExclusiveSphereBound = FSphere(V(1), 10);
        N.iZone[1] = 3, N.NumVertices = 4, N.iLeaf[0] = 6, N.iSection = 1, N.iFirstVertex = 12, N.iLightMap = 2;
    }, {}, 1 + 16 + 20 + 1 + 7 + 16 + 16 + 3 + 8 + 12));
    Cases.push_back(Case<FPoly>("FPoly", [](TArray<FPoly>& A) {
        FPoly& P = *new (A) FPoly();
        // Only the corners in use are stored: 3 * 12 = 36 bytes, whatever room the Vertex array
        // has. The 48 are four further vectors, Base and Normal among them.
        P.NumVertices = 3;
        P.Vertex[0] = V(1), P.Vertex[1] = V(2), P.Vertex[2] = V(3);
        P.Base = V(4), P.Normal = V(5), P.PolyFlags = 1, P.Actor = Obj(0x10), P.Material = Obj(0x20);
        P.ItemName = Name(7), P.iLink = 2, P.FloorIndexDown = 1, P.FloorIndexUp = 2, P.bCircumstantial = 1;
    }, {}, 1 + 1 + 48 + 36 + 4 + 12 + 2 + 4 + 4));
    Cases.push_back(Case<FTags>("FTags", [](TArray<FTags>& A) {
        FTags& T = *new (A) FTags();
        T.Coords = FCoords(V(1), V(2), V(3), V(4));
        // A string is stored as its length, then its characters with the terminator: 1 + 7 for
        // "Muzzle".
        T.Name = FString("Muzzle");
    }, {}, 1 + 48 + 1 + 7));
    // Two corners of 12 bytes and a single byte for the valid flag, with no padding behind it.
    Cases.push_back(Case<FBox>("FBox", [](TArray<FBox>& A) { *new (A) FBox() = FBox(V(1), V(2)); }, {}, 1 + 25));
    Cases.push_back(Case<FStaticMeshCollisionTriangle>("FStaticMeshCollisionTriangle",
        [](TArray<FStaticMeshCollisionTriangle>& A) {
            FStaticMeshCollisionTriangle& T = *new (A) FStaticMeshCollisionTriangle();
            T.EdgePlanes[2] = FPlane(1, 2, 3, 4);
            // The indices are chosen for their compact lengths. 1 and 7 take one byte, 300 takes
            // two, and 65535 takes three because two bytes hold no more than 13 bits, up to 8191.
            T.VertexIndices[0] = 1, T.VertexIndices[1] = 300, T.VertexIndices[2] = 65535, T.MaterialIndex = 7;
        }, {}, 1 + 64 + 1 + 2 + 3 + 1));
    Cases.push_back(Case<FStaticMeshCollisionNode>("FStaticMeshCollisionNode",
        [](TArray<FStaticMeshCollisionNode>& A) {
            FStaticMeshCollisionNode& N = *new (A) FStaticMeshCollisionNode();
            // Four compact indices of one byte each, then the box in 25.
            N.TriangleIndex = 1, N.CoplanarIndex = 2, N.ChildIndices[0] = 3, N.ChildIndices[1] = 4;
            N.BoundingBox = FBox(V(1), V(2));
        }, {}, 1 + 4 + 25));
    Cases.push_back(Case<FConvexVolumeFace>("FConvexVolumeFace", [](TArray<FConvexVolumeFace>& A) {
        FConvexVolumeFace& F = *new (A) FConvexVolumeFace();
        F.Plane = FPlane(0, 1, 0, 2);
        F.Vertices.AddItem(V(1));
        F.Vertices.AddItem(V(2));
    }, {}, 1 + 16 + 1 + 24));
    // These are plain 32-bit values and not compact ones, so 0xFFFFFFFF takes four bytes like the
    // rest.
    Cases.push_back(Case<FConvexVolumeEdge>("FConvexVolumeEdge", [](TArray<FConvexVolumeEdge>& A) {
        *new (A) FConvexVolumeEdge() = {{1, 2, 3, 0xFFFFFFFFu}};
    }, {}, 1 + 16));
    Cases.push_back(Case<FKSphereElem>("FKSphereElem", [](TArray<FKSphereElem>& A) {
        new (A) FKSphereElem();
        // The 64 bytes in front of the radius are the element's 4x4 matrix, which the other shape
        // elements store first as well.
        A(0).Radius = 5;
    }, {}, 1 + 64 + 4));
    Cases.push_back(Case<FKCylinderElem>("FKCylinderElem", [](TArray<FKCylinderElem>& A) {
        new (A) FKCylinderElem();
        A(0).Height = 5;
    }, {}, 1 + 64 + 8));
    Cases.push_back(Case<FKBoxElem>("FKBoxElem", [](TArray<FKBoxElem>& A) {
        new (A) FKBoxElem();
        A(0).TM.M[3][2] = 9, A(0).Z = 2;
    }, {}, 1 + 64 + 12));
    Cases.push_back(Case<FKConvexElem>("FKConvexElem", [](TArray<FKConvexElem>& A) {
        FKConvexElem& E = *new (A) FKConvexElem();
        E.VertexData.AddItem(V(1));
        // Planes are not part of the stored form: the size covers the matrix, the vertex count and
        // one vertex, and has no room for this plane.
        E.PlaneData.AddItem(FPlane(1, 0, 0, 0));
    }, {}, 1 + 64 + 1 + 12));

    // Fonts, light maps and vertex data.
    Cases.push_back(Case<FFontCharacter>("FFontCharacter", [](TArray<FFontCharacter>& A) {
        *new (A) FFontCharacter() = {1, 2, 3, 4};
    }, {1, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    Cases.push_back(Case<FFontPage>("FFontPage", [](TArray<FFontPage>& A) {
        FFontPage& P = *new (A) FFontPage();
        // The texture reference comes first, then the characters as a counted list of 16-byte
        // entries.
        P.Texture = (UTexture*)Obj(0x44);
        *new (P.Characters) FFontCharacter() = {0, 0, 8, 8};
    }, {}, 1 + 4 + 1 + 16));
    Cases.push_back(Case<FLightBitmap>("FLightBitmap", [](TArray<FLightBitmap>& A) {
        FLightBitmap& B = *new (A) FLightBitmap();
        B.LightActor = (AActor*)Obj(0x50);
        B.Bits.AddItem(0xAA);
        // Stride is stored between the minimum and the maximum, not at the end: the expected bytes
        // run 1, 2, 7, 3, 4, 5, 6. The distinct values make this order visible.
        B.MinX = 1, B.MinY = 2, B.MaxX = 3, B.MaxY = 4, B.SizeX = 5, B.SizeY = 6, B.Stride = 7;
    }, {1, 0x50, 0, 0, 0, 1, 0xAA, 1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}));
    Cases.push_back(Case<FLightMap>("FLightMap", [](TArray<FLightMap>& A) {
        FLightMap& L = *new (A) FLightMap();
        // Seven compact indices that all stay below 64 and so take one byte each, which is the 7
        // in the size.
        L.SurfIndex = 0, L.ZoneIndex = 5, L.TextureIndex = 10, L.OffsetX = 15, L.OffsetY = 20, L.SizeX = 25;
        L.SizeY = 30, L.UAxis = V(3), L.VAxis = FVector(2, 0, 0), L.Level = (ULevel*)Obj(0x60), L.LastValue = -1;
        // An untouched bitmap adds 34 bytes to the list: the actor, an empty bit list's count and
        // seven 32-bit values.
        new (L.Bitmaps) FLightBitmap();
    }, {}, 1 + 7 + 64 + 24 + 8 + 4 + (1 + 4 + 1 + 28) + 4 + 4));
    Cases.push_back(Case<FLightMapTexture>("FLightMapTexture", [](TArray<FLightMapTexture>& A) {
        FLightMapTexture& T = *new (A) FLightMapTexture();
        T.Level = (ULevel*)Obj(0x70);
        T.LightMaps.AddItem(4);
        // CacheId needs more than 32 bits, so a reader that dropped its upper half would be caught
        // by the second write.
        T.CacheId = 0x1234567890ull, T.Revision = 2, T.SizeX = 256, T.SizeY = 128;
        // Each data array has four bytes ahead of its count, so this one takes 4 + 1 + 1 and the
        // empty one behind it 4 + 1. The 1024 in the size is the palette of 256 colours.
        T.StaticTexture.Data[0].AddItem(5);
        T.StaticTexture.Palette[1] = FColor(1, 2, 3, 4);
        T.StaticTexture.Format = 3, T.StaticTexture.Width = 16, T.StaticTexture.Height = 8;
    }, {}, 1 + 4 + 1 + 4 + 8 + 4 + (1024 + (4 + 1 + 1) + (4 + 1) + 1 + 12) + 8));
    Cases.push_back(Case<FPosNormTexData>("FPosNormTexData", [](TArray<FPosNormTexData>& A) {
        FPosNormTexData& D = *new (A) FPosNormTexData();
        D.Position = V(1), D.Normal = V(2), D.TexData[3] = 7;
    }, {}, 1 + 40));
    Cases.push_back(Case<FUV2Data>("FUV2Data", [](TArray<FUV2Data>& A) { *new (A) FUV2Data() = {1, 2}; }, {}, 1 + 8));
    // Two elements show that the array writes its count once and then packs the elements without
    // gaps.
    Cases.push_back(Case<FColorHack>("FColorHack", [](TArray<FColorHack>& A) {
        *new (A) FColorHack() = {{1, 2, 3, 4}};
        *new (A) FColorHack() = {{5, 6, 7, 8}};
    }, {2, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The four bytes are stored in the order of the constructor's arguments.
    Cases.push_back(Case<FColor>("FColor", [](TArray<FColor>& A) { *new (A) FColor() = FColor(10, 20, 30, 40); },
                                 {1, 10, 20, 30, 40}));
    Cases.push_back(Case<FUntransformedVertex>("FUntransformedVertex", [](TArray<FUntransformedVertex>& A) {
        new (A) FUntransformedVertex();
        // One value inside the record is enough to catch a shift, since the 44 bytes are eleven
        // equal words.
        A(0).Values[4] = 3;
    }, {}, 1 + 44));
    Cases.push_back(Case<FSkinVertex>("FSkinVertex", [](TArray<FSkinVertex>& A) {
        new (A) FSkinVertex();
        A(0).Values[9] = 3;
    }, {}, 1 + 64));

    // Skeletal meshes and animation.
    Cases.push_back(Case<FMeshVert>("FMeshVert", [](TArray<FMeshVert>& A) { new (A) FMeshVert{0xDEADBEEF}; },
                                    {1, 0xEF, 0xBE, 0xAD, 0xDE}));
    Cases.push_back(Case<FMeshNorm>("FMeshNorm", [](TArray<FMeshNorm>& A) {
        new (A) FMeshNorm();
        // The normal is packed into one 32-bit word instead of three floats. The reader must keep
        // the packed word as it is, or the second write would differ.
        A(0).Set(FVector(1, 0, -1));
    }, {}, 1 + 4));
    Cases.push_back(Case<FMeshFace>("FMeshFace", [](TArray<FMeshFace>& A) {
        *new (A) FMeshFace() = {{1, 2, 3}, 4};
    }, {1, 1, 0, 2, 0, 3, 0, 4, 0}));
    // A 16-bit index and two floats, stored field by field. The usual alignment would pad the
    // struct to 12 bytes in memory, so copying it whole would not give 10.
    Cases.push_back(Case<FMeshWedge>("FMeshWedge", [](TArray<FMeshWedge>& A) {
        *new (A) FMeshWedge() = {7, 0.5f, 0.25f};
    }, {}, 1 + 10));
    Cases.push_back(Case<FMeshTri>("FMeshTri", [](TArray<FMeshTri>& A) {
        new (A) FMeshTri();
        A(0).Values[7] = 1;
    }, {}, 1 + 38));
    Cases.push_back(Case<FMeshMaterial>("FMeshMaterial", [](TArray<FMeshMaterial>& A) {
        *new (A) FMeshMaterial() = {1, 2};
    }, {}, 1 + 8));
    Cases.push_back(Case<FVertInfluence>("FVertInfluence", [](TArray<FVertInfluence>& A) {
        *new (A) FVertInfluence() = {0.5f, 3, 4};
    }, {}, 1 + 8));
    // Three 16-bit indices, two single bytes and a 32-bit mask. The mask has its highest and
    // lowest bits set, which shows its byte order and that it is kept at full width.
    Cases.push_back(Case<VTriangle>("VTriangle", [](TArray<VTriangle>& A) {
        *new (A) VTriangle() = {{1, 2, 3}, 4, 5, 0x80000001u};
    }, {1, 1, 0, 2, 0, 3, 0, 4, 5, 1, 0, 0, 0x80}));
    // The weight uses all 16 bits. It is stored at a fixed two bytes, where a compact index would
    // need three for 65535.
    Cases.push_back(Case<VBoneInfluence>("VBoneInfluence", [](TArray<VBoneInfluence>& A) {
        *new (A) VBoneInfluence() = {65535, 2};
    }, {1, 0xFF, 0xFF, 2, 0}));
    Cases.push_back(Case<VertInfIndex>("VertInfIndex", [](TArray<VertInfIndex>& A) {
        new (A) VertInfIndex();
        A(0).Words[7] = 9;
    }, {}, 1 + 16));
    // The point indices are 16-bit values behind their count, while WeightBase behind them takes
    // 32 bits.
    Cases.push_back(Case<VWeightIndex>("VWeightIndex", [](TArray<VWeightIndex>& A) {
        VWeightIndex& W = *new (A) VWeightIndex();
        W.PointIndices.AddItem(3);
        W.PointIndices.AddItem(4);
        W.WeightBase = 6;
    }, {1, 2, 3, 0, 4, 0, 6, 0, 0, 0}));
    Cases.push_back(Case<FSkinPoint>("FSkinPoint", [](TArray<FSkinPoint>& A) {
        FSkinPoint& P = *new (A) FSkinPoint();
        P.Point = V(1);
        // The packed normal takes four bytes, so a point needs 12 + 4 and not 24.
        P.Normal.Set(FVector(0, 0, 1));
    }, {}, 1 + 16));
    Cases.push_back(Case<FAnimMeshVertex>("FAnimMeshVertex", [](TArray<FAnimMeshVertex>& A) {
        FAnimMeshVertex& X = *new (A) FAnimMeshVertex();
        X.Position = V(1), X.Normal = V(2), X.U = 1, X.V = 2;
    }, {}, 1 + 32));
    // Four zero bytes are stored between the name's index and the 200, although the sample gives
    // only these two values.
    Cases.push_back(Case<FNamedBone>("FNamedBone", [](TArray<FNamedBone>& A) {
        *new (A) FNamedBone() = {Name(12), 200};
    }, {1, 12, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0}));
    // Name and flags take four bytes each, the rotation 16 and the position 12. The 16 behind them
    // begin a group of floats that Length belongs to, and Parent and ChildCount fill the last 8.
    Cases.push_back(Case<FMeshBone>("FMeshBone", [](TArray<FMeshBone>& A) {
        FMeshBone& B = *new (A) FMeshBone();
        B.Name = Name(3), B.Flags = 1, B.Rotation = FQuat(0, 0, 0.5f, 0.5f), B.Position = V(1), B.Length = 2;
        B.Parent = 0x11, B.ChildCount = 0x22;
    }, {}, 1 + 4 + 4 + 16 + 12 + 16 + 8));
    Cases.push_back(Case<MeshBoneDirector>("MeshBoneDirector", [](TArray<MeshBoneDirector>& A) {
        MeshBoneDirector& D = *new (A) MeshBoneDirector();
        D.BoneIndex = 2, D.BoneName = Name(5), D.TargetRotation = FRotator(1, 2, 3), D.LocationOffset = V(1);
        D.RotationSpace = 1, D.LocationAlpha = 0.5f;
    }, {}, 1 + 4 + 4 + 36 + 20));
    Cases.push_back(Case<MeshBoneScaler>("MeshBoneScaler", [](TArray<MeshBoneScaler>& A) {
        MeshBoneScaler& S = *new (A) MeshBoneScaler();
        S.BoneIndex = -1, S.Scale = 2, S.Extra[10] = 3, S.ExtraWord = 4;
    }, {}, 1 + 4 + 4 + 4 + 48));
    Cases.push_back(Case<FSkelMeshSection>("FSkelMeshSection", [](TArray<FSkelMeshSection>& A) {
        FSkelMeshSection& S = *new (A) FSkelMeshSection();
        // The sample skips the value 6 on purpose: the stored words go straight from 5 to 7, as
        // nothing is stored between Word4 and Word6.
        S.MaterialIndex = 1, S.Word1 = 2, S.MinWedgeIndex = 3, S.MaxWedgeIndex = 4, S.Word4 = 5;
        S.Word6 = 7, S.Word7 = 8, S.FirstFace = 9, S.TotalFaces = 10;
    }, {1, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 7, 0, 8, 0, 9, 0, 10, 0}));
    Cases.push_back(Case<FLODMeshSection>("FLODMeshSection", [](TArray<FLODMeshSection>& A) {
        FLODMeshSection& S = *new (A) FLODMeshSection();
        // The last of the nine leading words, so a loop that stopped one short would lose it.
        S.Words[8] = 9;
        new (S.Stream.Vertices) FAnimMeshVertex();
        S.IndexBuffer.Indices.AddItem(4);
    }, {}, 1 + 18 + (1 + 32) + 4 + (1 + 2) + 4));
    // The one case with neither bytes nor a size, so only the round trip guards it. That makes the
    // filling matter: a list left empty would be stored as a bare count and its element layout
    // would go untested. Whoever adds a list to the model should put an element into it here too.
    Cases.push_back(Case<FStaticLODModel>("FStaticLODModel", [](TArray<FStaticLODModel>& A) {
        FStaticLODModel& M = *new (A) FStaticLODModel();
        M.SkinCommands.AddItem(0xC0DE);
        new (M.SkinPoints) FSkinPoint();
        M.StreamVertexCount = 3;
        new (M.SmoothSections) FSkelMeshSection();
        M.SmoothIndexBuffer.Indices.AddItem(2);
        M.SkinStream.Revision = 1;
        new (M.SkinStream.Vertices) FAnimMeshVertex();
        *new (M.Influences) FVertInfluence() = {1.0f, 0, 0};
        *new (M.Wedges) FMeshWedge() = {0, 0, 0};
        *new (M.Faces) FMeshFace() = {{0, 0, 0}, 0};
        M.Points.AddItem(V(1));
        M.DisplayFactor = 1, M.MaxInfluences = 4, M.LodAux[1] = 5;
        M.ExtraIndices.AddItem(1);
    }));
    Cases.push_back(Case<MotionChunk>("MotionChunk", [](TArray<MotionChunk>& A) {
        MotionChunk& C = *new (A) MotionChunk();
        // ChunkByte is a byte in memory but takes four when stored. 200 is above 127, so a reader
        // or writer that treated it as signed would show.
        C.TrackTime = 30, C.ChunkByte = 200, C.ChunkWord = 6;
        // One full track gives 4 bytes of flags, then counted lists of one 8-byte quaternion, one
        // 6-byte position and two key times. The final 4 + 3 is a second, empty track that the
        // chunk stores behind the list.
        AnalogTrack& T = *new (C.Tracks) AnalogTrack();
        T.Flags = 1;
        *new (T.KeyQuats) FQuatComp() = {1, 2, 3, 4};
        *new (T.KeyPositions) FVectorComp() = {5, 6, 7};
        *new (T.KeyTimes) BYTE = 0;
        *new (T.KeyTimes) BYTE = 9;
    }, {}, 1 + 12 + 4 + 4 + 4 + 1 + (1 + 4 + 1 + 8 + 1 + 6 + 1 + 2) + (4 + 3)));
    Cases.push_back(Case<FMeshAnimNotify>("FMeshAnimNotify", [](TArray<FMeshAnimNotify>& A) {
        *new (A) FMeshAnimNotify() = {0.5f, Name(4), Obj(0x80)};
    }, {}, 1 + 12));
    Cases.push_back(Case<FMeshAnimSeq>("FMeshAnimSeq", [](TArray<FMeshAnimSeq>& A) {
        FMeshAnimSeq& S = *new (A) FMeshAnimSeq();
        // 65535 is the largest frame number the 16-bit field holds. It is stored in 32 bits and
        // has to come back as 65535 and not as -1.
        S.Name = Name(9), S.FirstFrame = 65535, S.FrameCount = 10, S.FrameRate = 30;
        S.GroupNames.AddItem(Name(2));
        *new (S.Notifies) FMeshAnimNotify() = {0.25f, Name(0), Obj(0x90)};
    }, {}, 1 + 4 + 4 + 1 + 4 + 4 + 4 + 1 + 12 + 4));
    // All 29 fields are stored as four bytes each, flags and names included, so a field added or
    // lost moves the size by 4.
    Cases.push_back(Case<MeshAnimChannel>("MeshAnimChannel", [](TArray<MeshAnimChannel>& A) {
        MeshAnimChannel& C = *new (A) MeshAnimChannel();
        C.Sequence = Name(11), C.Rate = 0.5f, C.bLooping = 1, C.BlendToAlphaTime = 2, C.BlendToAlphaTarget = 0.25f;
        C.StartBone = 3, C.TweenSequence = Name(12);
    }, {}, 1 + 4 * 29));
    Cases.push_back(Case<MeshAnimLinkup>("MeshAnimLinkup", [](TArray<MeshAnimLinkup>& A) {
        MeshAnimLinkup& L = *new (A) MeshAnimLinkup();
        L.Anim = Obj(0xA0), L.LinkedMesh = Obj(0xB0);
        // The bone map is stored ahead of both references, and its -1 takes four 0xFF bytes
        // because the entries are plain 32-bit values. Four zero bytes follow the references.
        L.BoneMap.AddItem(-1);
        L.BoneMap.AddItem(2);
    }, {1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0xA0, 0, 0, 0, 0xB0, 0, 0, 0, 0, 0, 0, 0}));

    // Terrain and static meshes.
    Cases.push_back(Case<FTerrainVertex>("FTerrainVertex", [](TArray<FTerrainVertex>& A) {
        FTerrainVertex& X = *new (A) FTerrainVertex();
        // Two vectors, a four-byte colour and two floats make 36.
        X.Position = V(1), X.Normal = V(2), X.Color = FColor(10, 20, 30, 40), X.U = 1, X.V = 2;
    }, {}, 1 + 36));
    Cases.push_back(Case<FTerrainVertexStream>("FTerrainVertexStream", [](TArray<FTerrainVertexStream>& A) {
        FTerrainVertexStream& S = *new (A) FTerrainVertexStream();
        new (S.Vertices) FTerrainVertex();
        S.Revision = 3;
    }, {}, 1 + 1 + 36 + 4));
    Cases.push_back(Case<FTerrainNormalPair>("FTerrainNormalPair", [](TArray<FTerrainNormalPair>& A) {
        *new (A) FTerrainNormalPair() = {V(1), V(2)};
    }, {}, 1 + 24));
    // The third and fourth values trade places in the stored form: 1, 2, 3, 4, 5 is written as 1,
    // 2, 4, 3, 5. Reading must swap them back, or the second write would undo the exchange.
    Cases.push_back(Case<FSelectedTerrainVertex>("FSelectedTerrainVertex", [](TArray<FSelectedTerrainVertex>& A) {
        *new (A) FSelectedTerrainVertex() = {{1, 2, 3, 4, 5}};
    }, {1, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0}));
    Cases.push_back(Case<FTerrainSectorLightInfo>("FTerrainSectorLightInfo", [](TArray<FTerrainSectorLightInfo>& A) {
        FTerrainSectorLightInfo& L = *new (A) FTerrainSectorLightInfo();
        L.LightActor = Obj(0xC0);
        L.VisibilityBits.AddItem(0x0F);
    }, {1, 0xC0, 0, 0, 0, 1, 0x0F}));
    Cases.push_back(Case<FTerrainRenderCombination>("FTerrainRenderCombination",
        [](TArray<FTerrainRenderCombination>& A) {
            FTerrainRenderCombination& C = *new (A) FTerrainRenderCombination();
            C.Layers.AddItem(2);
            // RenderMethod takes a single byte between the 32-bit layer numbers and the shader
            // reference.
            C.RenderMethod = 1, C.Shader = Obj(0xD0);
        }, {1, 1, 2, 0, 0, 0, 1, 0xD0, 0, 0, 0}));
    Cases.push_back(Case<FTerrainSectorRenderPass>("FTerrainSectorRenderPass",
        [](TArray<FTerrainSectorRenderPass>& A) {
            FTerrainSectorRenderPass& P = *new (A) FTerrainSectorRenderPass();
            P.Indices.AddItem(7);
            // The four 0xFF bytes at the front are a field that the sample leaves alone and that
            // starts as -1; the indices and Values follow it.
            P.Values[3] = 1;
        }, {1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    Cases.push_back(Case<FTerrainSectorProjectorInfo>("FTerrainSectorProjectorInfo",
        [](TArray<FTerrainSectorProjectorInfo>& A) {
            FTerrainSectorProjectorInfo& P = *new (A) FTerrainSectorProjectorInfo();
            P.ProjectorIndices.Indices.AddItem(1);
            // The nested index buffer is written whole, as count, 16-bit index and revision,
            // before Values begins.
            P.ProjectorIndices.Revision = 2;
            P.Values[2] = 3;
        }, {1, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    Cases.push_back(Case<FDecorationLayerData>("FDecorationLayerData", [](TArray<FDecorationLayerData>& A) {
        FDecorationLayerData& D = *new (A) FDecorationLayerData();
        // Three levels deep: a layer owns counted sectors and a sector owns counted decorations.
        // Each level adds its own count byte, and the innermost record takes 56 bytes. The
        // references stay valid because no list grows again after one is taken.
        FDecoSectorInfo& S = *new (D.Sectors) FDecoSectorInfo();
        FDecoInfo& I = *new (S.DecoInfo) FDecoInfo();
        I.Location = V(1), I.Rotation = FRotator(1, 2, 3), I.Color = FColor(1, 2, 3, 4), I.Distance = 5;
        S.Radius = 9;
    }, {}, 1 + 1 + (1 + 56) + 12 + 4));
    Cases.push_back(Case<FStaticMeshVertex>("FStaticMeshVertex", [](TArray<FStaticMeshVertex>& A) {
        *new (A) FStaticMeshVertex() = {V(1), V(2)};
    }, {}, 1 + 24));
    Cases.push_back(Case<FStaticMeshUVStream>("FStaticMeshUVStream", [](TArray<FStaticMeshUVStream>& A) {
        FStaticMeshUVStream& S = *new (A) FStaticMeshUVStream();
        *new (S.Vertices) FStaticMeshUV() = {1, 2};
        // Both fields follow the UV list as 32-bit values.
        S.CoordinateIndex = 1, S.Revision = 4;
    }, {}, 1 + 1 + 8 + 8));
    Cases.push_back(Case<FStaticMeshSection>("FStaticMeshSection", [](TArray<FStaticMeshSection>& A) {
        FStaticMeshSection& S = *new (A) FStaticMeshSection();
        // IsStrip takes four bytes and each of the other fields two. With every sample value
        // small, the zeros in the expected bytes are what tell the widths apart.
        S.IsStrip = 1, S.FirstIndex = 2, S.MinVertexIndex = 3, S.MaxVertexIndex = 4, S.NumTriangles = 5;
        S.NumPrimitives = 6;
    }, {1, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}));
    Cases.push_back(Case<FStaticMeshLightInfo>("FStaticMeshLightInfo", [](TArray<FStaticMeshLightInfo>& A) {
        FStaticMeshLightInfo& L = *new (A) FStaticMeshLightInfo();
        // The zero byte between the reference and Applied is the count of a list left empty here.
        L.LightActor = reinterpret_cast<AActor*>(Obj(0xE0)), L.Applied = 1;
    }, {1, 0xE0, 0, 0, 0, 0, 1, 0, 0, 0}));
    Cases.push_back(Case<FStaticMeshTriangle>("FStaticMeshTriangle", [](TArray<FStaticMeshTriangle>& A) {
        FStaticMeshTriangle& T = *new (A) FStaticMeshTriangle();
        T.Vertices[0] = V(1), T.Vertices[1] = V(2), T.Vertices[2] = V(3);
        // Only as many channels as NumUVs says are stored, each with 3 * 8 = 24 bytes. Two
        // channels give 36 + 4 + 48 + 12 + 8 = 108, and a third would add 24.
        T.NumUVs = 2;
        T.UVs[2][1] = {0.5f, 0.75f};
        T.Colors[1] = FColor(10, 20, 30, 40);
        T.MaterialIndex = 1, T.SmoothingMask = 3;
    }, {}, 1 + 108));

    // Soft bodies.
    Cases.push_back(Case<FSBVertex>("FSBVertex", [](TArray<FSBVertex>& A) {
        FSBVertex& X = *new (A) FSBVertex();
        X.Flags = 1, X.Position = V(1), X.Impulse = V(3), X.V = 2;
    }, {}, 1 + 72));
    Cases.push_back(Case<FSBLengthConstraint>("FSBLengthConstraint", [](TArray<FSBLengthConstraint>& A) {
        *new (A) FSBLengthConstraint() = {0, 1, 2.5f};
    }, {}, 1 + 12));
    Cases.push_back(Case<FSBCollSphere>("FSBCollSphere", [](TArray<FSBCollSphere>& A) {
        *new (A) FSBCollSphere() = {1, 2, 3, 4};
    }, {}, 1 + 16));
    Cases.push_back(Case<FSBCollPlane>("FSBCollPlane", [](TArray<FSBCollPlane>& A) {
        *new (A) FSBCollPlane() = {0, 0, 1, 4};
    }, {}, 1 + 16));
    Cases.push_back(Case<FSBCollBox>("FSBCollBox", [](TArray<FSBCollBox>& A) {
        FSBCollBox& B = *new (A) FSBCollBox();
        // The corners are assigned directly and not through the constructor that takes both, so
        // the flag has to be set by hand; it is the last of the 25 bytes.
        B.Box.Min = V(1), B.Box.Max = V(2), B.Box.IsValid = 1;
    }, {}, 1 + 25));
    // Indices are plain 32-bit values, so the -1 takes four 0xFF bytes.
    Cases.push_back(Case<FSBAttachment>("FSBAttachment", [](TArray<FSBAttachment>& A) {
        *new (A) FSBAttachment() = {(AActor*)Obj(0xF0), 1, -1, 2};
    }, {1, 0xF0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}));
    Cases.push_back(Case<FSBRenderVertex>("FSBRenderVertex", [](TArray<FSBRenderVertex>& A) {
        FSBRenderVertex& X = *new (A) FSBRenderVertex();
        X.Position = V(1), X.U = 1, X.V = 2;
    }, {}, 1 + 32));
    return Cases;
}
} // namespace

TEST(RecordLayout, EveryRecordRoundTrips)
{
    for (const FRecordCase& C : AllCases())
    {
        // The checks are shared by all records, so without this trace a failure would not say
        // which one it belongs to.
        SCOPED_TRACE(C.Name);
        C.Run();
    }
}

TEST(RecordLayout, EmptyArrayIsOneZeroByte)
{
    TArray<FBspNode> Nodes;
    // Reading has to replace what the array holds, so it starts with one node; an untouched array
    // would pass even if the reader did nothing.
    new (Nodes) FBspNode();
    FRecordWriter Writer;
    TArray<FBspNode> Empty;
    Writer << Empty;
    EXPECT_EQ(BytesOf(Writer.Bytes), std::vector<BYTE>{0});
    FRecordReader Reader(Writer.Bytes);
    Reader << Nodes;
    EXPECT_EQ(Nodes.Num(), 0);
    // The old memory must be released as well, not just counted as empty.
    EXPECT_EQ(Nodes.GetData(), nullptr);
}
