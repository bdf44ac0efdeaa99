/*
 * Builds a ready-made VU1 patch for each BSP node and draws lists of nodes from these patches.
 * PreCachePS2BspNode makes the patch and hangs it on the node's RenderPacket, which owns it until
 * FreePS2BspNode. RenderBspNodes and RenderBspNodesShadow fill the shared VU1BSPEnv and a register
 * area from the saved material, matrix and projector state, and SendNodes queues both ahead of the
 * patches. The command list in a patch names register slots by number, so PutNodeCommands and the
 * two render methods must keep to one slot layout.
 */
#include "ps2render/geometry/XnPS2BspNode.h"

#include <cmath>
#include <cstring>

#include "console/Fatal.h"
#include "console/Gs.h"
#include "console/Kernel.h"
#include "core/FMalloc.h"
#include "materials/XnMaterial.h"
#include "physics/XnModel.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2ShadowBuffer.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "render/projectors/AProjector.h"

// Zero for normal drawing. HideBSP stops both render methods, HideLightmaps drops the lightmap
// passes, and BSPMip is handed to the texture registers.
INT HideBSP = 0, HideLightmaps = 0, BSPMip = 0;

namespace
{
enum
{
    // Two header qwords and 16 commands take 0 to 17 and the register area 18 to 49, so the vertex
    // records begin at 50. Changing NODE_COMMANDS or AREA_SLOTS moves this.
    NODE_RECORDS = 50,
    NODE_COMMANDS = 16,
    // Slots of the register area.
    SLOT_BASE = 1,
    // Each run ends where the next begins: 10 slots for the first lightmap channel, three each for
    // the second and third, then two closing ones.
    SLOT_LIGHTMAP = 10,
    SLOT_CHANNEL_2 = 20,
    SLOT_CHANNEL_3 = 23,
    SLOT_CLOSING = 26,
    SLOT_END = 28,
    AREA_SLOTS = 32,
    // Where the two unpacks put the area: TOPS + 18 of either buffer half.
    AREA_LOW = (INT)VU1_MESH_BUFFER_BASE + (INT)BSP_REGISTER_AREA,
    AREA_HIGH = (INT)VU1_MESH_BUFFER_BASE + (INT)VU1_MESH_BUFFER_OFFSET + (INT)BSP_REGISTER_AREA,
    // Grey 128 with the alpha bit, five bits a channel.
    NODE_COLOUR = 0xC210,
};

// The command list of a node of n vertices.
void PutNodeCommands(BYTE* At, INT n, bool Lightmap)
{
    const DWORD N = (DWORD)n, Draw = N | 0x8000;
    const DWORD Stride = VU1_RECORD_STRIDE_5;
    auto Registers = [&](DWORD First, DWORD Count) {
        PutWords(At, VU1_COMMAND_REGISTERS, First, Count | 0x8000, 0);
        At += 16;
    };
    auto Command = [&](DWORD Code, DWORD Count, DWORD Last) {
        PutWords(At, Code, 0, Count, Last);
        At += 16;
    };
    Registers(SLOT_BASE, 9);
    Command(VU1_COMMAND_TRANSFORM, N, Stride);
    Command(VU1_COMMAND_FAN, Draw, Stride);
    // Fixed when the patch is built, so a lightmapped node runs the three channel fans even in a
    // draw without lightmaps; the render methods then fill those slots with a blend that changes
    // nothing. This list takes 14 of the 16 commands and the short one six.
    if (Lightmap)
    {
        Command(VU1_COMMAND_LIGHTMAP_UVS, N, Stride);
        PutWords(At, 0, 0, 0, 1);
        At += 16;
        Registers(SLOT_LIGHTMAP, 10);
        Command(VU1_COMMAND_FAN, Draw, Stride);
        Registers(SLOT_CHANNEL_2, 3);
        Command(VU1_COMMAND_FAN, Draw, Stride);
        Registers(SLOT_CHANNEL_3, 3);
        Command(VU1_COMMAND_FAN, Draw, Stride);
        Registers(SLOT_CLOSING, 2);
    }
    else
        Registers(SLOT_LIGHTMAP, 2);
    Command(VU1_COMMAND_CLOSING_FAN, Draw, Stride);
    Command(VU1_COMMAND_END, 0, 0);
}

// Whether the node's vertices lie in its section's stream; warns naming the
// model and the node when not.
bool NodeVerticesInStream(const UModel& Model, const FBspNode& Node, INT NodeIndex)
{
    const INT Available = Node.iSection < Model.Sections.Num() ? Model.Sections(Node.iSection).Vertices.Vertices.Num() : -1;
    // A section past the end gives -1 and fails here; the caller has already turned away negative
    // ones. The sum is made in 64 bits, as a large first vertex could overflow 32.
    if (Node.iFirstVertex >= 0 && Available >= 0 && (SQWORD)Node.iFirstVertex + Node.NumVertices <= Available)
        return true;
    GLog->Logf(NAME_Warning, "%s: node %i's %i vertices from %i run past section %i's stream (%i); it has no PS2 patch",
               Model.GetFullName(), NodeIndex, Node.NumVertices, Node.iFirstVertex, Node.iSection, Available);
    return false;
}

void WriteNodePatch(BYTE* Patch, const FBspNode& Node, const FBspVertex* Vertices)
{
    const INT n = Node.NumVertices;
    // The gaps have to be zero: three vertices have 9 bytes of normals in a 16-byte qword, and the
    // VIF reads the zero words left over as NOPs. Unused command slots stay zero too.
    std::memset(Patch, 0, (size_t)BspNodePatchBytes(n));
    FVU1StaticMeshPatch& Out = *reinterpret_cast<FVU1StaticMeshPatch*>(Patch);
    const DWORD Records = NODE_RECORDS, End = NODE_RECORDS + VU1_RECORD_STRIDE_5 * (DWORD)n;
    PutWords(Patch + 16, VU1_PATCH_COMMANDS, BSP_REGISTER_AREA, Records, End);
    PutWords(Patch + 32, End, 91, 0, 0);
    // Stream lengths in qwords, one byte each, so n has to fit a byte. Five vertices give 5, 1, 5
    // and 1: 15 bytes of normals and 10 bytes of colours each round up to one qword.
    const BYTE Sizes[8] = {(BYTE)n, (BYTE)((3 * n + 15) / 16), (BYTE)n, (BYTE)((n + 7) / 8), NODE_COMMANDS, 0,
                           (BYTE)n, 0};
    std::memcpy(Patch + 40, Sizes, 8);
    PutNodeCommands(Patch + 48, n, Node.iLightMap != INDEX_NONE);

    // The streams are interleaved while unpacking: position, normal and colour go to the first
    // three qwords of a record, and the cycle skips to the same place in the next one. The texture
    // coordinates write two qwords a record, hence their cycle of 2 and count of 2n.
    const DWORD Cycle = VifStcycl(1, VU1_RECORD_STRIDE_5);
    PutWords(Out.GetDMATag2(), 0, 0, Cycle, VifUnpack(3, 0, (DWORD)n, Records, true));
    PutWords(Out.GetDMATag3(), 0, 0, Cycle, VifUnpack(2, 2, (DWORD)n, Records + 1, true));
    // Five vertices are sent as eight colours, which makes a whole qword; the three extra ones are
    // zero.
    PutWords(Out.GetDMATag4(), 0, 0, Cycle, VifUnpack(3, 3, (DWORD)RoundUp(n, 8), Records + 2, true));
    PutWords(Out.GetDMATag5(), 0, 0, VifStcycl(2, VU1_RECORD_STRIDE_5), VifUnpack(1, 0, 2 * (DWORD)n, Records + 3, true));
    BYTE* const Last = Out.GetLastQword();
    // The cycle is put back for the unpacks that follow, and the program is started last, when the
    // whole patch has arrived.
    PutWords(Last, 0, 0, VifStcycl(1, 1), VIFCODE_MSCNT);
    // Counts the qwords after the tag, with the last one included, so the tag can be written only
    // once the end is known.
    const DWORD Qwc = (DWORD)((Last - Patch) / 16);
    const QWORD Tag = DmaTag(DMATAG_RET, Qwc);
    PutWords(Patch, (DWORD)Tag, (DWORD)(Tag >> 32), VIFCODE_FLUSHA,
             VifUnpack(3, 0, 2 + NODE_COMMANDS, 0, true));

    // The texture coordinates are moved by the middle of their range, in
    // whole units.
    FLOAT MinU = 9999999.0f, MaxU = -999999.0f, MinV = 9999999.0f, MaxV = -999999.0f;
    for (INT i = 0; i < n; i++)
    {
        MinU = std::fmin(MinU, Vertices[i].U), MaxU = std::fmax(MaxU, Vertices[i].U);
        MinV = std::fmin(MinV, Vertices[i].V), MaxV = std::fmax(MaxV, Vertices[i].V);
    }
    // A range of 10.2 to 13.6 has its middle at 11.9, cut to 11, and becomes -0.8 to 2.6. Whole
    // units do not shift a repeating texture. The second coordinate pair is stored unmoved.
    const FLOAT Cu = std::trunc((MinU + MaxU) * 0.5f), Cv = std::trunc((MinV + MaxV) * 0.5f);
    BYTE* const Positions = Out.GetPositions();
    BYTE* const Normals = Out.GetNormals();
    BYTE* const Colours = Out.GetColors();
    BYTE* const UVs = Out.GetUVs();
    for (INT i = 0; i < n; i++)
    {
        const FBspVertex& V = Vertices[i];
        PutVector(Positions + 16 * i, V.Position, 0.0f);
        Normals[3 * i] = NormalByte(V.Normal.X);
        Normals[3 * i + 1] = NormalByte(V.Normal.Y);
        Normals[3 * i + 2] = NormalByte(V.Normal.Z);
        const _WORD Colour = NODE_COLOUR;
        std::memcpy(Colours + 2 * i, &Colour, 2);
        const FLOAT UV[4] = {V.U - Cu, V.V - Cv, V.U2, V.V2};
        std::memcpy(UVs + 16 * i, UV, 16);
    }
}

// Fills slots [First, End) of the register area with Write's registers; a
// run shorter than its slots repeats its last register, a longer one is
// cut.
template <typename FWrite>
void FillSlots(BYTE* Area, INT First, INT End, FWrite Write)
{
    // Room for 16 registers, which is the most Write may put here. The longest run of slots is 10.
    alignas(16) BYTE Run[16 * 16];
    BYTE* Out = Run;
    // The commands send a fixed number of slots, so none may be left over: seven registers for
    // nine slots put the seventh in the last three. An answer of 0 leaves the slots as they were.
    const INT Written = Write(Out);
    const INT Slots = End - First;
    for (INT s = 0; s < Slots && Written > 0; s++)
        std::memcpy(Area + 16 * (First + s), Run + 16 * (s < Written ? s : Written - 1), 16);
}

// The register packet's two unpacks (either buffer half), its area zeroed;
// answers the area.
BYTE* StartRegisterPacket(BYTE* Packet)
{
    // Successive nodes alternate between the two buffer halves, so each half needs its own copy of
    // the registers.
    PutQword(Packet, DmaTag(DMATAG_REF, AREA_SLOTS), VifCodes(VIFCODE_NOP, VifUnpack(3, 0, AREA_SLOTS, AREA_HIGH, false)));
    PutQword(Packet + 16, DmaTag(DMATAG_CNT, AREA_SLOTS),
             VifCodes(VIFCODE_NOP, VifUnpack(3, 0, AREA_SLOTS, AREA_LOW, false)));
    BYTE* const Area = Packet + 32;
    std::memset(Area, 0, 16 * AREA_SLOTS);
    return Area;
}

// Queues the environment, the register packet and the listed nodes' patches
// (a node outside the model or without a patch is left out), then restores
// the blend and the frame.
void SendNodes(const BYTE* Packet, UModel* Model, const INT* Nodes, INT NumNodes)
{
    FDeferredRenderer& R = CurrentDeferredRenderer();
    // Environment and registers go first, because the patches queued after them are drawn with
    // both.
    R.AddUniqueData(VU1BSPEnv, VU1_BSP_ENV_BYTES, 0);
    R.AddUniqueData(Packet, BSP_REGISTER_PACKET_BYTES, 2);
    if (Model && Nodes)
        for (INT i = 0; i < NumNodes; i++)
        {
            const INT Index = Nodes[i];
            if (Index >= 0 && Index < Model->Nodes.Num() && Model->Nodes(Index).RenderPacket)
                R.AddStaticData(Model->Nodes(Index).RenderPacket);
        }
    if (!SavedLightmap)
        DmaAddAD(GS_REG_ALPHA_1, 0);
    DmaAddAD(GS_REG_FRAME_1, CurrentTargetFrame(0));
}

bool DrawsLightmap(const FPSX2RenderInterface& RI)
{
    // A bump bracket draws the nodes in several passes and the lightmap belongs to pass 2 alone.
    // Fur shells and heat vision go without it.
    return SavedLightmap && SavedTextureInfo[1] && !RI.CurrentFur && (!RI.bBumpActive || BumpPass == 2) &&
           !RI.bHeatVision && !HideLightmaps;
}
} // namespace

// The 24 are the tag, two header qwords, 16 commands, four stream tags and the last qword.
// Positions and texture coordinates take n qwords each, and the third n is ample for the normals.
// Four vertices get 37 qwords and need 34.
INT BspNodePatchBytes(INT NumVertices)
{
    return 16 * (3 * NumVertices + 24 + (NumVertices + 7) / 8);
}

void PreCachePS2BspNode(UModel* Model, FBspNode& Node, INT NodeIndex)
{
    // Freed before any check, so a node can be built again, and one that is turned away below ends
    // with a null RenderPacket, which SendNodes skips.
    FreePS2BspNode(Node);
    if (Node.iSection < 0 || Node.NumVertices == 0)
        return;
    if (Node.NumVertices > UModel::MAX_NODE_VERTICES)
        appErrorf("Node too big!");
    if (!NodeVerticesInStream(*Model, Node, NodeIndex))
        return;
    void* Raw = nullptr;
    Model->Sections(Node.iSection).Vertices.GetRawStreamData(&Raw, Node.iFirstVertex);
    BYTE* Patch = (BYTE*)appMalloc((unsigned)BspNodePatchBytes(Node.NumVertices), "BspNode PS2Data");
    WriteNodePatch(Patch, Node, (const FBspVertex*)Raw);
    Node.RenderPacket = Patch;
    // The patch is still partly in the data cache, while DMA reads main memory.
    FlushCache(0);
}

void FreePS2BspNode(FBspNode& Node)
{
    if (Node.RenderPacket)
        appFree(Node.RenderPacket);
    Node.RenderPacket = nullptr;
}

void FPSX2RenderInterface::RenderBspNodes(UModel* Model, INT* Nodes, INT NumNodes, INT ProjectorPass)
{
    if (HideBSP)
        return;
    BYTE* const Env = VU1BSPEnv;
    UpdateVU1StaticMeshEnv(VU1BSPEnv, 0, ViewportChanged[VIEWPORT_CHANGED_BSP], 6.0f);
    // BSP vertices are in world space.
    if (bHeatVision && bHeatTableActive)
    {
        SetEnvHeatView(Env, SavedWorldToCamera);
        SetEnvFloat(Env, ENV_HEAT_DISTANCE + 12, 0.0f);
        // Intensity 16 gives 0 and 255 gives 0.7.
        SetEnvFloat(Env, ENV_HEAT_DISTANCE + 8, 0.7f * (HeatIntensity - 16) / 239.0f);
    }
    if (bBumpActive && BumpPass == 2)
    {
        SetEnvInt(Env, ENV_BUMP, 1);
        SetEnvInt(Env, ENV_BUMP + 4, 2);
        SetEnvFloat(Env, ENV_BUMP + 8, 0.01f * BumpScale);
    }
    if (CurrentFur)
    {
        // A count of zero or less is taken as one shell, which keeps the divisions below valid.
        // With four shells, passes 0 to 3 reach 1/4 to all of the fur length, and the third word
        // falls from 1.0 to 0.625.
        const FLOAT Shells = (FLOAT)(CurrentFur->PassCount > 0 ? CurrentFur->PassCount : 1);
        SetEnvInt(Env, ENV_FUR, 1);
        SetEnvFloat(Env, ENV_FUR + 4, CurrentFur->FurLength * (FLOAT)(FurPass + 1) / Shells);
        SetEnvFloat(Env, ENV_FUR + 8, 1.0f - (FLOAT)FurPass / (2.0f * Shells));
        // Must be set before the colour mask and the base registers are worked out from these
        // flags.
        SavedPolyFlags = 0x1002;
    }
    PutMatrix(Env + ENV_LOCAL_TO_CAMERA, SavedWorldToCamera);
    if (ProjectorPass)
    {
        PutMatrix(Env + ENV_TEXTURE_MATRIX, SavedTextureMatrix);
        if (SavedProjector && (SavedProjector->ProjectorFlags & AProjector::bTrimBspToVolume))
        {
            SetEnvInt(Env, ENV_LAST_PLANE, GetEnvInt(Env, ENV_LAST_PLANE) + 4);
            SetEnvProjectorPlanes(Env, *SavedProjector);
            SetEnvFloat(Env, ENV_DEPTH_BIAS, GetEnvFloat(Env, ENV_DEPTH_BIAS) + 100.0f);
        }
    }
    // Shares the last word of the texture matrix, so it has to be written after it.
    SetEnvInt(Env, ENV_PASS, ProjectorPass);
    SetEnvInt(Env, ENV_CLIP_SWITCH, 0);

    // The register packet: both unpacks, then the area.
    alignas(16) BYTE Packet[BSP_REGISTER_PACKET_BYTES];
    BYTE* const Area = StartRegisterPacket(Packet);
    // A depth-only material writes no colour in any of the passes.
    const INT MaskColour = (SavedPolyFlags & PS2PF_ColourMasked) != 0;
    FillSlots(Area, SLOT_BASE, SLOT_LIGHTMAP, [&](BYTE*& Out) {
        return SetTextureRegs(SavedTextureInfo[0], BSPMip, (INT)SavedPolyFlags, 0, Out, MaskColour, TEXREGS_Packet);
    });
    // A section without a texture draws its base pass untextured: its
    // registers set none, and the GS holds whatever the last draw left.
    SetEnvBspBaseTextured(Env, SetsTexture(SavedTextureInfo[0]));
    SetEnvFloat(Env, ENV_TEXTURE_SCALE, UScale * ProjectionScale);
    SetEnvFloat(Env, ENV_TEXTURE_SCALE + 4, VScale * ProjectionScale);
    // When false, the channel slots are filled with ALPHA 0x40, which works out to the frame's own
    // colour, so the channel fans leave the picture as it is.
    const bool Lightmap = DrawsLightmap(*this);
    if (Lightmap)
    {
        PutVector(Area, FVector(ProjectionScale, ProjectionScale, 0.0f), 0.0f);
        // The bump bracket is hidden while the lightmap registers are made and put back right
        // after, as later draws in the bracket still need it.
        const BYTE KeptBump = bBumpActive;
        const INT KeptPass = BumpPass;
        bBumpActive = 0;
        BumpPass = -1;
        // The first channel's registers in full, whatever was set last.
        ClearTextureRegsCache();
        static constexpr INT Runs[4] = {SLOT_LIGHTMAP, SLOT_CHANNEL_2, SLOT_CHANNEL_3, SLOT_CLOSING};
        for (INT Channel = 1; Channel <= 3; Channel++)
            FillSlots(Area, Runs[Channel - 1], Runs[Channel], [&](BYTE*& Out) {
                return SetTextureRegs(SavedTextureInfo[1], BSPMip, 0, Channel, Out, 0, TEXREGS_Packet);
            });
        bBumpActive = KeptBump;
        BumpPass = KeptPass;
    }
    else
        for (INT s = SLOT_LIGHTMAP; s < SLOT_CLOSING; s++)
            PutQword(Area + 16 * s, 0x40, GS_REG_ALPHA_1);
    FillSlots(Area, SLOT_CLOSING, SLOT_END,
              [&](BYTE*& Out) { return SetTextureRegs(nullptr, 0, 0x40, 0, Out, MaskColour, TEXREGS_Packet); });
    // The GS holds the closing registers after the draw, not what the area
    // last wrote.
    ClearTextureRegsCache();

    if (!DmaHalfEmpty())
        FlushDMA(1, 0);
    SendNodes(Packet, Model, Nodes, NumNodes);
}

// Draws the nodes a second time with the shadow buffer as their base texture. It needs the buffer
// already made and SavedProjector and SavedTextureMatrix set; fur, bump, heat and lightmap state
// play no part.
void FPSX2RenderInterface::RenderBspNodesShadow(UModel* Model, INT* Nodes, INT NumNodes)
{
    if (HideBSP)
        return;
    if (!SavedProjector)
        ConsoleFatalf("RenderBspNodesShadow: no projector is saved for the shadow pass");
    BYTE* const Env = VU1BSPEnv;
    UpdateVU1StaticMeshEnv(VU1BSPEnv, 0, ViewportChanged[VIEWPORT_CHANGED_BSP], 6.0f);
    PutMatrix(Env + ENV_LOCAL_TO_CAMERA, SavedWorldToCamera);
    // The texture matrix's last word is the pass flag.
    PutMatrix(Env + ENV_TEXTURE_MATRIX, SavedTextureMatrix);
    SetEnvInt(Env, ENV_PASS, 1);
    SetEnvInt(Env, ENV_LAST_PLANE, GetEnvInt(Env, ENV_LAST_PLANE) + 4);
    // Clipped to the projector's frustum whatever its own clip flag says.
    SetEnvProjectorPlanes(Env, *SavedProjector);
    SetEnvInt(Env, ENV_CLIP_SWITCH, 0);
    // The same surfaces are drawn again at the depth they already hold, so the bias is raised by
    // 100 for this pass.
    SetEnvFloat(Env, ENV_DEPTH_BIAS, GetEnvFloat(Env, ENV_DEPTH_BIAS) + 100.0f);

    // The shadow buffer always textures.
    SetEnvBspBaseTextured(Env, true);
    alignas(16) BYTE Packet[BSP_REGISTER_PACKET_BYTES];
    BYTE* const Area = StartRegisterPacket(Packet);
    FillSlots(Area, SLOT_BASE, SLOT_LIGHTMAP, [&](BYTE*& Out) {
        return SetShadowBufferTextureRegs(SavedTextureInfo[0], BSPMip, (INT)SavedPolyFlags, 0, Out, TEXREGS_Packet);
    });
    // Read after the registers are built, because SetShadowBufferTextureRegs sets both scales to
    // 1.0.
    SetEnvFloat(Env, ENV_TEXTURE_SCALE, UScale * ProjectionScale);
    SetEnvFloat(Env, ENV_TEXTURE_SCALE + 4, VScale * ProjectionScale);
    for (INT s = SLOT_LIGHTMAP; s < SLOT_CLOSING; s++)
        PutQword(Area + 16 * s, 0x40, GS_REG_ALPHA_1);
    // The closing fog pass writes nothing in this pass.
    FillSlots(Area, SLOT_CLOSING, SLOT_END,
              [&](BYTE*& Out) { return SetTextureRegs(nullptr, 0, 0x40, 0, Out, 1, TEXREGS_Packet); });
    ClearTextureRegsCache();
    // The shadow buffer was drawn as a frame shortly before, so old texels must leave the texture
    // cache before the nodes sample it.
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    FlushDMA(1, 0);

    SendNodes(Packet, Model, Nodes, NumNodes);
}
