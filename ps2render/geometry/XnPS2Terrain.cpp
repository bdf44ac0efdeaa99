/*
 * Packs each terrain sector into one heap block and draws its layers from it on VU1.
 * PreCachePS2Terrain writes the vertex data and, per layer, a small DMA chain whose tags hold
 * absolute addresses into the same block, so the block cannot be moved or copied once built.
 * RenderTerrainSector fills the shared VU1TerrainEnv and adds the chosen layer's chain to the
 * frame's chain. Only a draw with SetUp adds the environment, so it has to come before the draws
 * that rely on it.
 */
#include "ps2render/geometry/XnPS2Terrain.h"

#include <cmath>
#include <cstring>

#include "console/Addr32.h"
#include "console/Kernel.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "engine/XnViewport.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "world/XnController.h"

INT HideTerrain = 0;

namespace
{
// The layers' double buffer: halves of 395 qwords from 232.
constexpr DWORD TerrainBufferOffset = 395, TerrainBufferBase = 232;

// A PACKED GIF tag template with EOP and PRE.
void PutTerrainTemplate(BYTE* At, DWORD NLoop, DWORD Prim)
{
    // NLOOP fills the low bits, EOP is bit 15, PRE bit 46, PRIM starts at bit 47 and NREG = 3 at
    // bit 60. The register list 0x412 is read from its lowest digit: ST, RGBAQ, XYZF2 for each
    // vertex.
    const QWORD Tag = (QWORD)NLoop | (QWORD)1 << 15 | (QWORD)1 << 46 | (QWORD)Prim << 47 | (QWORD)3 << 60;
    PutQword(At, Tag, 0x412);
}

// Places in the packed block.
struct FTerrainBlock
{
    // Parts lie in the order headers, chains, heights, colours, alphas. With 2 layers the headers
    // are at 0 and 48, the chains at 96 and 208, heights at 320, colours at 496, alphas at 832 and
    // 928, and the block ends at 1024. Packing and drawing both take their offsets from here and
    // have to agree on Layers.
    INT Layers;
    INT Header(INT Layer) const { return TERRAIN_LAYER_HEADER_BYTES * Layer; }
    INT Chain(INT Layer) const { return TERRAIN_LAYER_HEADER_BYTES * Layers + TERRAIN_LAYER_CHAIN_BYTES * Layer; }
    INT Heights() const { return (TERRAIN_LAYER_HEADER_BYTES + TERRAIN_LAYER_CHAIN_BYTES) * Layers; }
    INT Colours() const { return Heights() + TERRAIN_HEIGHT_BYTES; }
    INT Alphas(INT Layer) const { return Colours() + TERRAIN_COLOUR_BYTES + TERRAIN_LAYER_ALPHA_BYTES * Layer; }
    INT Bytes() const { return 256 * Layers + 512; }
};

// Rounded down (a layer's texture matrix may put the origin far outside
// an int's range: a float that large is already whole).
FLOAT FloorOrigin(FLOAT F)
{
    // Rounds towards minus infinity, so -2.5 becomes -3 where a cast to int would give -2.
    return std::floor(F);
}
} // namespace

namespace
{
// The block's framing and constants (written by each set-up draw: the frame
// state's reset clears the block).
void FrameTerrainEnv()
{
    BYTE* const Env = VU1TerrainEnv;
    // The block is 22 qwords: this tag, 20 to unpack and the last one with VIF codes, so the tag
    // counts 21. FLUSHA waits for the running program and its transfers; without it the new
    // constants could overwrite those still in use.
    PutQword(Env, DmaTag(DMATAG_CNT, VU1_TERRAIN_ENV_BYTES / 16 - 1),
             VifCodes(VIFCODE_FLUSHA, VifUnpack(3, 0, VU1_TERRAIN_ENV_BYTES / 16 - 2, 0, false)));
    SetEnvFloat(Env, 0x98, 0.0f);
    SetEnvFloat(Env, 0x9C, 0.0f);
    SetEnvFloat(Env, 0xAC, 1.0f);
    SetEnvFloat(Env, 0xB8, 1.0f);
    // PRIM 0x7D is a triangle fan and the 0x7C of the strip tag a triangle strip, both Gouraud
    // shaded, textured, fogged and blended.
    PutTerrainTemplate(Env + TERRAIN_ENV_FAN_TAG, 0, 0x7D);
    // OFFSET 395 and BASE 232 put the halves at 232 and 627, the second ending at 1022 of VU1's
    // 1024 qwords. The program is then started at address 0, and each layer's chain resumes it
    // from where it stopped.
    PutQword(Env + TERRAIN_ENV_LAST_QWORD,
             VifCodes(0x02000000u + TerrainBufferOffset, 0x03000000u + TerrainBufferBase), VifCodes(0x15000000u, 0));
}
} // namespace

void PreCachePS2Terrain(UTerrainSector* Sector)
{
    // The pointer is cleared at once, so a sector that gets no block below stays null and
    // RenderTerrainSector skips it.
    FreePS2Terrain(Sector->DeviceData);
    Sector->DeviceData = nullptr;
    ATerrainInfo* const Terrain = Sector->OwnerTerrain;
    const INT Columns = Sector->QuadColumns + 1, Rows = Sector->QuadRows + 1;
    if (Terrain && Terrain->TerrainMap && Columns > 0 && Rows > 0)
    {
        // Columns and Rows count vertices, one more than the quads: 8 x 8 quads make 81 vertices
        // and just fit.
        if (Columns * Rows > TERRAIN_MAX_SECTOR_VERTICES)
            GLog->Logf(NAME_Warning, "%s: a sector of %i x %i quads is too large for VU1; it is not drawn",
                       Terrain->GetName(), Sector->QuadColumns, Sector->QuadRows);
        else
        {
            // Loads the height map's data (a lazy array is read in here).
            Terrain->GetHeightmap(0, 0);
            FTerrainBlock B{0};
            // Ends at the highest layer with an alpha map plus one: maps on layers 0 and 2 give 3,
            // and layer 1 keeps its place in the block.
            for (INT l = 0; l < TERRAIN_LAYERS; l++)
                if (Terrain->TerrainLayers[l].AlphaTexture)
                    B.Layers = l + 1;
            BYTE* const Data = (BYTE*)appMalloc(B.Bytes(), "TerrainDataPS2");
            // The zeros matter later: a layer without an alpha map never gets its chain written,
            // and drawing recognises it by the zero tag.
            std::memset(Data, 0, B.Bytes());
            Sector->DeviceData = Data;
            const INT V = Columns * Rows, V16 = RoundUp(V, 16);

            // Heights and colours, rows first.
            for (INT r = 0; r < Rows; r++)
                for (INT c = 0; c < Columns; c++)
                {
                    const INT i = r * Columns + c;
                    const _WORD H = Terrain->GetHeightmap(Sector->FirstColumn + c, Sector->FirstRow + r);
                    std::memcpy(Data + B.Heights() + 2 * i, &H, 2);
                    const INT g = Sector->GetGlobalVertex(c, r);
                    const FColor C = g >= 0 && g < Terrain->GridVertexColors.Num() ? Terrain->GridVertexColors(g)
                                                                                   : FColor(255, 255, 255, 255);
                    BYTE* const To = Data + B.Colours() + 4 * i;
                    // Halved because 128 is the GS's 1.0, so white becomes 127. The 255 is a
                    // filler that the layer's own alphas replace in VU1 memory.
                    To[0] = C.R / 2, To[1] = C.G / 2, To[2] = C.B / 2, To[3] = 255;
                }

            const FMatrix LocalToWorld = Terrain->HeightmapToWorld.Matrix();
            for (INT l = 0; l < B.Layers; l++)
            {
                BYTE* const Header = Data + B.Header(l);
                // The third word is the start of a GIF tag, with a strip's vertex count and the
                // EOP bit. Each strip joins two rows, hence two vertices per column: 9 columns
                // give 18, or 0x8012.
                PutWords(Header, (DWORD)Rows, 0, (DWORD)(2 * Columns) | 0x8000u, 0);
                PutFloat(Header + 16, (FLOAT)Sector->FirstColumn);
                PutFloat(Header + 20, (FLOAT)Sector->FirstRow);
                // The layer count lands in word 7 of each header; drawing reads it back from the
                // first header to find the chains.
                const DWORD Words[2] = {(DWORD)Columns, (DWORD)B.Layers};
                std::memcpy(Header + 24, Words, 8);
                const TerrainLayer& Layer = Terrain->TerrainLayers[l];
                if (!Layer.AlphaTexture)
                    continue;
                Terrain->GetLayerAlpha(0, 0, l, nullptr); // loads the alpha map's data
                // The origin of the texture coordinates: near the vertex that
                // pairs the halves crosswise, for layers mapped on XY.
                FLOAT U = 1024.0f, Vt = 1024.0f;
                const INT Row = Columns / 2, Column = Rows / 2;
                // The halves are swapped, so in a narrow sector the vertex can fall outside the
                // grid: 9 columns by 3 rows ask for row 4. Such sectors, and layers on other axes,
                // keep the origin 1024, 1024.
                if (Layer.ProjectionAxis == 0 && Row < Rows && Column < Columns)
                {
                    const FLOAT Height =
                        (FLOAT)Terrain->GetHeightmap(Sector->FirstColumn + Column, Sector->FirstRow + Row);
                    const FVector World = LocalToWorld.TransformFVector(
                        FVector((FLOAT)(Sector->FirstColumn + Column), (FLOAT)(Sector->FirstRow + Row), Height));
                    const FVector Tex = Terrain->LayerTextureMatrix(l).TransformFVector(World);
                    U = Tex.X, Vt = Tex.Y;
                }
                PutFloat(Header + 32, FloorOrigin(U));
                PutFloat(Header + 36, FloorOrigin(Vt));
                for (INT r = 0; r < Rows; r++)
                    for (INT c = 0; c < Columns; c++)
                        Data[B.Alphas(l) + r * Columns + c] =
                            Terrain->GetLayerAlpha(Sector->FirstColumn + c, Sector->FirstRow + r, l, nullptr) / 2;

                BYTE* const Chain = Data + B.Chain(l);
                PutQword(Chain, DmaTag(DMATAG_REF, 3, PtrToAddr32(Header)), VifCodes(VIFCODE_NOP, VifUnpack(3, 0, 3, 0, true)));
                // Counts are rounded up to 16 so that each list is whole qwords: 25 vertices
                // become 32, taking 4 qwords of heights, 8 of colours and 2 of alphas. The refs
                // have to stay in this order: 81 vertices round to 96, so the heights fill 3 to 98
                // and the colours must then overwrite from 84.
                PutQword(Chain + 16, DmaTag(DMATAG_REF, V16 / 8, PtrToAddr32(Data + B.Heights())),
                         VifCodes(VIFCODE_NOP, VifUnpack(0, 1, V16, 3, true, true)));
                PutQword(Chain + 32, DmaTag(DMATAG_REF, V16 / 4, PtrToAddr32(Data + B.Colours())),
                         VifCodes(VIFCODE_NOP, VifUnpack(3, 2, V16, 84, true, true)));
                // Goes to the same address as the colours and must follow them, since the colour
                // unpack writes all four fields and would wipe the alphas.
                PutQword(Chain + 48, DmaTag(DMATAG_REF, V16 / 16, PtrToAddr32(Data + B.Alphas(l))),
                         VifCodes(VIFCODE_NOP, VifUnpack(0, 2, V16, 84, true, true, true)));
                // MSCNT also swaps the double buffer, so the next layer can be unpacked while the
                // program works on this one.
                PutQword(Chain + 64, DmaTag(DMATAG_RET, 0), VifCodes(VIFCODE_NOP, VIFCODE_MSCNT));
            }
            // The DMA controller reads main memory and not the CPU's cache, so the block has to be
            // written back before a chain into it is used.
            FlushCache(0);
        }
    }
    Sector->SectorIndices.Indices.Empty();
    // The terrain's last sector has to be packed last: a sector packed after this would find
    // GridVertexColors empty and come out white.
    if (Terrain && Terrain->TerrainSectors.Num() && Terrain->TerrainSectors.Last() == Sector)
    {
        Terrain->QuadNormals.Empty();
        Terrain->SectorVertexStreams.Empty();
        Terrain->GridVertexColors.Empty();
        Terrain->LegacyHeights.Empty();
        Terrain->SecondVertexColors.Empty();
    }
}

void FreePS2Terrain(void* DeviceData)
{
    if (DeviceData)
        appFree(DeviceData);
}

void FPSX2RenderInterface::RenderTerrainSector(void* Data, INT Layer, INT Columns, INT, INT, INT, INT SetUp,
                                               INT FullTextureMatrix)
{
    if (HideTerrain || !Data)
        return;
    BYTE* const Env = VU1TerrainEnv;
    // Done before the environment is filled, because UScale and VScale, copied further down,
    // follow from the texture set here.
    if (SetUp)
        SetTextureRegs(SavedTextureInfo[0], SMMip, (INT)SavedPolyFlags, 0, dmaPtr, 0, TEXREGS_Immediate);
    if (ViewportChanged[VIEWPORT_CHANGED_TERRAIN])
    {
        ViewportChanged[VIEWPORT_CHANGED_TERRAIN] = 0;
        const INT W = TargetWidth(), H = TargetHeight();
        SetEnvFloat(Env, TERRAIN_ENV_CENTRE, 16.0f * (ViewOrigin[0] + ViewHalfPlus[0] + (FLOAT)((4096 - W) / 2)));
        SetEnvFloat(Env, TERRAIN_ENV_CENTRE + 4,
                    16.0f * (ViewOrigin[1] + ViewHalfPlus[1] + (FLOAT)((4096 - H) / 2)));
        SetEnvFloat(Env, TERRAIN_ENV_SCALE, 16.0f * ProjectionScale);
        SetEnvFloat(Env, TERRAIN_ENV_SCALE + 4, 16.0f * ProjectionScale);
        SetEnvFloat(Env, TERRAIN_ENV_TEXTURE_SCALE + 12, ProjectionScale);
        SetEnvFloat(Env, TERRAIN_ENV_PAN, SavedUPan);
        SetEnvFloat(Env, TERRAIN_ENV_PAN + 4, SavedVPan);
        FLOAT Fov = 90.0f;
        if (LockedViewport && LockedViewport->Actor)
            Fov = LockedViewport->Actor->FieldOfView;
        if (!(Fov > 0.0f && Fov < 179.0f))
            Fov = 90.0f;
        // The 1.06 widens the tangent here, not the angle as for static meshes: 90 degrees gives
        // exactly 1.06. There is no guard-band factor either, so these planes lie close to the
        // view's edge.
        const FLOAT Tx = 1.06f * std::tan(Fov * PI / 360.0f);
        const FLOAT Ty = Tx * (ViewSize[0] > 0.0f ? ViewSize[1] / ViewSize[0] : 1.0f);
        const FPlane Planes[5] = {FPlane(0, 0, -1, 0), FPlane(0, 1, -Ty, 0), FPlane(0, -1, -Ty, 0),
                                  FPlane(1, 0, -Tx, 0), FPlane(-1, 0, -Tx, 0)};
        for (INT p = 0; p < 5; p++)
            PutPlane(Env + TERRAIN_ENV_PLANES + 16 * p, Planes[p]);
    }
    if (SetUp)
    {
        FrameTerrainEnv();
        PutMatrix(Env + TERRAIN_ENV_LOCAL_TO_CAMERA, SavedLocalToWorld * SavedWorldToCamera);
        FMatrix Texture = SavedLocalToWorld * SavedTextureMatrix;
        // Replaces the third column by (0, 0, 0, 1), so the third texture coordinate is 1 for
        // every vertex and a division by it changes nothing.
        if (!FullTextureMatrix)
            for (INT r = 0; r < 4; r++)
                Texture.M[r][2] = r == 3 ? 1.0f : 0.0f;
        PutMatrix(Env + TERRAIN_ENV_TEXTURE_MATRIX, Texture);
        SetEnvFloat(Env, TERRAIN_ENV_TEXTURE_SCALE, UScale);
        SetEnvFloat(Env, TERRAIN_ENV_TEXTURE_SCALE + 4, VScale);
        PutTerrainTemplate(Env + TERRAIN_ENV_STRIP_TAG, (DWORD)(2 * Columns) & 0x7FFF, 0x7C);
    }
    if (bHeatVision)
    {
        // Heat vision reuses the texture matrix's place, so this has to come after the matrix is
        // written. The first column takes the static meshes' heat distance values and the second
        // their levels; HeatIntensity 255 gives 0.7 and 16 gives 0.
        BYTE* const Heat = Env + TERRAIN_ENV_TEXTURE_MATRIX;
        std::memset(Heat, 0, 64);
        PutFloat(Heat, 1000.0f);
        PutFloat(Heat + 0x04, 0.064f);
        PutFloat(Heat + 0x10, 0.05f);
        PutFloat(Heat + 0x14, 80.0f);
        PutFloat(Heat + 0x20, 0.7f * (FLOAT)(HeatIntensity - 16) / 239.0f);
        PutFloat(Heat + 0x24, 210.0f);
        PutFloat(Heat + 0x30, 0.0f);
        PutFloat(Heat + 0x34, 1.0f);
        UseVU1Program(VU1_PROGRAM_TERRAIN_THERMAL);
    }
    else
        UseVU1Program(VU1_PROGRAM_TERRAIN);
    FDeferredRenderer& R = CurrentDeferredRenderer();
    if (SetUp)
        R.AddUniqueData(Env, VU1_TERRAIN_ENV_BYTES, 0);
    // A layer the sector has no chain for (no alpha map) adds nothing.
    const FTerrainBlock B{(INT)static_cast<const DWORD*>(Data)[7]};
    BYTE* const Chain = static_cast<BYTE*>(Data) + B.Chain(Layer);
    QWORD Tag;
    // The range is tested first, so the tag is read only inside the chains.
    if (Layer < 0 || Layer >= B.Layers || (std::memcpy(&Tag, Chain, 8), Tag == 0))
        return;
    R.AddStaticData(Chain);
}

void PSX2Render_RenderTerrainSector(void* DeviceData, INT Layer, INT Columns, INT Rows, INT OffsetX, INT OffsetY,
                                    INT SetUp, INT FullTextureMatrix)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->RenderTerrainSector(DeviceData, Layer, Columns, Rows, OffsetX, OffsetY, SetUp,
                                                 FullTextureMatrix);
}
