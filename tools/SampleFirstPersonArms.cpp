// "FirstPersonRifle": the sample rifle as its owner sees it, held in his two
// hands, the forearms reaching in from below the view.
#include <cmath>
#include <utility>

#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"

namespace
{
// A box from its bottom face's middle at From to its top's at To, Half
// across along Side (a unit vector square to To - From) and Thick across
// the other way, in one colour: four vertices a side, each side's normal
// its own (flat sides), two triangles a side.
struct FArmsBox
{
    FVector From, To, Side;
    FLOAT Half, Thick;
    INT Colour; // the skin's column
};

void AddArmsBox(UStaticMesh* Mesh, const FArmsBox& Box)
{
    const FVector Along = (Box.To - Box.From).SafeNormal();
    const FVector Side = Box.Side * Box.Half;
    const FVector Across = (Along ^ Box.Side).SafeNormal() * Box.Thick;
    auto Corner = [&](INT c) {
        return (c & 4 ? Box.To : Box.From) + (c & 1 ? Side : -Side) + (c & 2 ? Across : -Across);
    };
    const FVector Middle = (Box.From + Box.To) * 0.5f;
    const INT Sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    TArray<_WORD>& Indices = Mesh->IndexBuffer.Indices;
    for (const INT* S : Sides)
    {
        const _WORD First = (_WORD)Mesh->VertexStream.Vertices.Num();
        FVector SideMiddle(0, 0, 0);
        for (INT k = 0; k < 4; k++)
            SideMiddle += Corner(S[k]) * 0.25f;
        const FVector Normal = (SideMiddle - Middle).SafeNormal();
        for (INT k = 0; k < 4; k++)
        {
            FStaticMeshVertex& V = *new (Mesh->VertexStream.Vertices) FStaticMeshVertex;
            V.Position = Corner(S[k]);
            V.Normal = Normal;
            Mesh->ColorStream.Colors.AddItem(FColor(255, 255, 255, 255));
            Mesh->UVStreams(0).Vertices.AddItem(FStaticMeshUV{((FLOAT)Box.Colour + 0.5f) / 4.0f, 0.5f});
        }
        // One strip of the side's corners (0, 1, 3, 2), joined to the strip
        // so far by repeating its last index and the side's first; where
        // the side starts at an odd place the strip's winding flips, so its
        // corners go the other way round. Its first triangle faces out as
        // the normals are computed: (P1 - P0) x (P2 - P0) points in.
        if (Indices.Num())
        {
            Indices.AddItem(Indices.Last());
            Indices.AddItem(First);
        }
        const UBOOL bOdd = Indices.Num() & 1;
        _WORD Order[4] = {First, (_WORD)(First + 1), (_WORD)(First + 3), (_WORD)(First + 2)};
        const FVector P0 = Corner(S[0]), P1 = Corner(S[1]), P3 = Corner(S[3]);
        // The triangle drawn first: (0, 1, 3), or (1, 0, 3) at an odd place.
        const FVector Drawn = bOdd ? (P0 - P1) ^ (P3 - P1) : (P1 - P0) ^ (P3 - P0);
        if ((Drawn | Normal) < 0.0f)
            std::swap(Order[1], Order[2]);
        for (const _WORD Index : Order)
            Indices.AddItem(Index);
    }
}
} // namespace

UStaticMesh* BuildSampleFirstPersonRifle(UObject* Outer)
{
    UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Outer,
                                                                     FName("FirstPersonRifle"), OF_Public | OF_Standalone);
    new (Mesh->UVStreams) FStaticMeshUVStream;
    // The model's space: X along the view, Y to its right, Z up; the
    // weapon's offset puts its origin ahead of the eye, right and below.
    const FVector Up(0, 0, 1), Right(0, 1, 0), Ahead(1, 0, 0);
    enum
    {
        Metal,
        Grip,
        Sleeve,
        Glove
    };
    const FArmsBox Boxes[] = {
        // The rifle: receiver and barrel along the view, the magazine and
        // the grip below, the stock reaching back.
        {FVector(-4, 0, 0), FVector(20, 0, 0), Up, 1.2f, 1.5f, Metal},
        {FVector(20, 0, 0.6f), FVector(36, 0, 0.6f), Up, 0.5f, 0.5f, Metal},
        {FVector(8, 0, -1.5f), FVector(10, 0, -7), Ahead, 1.5f, 0.8f, Metal},
        {FVector(0, 0, -1.5f), FVector(-1.5f, 0, -5.5f), Ahead, 1.2f, 0.8f, Grip},
        {FVector(-4, 0, -0.5f), FVector(-14, 0, -2), Up, 1.8f, 0.9f, Grip},
        // The right hand on the grip, its forearm back and down to the
        // view's lower edge; the left hand under the fore-end, its forearm
        // in from the left.
        {FVector(-0.5f, 0, -2), FVector(-1, 0, -6.5f), Ahead, 2, 1.6f, Glove},
        {FVector(-1, 0.5f, -6), FVector(-16, 6, -16), Right, 2.6f, 2.4f, Sleeve},
        {FVector(14, 0, -1.5f), FVector(14, 0, -5), Ahead, 2.4f, 1.8f, Glove},
        {FVector(13, -0.5f, -4.5f), FVector(-2, -14, -16), Up, 2.6f, 2.4f, Sleeve},
    };
    for (const FArmsBox& Box : Boxes)
        AddArmsBox(Mesh, Box);
    FStaticMeshSection* Section = new (Mesh->Sections) FStaticMeshSection;
    Section->IsStrip = 1;
    Section->FirstIndex = 0;
    Section->MinVertexIndex = 0;
    Section->MaxVertexIndex = (_WORD)(Mesh->VertexStream.Vertices.Num() - 1);
    Section->NumTriangles = Section->NumPrimitives = (_WORD)(Mesh->IndexBuffer.Indices.Num() - 2);
    // The skin: one column of 4 x 4 texels per colour (red, green, blue):
    // dark metal, the grip's brown, the sleeves' olive and the gloves' near
    // black.
    UTexture* Skin = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Outer, FName("FirstPersonSkin"),
                                                               OF_Public | OF_Standalone);
    Skin->Format = TEXF_RGBA8;
    Skin->Init(4, 4);
    const BYTE Colours[4][3] = {{70, 74, 80}, {84, 64, 44}, {104, 112, 72}, {36, 36, 34}};
    BYTE* Texels = (BYTE*)Skin->Mips(0).DataArray.GetData();
    for (INT i = 0; i < 16; i++)
        StoreTexel(Texels + 4 * i, FColor(Colours[i % 4][0], Colours[i % 4][1], Colours[i % 4][2], 255));
    new (Mesh->Materials) FStaticMeshMaterial;
    Mesh->Materials(0).Material = Skin;
    Mesh->UseStrips = 1;
    TArray<FVector> Points;
    for (const FStaticMeshVertex& V : Mesh->VertexStream.Vertices)
        Points.AddItem(V.Position);
    Mesh->BoundingBox = FBox(&Points(0), Points.Num());
    Mesh->BoundingSphere = FSphere(&Points(0), Points.Num());
    return Mesh;
}
