#include "physics/XnModel.h"

#include "core/XnArchiveFields.h"

// Package versions that changed the node's tail.
static constexpr INT VER_NODE_ONE_SKIPPED_WORD = 92;
static constexpr INT VER_NODE_TWO_SKIPPED_WORDS = 93;
static constexpr INT VER_NODE_SECTION_FIELDS = 101;

/*-----------------------------------------------------------------------------
	Zone masks.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FZoneBits& Bits)
{
    if (Ar.LicenseeVersion < 9)
    {
        QWORD Mask = (QWORD)Bits.Words[0] | ((QWORD)Bits.Words[1] << 32);
        Ar << Mask;
        if (Ar.Loading)
        {
            Bits.Words[0] = (DWORD)Mask;
            Bits.Words[1] = (DWORD)(Mask >> 32);
            Bits.Words[2] = Bits.Words[3] = 0;
        }
        return Ar;
    }
    INT Count = 16;
    Ar << Count;
    if (!Ar.Loading)
    {
        for (INT i = 0; i < 16; i++)
        {
            BYTE B = Bits.GetByte(i);
            Ar << B;
        }
        return Ar;
    }
    if (!Ar.CheckStoredCount(Count, 1, 1))
        return Ar;
    Bits = FZoneBits();
    for (INT i = 0; i < Count && !Ar.ErrorFlag; i++)
    {
        BYTE B = 0;
        Ar << B;
        if (i < 16)
            Bits.SetByte(i, B);
    }
    return Ar;
}

/*-----------------------------------------------------------------------------
	Nodes.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FBspNodeProjectorInfo& Info)
{
    if (!Ar.Loading && !Ar.Saving && SerializeActiveProjector(Ar, Info.RenderInfo))
        Ar << Info.Vertices;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FBspNode& Node)
{
    Ar << Node.Plane << Node.ZoneMask << Node.NodeFlags;
    Ar << AR_INDEX(Node.iVertPool) << AR_INDEX(Node.iSurf) << AR_INDEX(Node.iBack) << AR_INDEX(Node.iFront)
       << AR_INDEX(Node.iPlane) << AR_INDEX(Node.iCollisionBound) << AR_INDEX(Node.iRenderBound);
    Ar << Node.ExclusiveSphereBound;
    FPlane SkippedSphere(0, 0, 0, 0);
    Ar << SkippedSphere;
    Ar << Node.iZone[0] << Node.iZone[1] << Node.NumVertices;
    Ar << Node.iLeaf[0] << Node.iLeaf[1];
    if (Ar.Ver() >= VER_NODE_SECTION_FIELDS)
        Ar << Node.iSection << Node.iFirstVertex << Node.iLightMap;
    else
    {
        if (Ar.Ver() >= VER_NODE_TWO_SKIPPED_WORDS)
        {
            SerializeDropped<INT>(Ar);
            SerializeDropped<INT>(Ar);
        }
        else if (Ar.Ver() >= VER_NODE_ONE_SKIPPED_WORD)
            SerializeDropped<INT>(Ar);
        Node.iSection = Node.iFirstVertex = Node.iLightMap = -1;
    }
    if (Ar.Loading)
        Node.NodeFlags &= 0x1F;
    if (!Ar.Loading && !Ar.Saving)
        Ar << Node.Projectors;
    return Ar;
}

/*-----------------------------------------------------------------------------
	Surfaces, vertex references, leaves.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FBspSurf& Surf)
{
    const INT Licensee = StoredLicenseeVersion(Ar);
    Ar << Surf.Material << Surf.PolyFlags;
    Ar << AR_INDEX(Surf.pBase) << AR_INDEX(Surf.vNormal) << AR_INDEX(Surf.vTextureU) << AR_INDEX(Surf.vTextureV)
       << AR_INDEX(Surf.iBrushPoly);
    Ar << Surf.Actor << Surf.Plane;
    // The floor and circumstantial bytes came in at licensee versions 4, 5
    // and 7; before 16 two of them were stored as whole integers.
    if (Licensee >= 4)
    {
        if (Licensee < 16)
            SerializeWidened<INT>(Ar, Surf.FloorIndexDown);
        else
            Ar << Surf.FloorIndexDown;
        Ar << Surf.CircumstantialType;
        if (Licensee < 16)
            SerializeDropped<INT>(Ar);
    }
    if (Licensee >= 5)
        Ar << Surf.bCircumstantial;
    if (Licensee >= 7)
    {
        if (Licensee < 16)
            SerializeWidened<INT>(Ar, Surf.FloorIndexUp);
        else
            Ar << Surf.FloorIndexUp;
    }
    return Ar << Surf.LightMapScale;
}

FArchive& operator<<(FArchive& Ar, FVert& Vert)
{
    return Ar << AR_INDEX(Vert.pVertex) << AR_INDEX(Vert.iSide);
}

FArchive& operator<<(FArchive& Ar, FLeaf& Leaf)
{
    Ar << AR_INDEX(Leaf.iZone) << AR_INDEX(Leaf.iPermeating);
    INT SkippedIndex = 0;
    Ar << AR_INDEX(SkippedIndex);
    SerializeDropped<QWORD>(Ar);
    return Ar;
}

/*-----------------------------------------------------------------------------
	Sections.
-----------------------------------------------------------------------------*/

INT FBspVertexStream::GetComponents(FVertexComponent* Components)
{
    Components[3] = {CT_Float2, FVF_TexCoord1};
    return GetPositionNormalUVComponents(Components) + 1;
}

FArchive& operator<<(FArchive& Ar, FBspVertex& Vertex)
{
    return Ar << Vertex.Position << Vertex.U << Vertex.V << Vertex.U2 << Vertex.V2 << Vertex.Normal;
}

FArchive& operator<<(FArchive& Ar, FBspSection& Section)
{
    return Ar << Section.Vertices.Vertices << Section.Vertices.Revision << Section.Material << Section.NumNodes
              << Section.PolyFlags << Section.iLightMapTexture;
}
