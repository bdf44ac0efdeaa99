/*
 * Draws one section of a static mesh by filling the shared block VU1StaticMeshEnv and adding it,
 * then the section's patches, to the frame's chain. RenderStaticMesh drives the work:
 * UpdateVU1StaticMeshEnv lays down defaults, lights and the VU1 program, then the projector,
 * night, heat and bump cases overwrite single fields, so those steps have to stay in that order.
 * The block outlives the call, so a field set by one draw reaches the next unless it is written
 * again. SendSection adds the block once per pass, and an environment map rewrites part of it
 * between two passes.
 */
#include "ps2render/geometry/XnPS2StaticMeshRender.h"

#include <cmath>
#include <cstring>

#include "console/Addr32.h"
#include "core/XnMath.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2ShadowBuffer.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/lighting/FDynamicLight.h"
#include "render/projectors/AProjector.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

INT HideStaticMesh = 0, NoDynamicLighting = 0, SMMip = 0;

namespace
{
// Warned once that an environment map could not be made resident.
bool GEnvMapWarned = false;

void SetAmbient(BYTE* Env, FLOAT R, FLOAT G, FLOAT B)
{
    SetEnvFloat(Env, ENV_AMBIENT, R);
    SetEnvFloat(Env, ENV_AMBIENT + 4, G);
    SetEnvFloat(Env, ENV_AMBIENT + 8, B);
}

// Reads the ambient back and raises it, so it has to run after the draw's last SetAmbient: a
// projector pass in night vision ends at 128 + 32 = 160 per channel.
void AddToAmbient(BYTE* Env, FLOAT Add)
{
    for (INT c = 0; c < 3; c++)
        SetEnvFloat(Env, ENV_AMBIENT + 4 * c, GetEnvFloat(Env, ENV_AMBIENT + 4 * c) + Add);
}

// The texture scale words: the scales of the texture set last times the
// projection scale.
void SetTextureScale(BYTE* Env, const FPSX2RenderInterface& RI)
{
    // Has to follow the call that sets the texture registers; earlier, the new texture would be
    // drawn with the scales of the one before it.
    SetEnvFloat(Env, ENV_TEXTURE_SCALE, RI.UScale * RI.ProjectionScale);
    SetEnvFloat(Env, ENV_TEXTURE_SCALE + 4, RI.VScale * RI.ProjectionScale);
}

// Screen centre, projection, guard band and its planes for the viewport
// (or the shadow target's projector).
void SetViewportTerms(BYTE* Env, const FPSX2RenderInterface& RI, FLOAT GuardBand)
{
    const INT W = RI.TargetWidth(), H = RI.TargetHeight();
    // GS positions count sixteenths of a pixel in a 4096 x 4096 space, and the target sits in its
    // middle. With W = 640 the margin is (4096 - 640) / 2 = 1728; if origin and half size add up
    // to 320, the centre is 16 * 2048 = 32768.
    SetEnvFloat(Env, ENV_CENTRE, 16.0f * (RI.ViewOrigin[0] + RI.ViewHalfPlus[0] + (FLOAT)((4096 - W) / 2)));
    SetEnvFloat(Env, ENV_CENTRE + 4, 16.0f * (RI.ViewOrigin[1] + RI.ViewHalfPlus[1] + (FLOAT)((4096 - H) / 2)));
    SetEnvFloat(Env, ENV_SCALE, 16.0f * RI.ProjectionScale);
    SetEnvFloat(Env, ENV_SCALE + 4, 16.0f * RI.ProjectionScale);
    SetEnvFloat(Env, ENV_PROJECTION, RI.ProjectionScale);

    // The 1.06 widens the angle itself, so 90 degrees becomes 95.4. A shadow projector's field of
    // view is taken as it is.
    FLOAT Fov = 90.0f * 1.06f;
    if (RI.bShadowTargetActive && RI.ShadowProjector)
        Fov = (FLOAT)RI.ShadowProjector->ProjectionFov;
    else if (RI.LockedViewport && RI.LockedViewport->Actor)
        Fov = RI.LockedViewport->Actor->FieldOfView * 1.06f;
    // A field of view with no projection counts as 90 degrees.
    if (!(Fov > 0.0f && Fov < 179.0f))
        Fov = 90.0f;
    // Fov is a full angle in degrees, so PI / 360 gives half of it in radians: 90 degrees yields a
    // tangent of 1.
    const FLOAT Tx = std::tan(Fov * PI / 360.0f);
    const FLOAT Ty = Tx * (RI.ViewSize[0] > 0.0f ? RI.ViewSize[1] / RI.ViewSize[0] : 1.0f);
    // A GuardBand of 1.2 gives Band = 27306.7 and K = 6.67. The side planes below are opened by K,
    // so geometry is cut only well outside the view, not at its edge.
    const FLOAT Band = 32768.0f / GuardBand, K = Band / 4096.0f;
    SetEnvFloat(Env, ENV_GUARD_BAND, Band);
    SetEnvFloat(Env, ENV_GUARD_BAND + 4, K);
    SetEnvFloat(Env, ENV_GUARD_BAND + 8, K);
    // All five planes pass through the camera, hence W = 0, and their normals point outwards: a
    // point in view has y - Ty * K * z below zero. The first one rejects what lies behind the
    // camera.
    const FPlane Planes[5] = {FPlane(0, 0, -1, 0), FPlane(0, 1, -Ty * K, 0), FPlane(0, -1, -Ty * K, 0),
                              FPlane(1, 0, -Tx * K, 0), FPlane(-1, 0, -Tx * K, 0)};
    for (INT p = 0; p < 5; p++)
        PutPlane(Env + ENV_GUARD_PLANES + 16 * p, Planes[p]);
}

// The four light records: directional lights first (the direction towards
// the light, mesh-local and unit), then point lights (mesh-local position,
// radius and 2 / radius); each with 128 x its colour x the modulation.
void SetLights(BYTE* Env, FDynamicLight* const (&Lights)[4])
{
    // Directional lights are counted beforehand because point lights are stored behind them
    // whatever the order of the input. For {point, directional, null, point} the directional light
    // takes record 0, the point lights records 1 and 2, and the counts become 1 and 2.
    INT Directional = 0;
    for (FDynamicLight* L : Lights)
        Directional += L && L->Effect() == 20;
    const FMatrix WorldToLocal = SavedLocalToWorld.Inverse();
    INT D = 0, P = 0;
    for (INT i = 0; i < 4 && D + P < 4; i++)
    {
        const FDynamicLight* L = Lights[i];
        if (!L)
            continue;
        BYTE* Record;
        if (L->Effect() == 20)
        {
            // The inverse matrix also carries the actor's scale, so the direction has to be made
            // unit again after the transform. A direction too short to divide by is stored
            // unnormalised.
            FVector Dir = WorldToLocal.TransformNormal(-L->Direction);
            const FLOAT Size2 = Dir.SizeSquared();
            if (Size2 >= 1e-7f)
                Dir = Dir * (1.0f / std::sqrt(Size2));
            Record = Env + ENV_LIGHTS + ENV_LIGHT_BYTES * D++;
            PutVector(Record + 16, Dir, 0.0f);
        }
        else
        {
            Record = Env + ENV_LIGHTS + ENV_LIGHT_BYTES * (Directional + P++);
            PutVector(Record, WorldToLocal.TransformFVector(L->Position), 1.0f);
            PutVector(Record + 16, FVector(L->Radius, 0.0f, 2.0f / L->Radius), 0.0f);
        }
        // On the GS a colour of 128 modulates a texture by 1.0, so a light colour of 1 at full
        // modulation leaves the texture at its own brightness.
        const FLOAT M = 128.0f * SavedLightModulate;
        PutVector(Record + 32, FVector(M * L->Color.X, M * L->Color.Y, M * L->Color.Z), 0.0f);
    }
    SetEnvInt(Env, ENV_DIRECTIONAL_COUNT, D);
    SetEnvInt(Env, ENV_POINT_COUNT, P);
}

// Adds the environment block, then the section's patches: through the
// instance's colour chain (its entry for the section), else one call each.
void SendSection(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex)
{
    // Room is made before the environment goes in, so this flush cannot fall between the
    // environment and the patches that need it.
    if (!DmaHalfEmpty())
        FlushDMA(1, 0);
    FDeferredRenderer& R = CurrentDeferredRenderer();
    R.AddUniqueData(VU1StaticMeshEnv, VU1_STATIC_MESH_ENV_BYTES, 0);
    if (Instance)
    {
        // The table holds one 32-bit address per section, so section 3 is read at byte 12. Nothing
        // is checked here: RenderStaticMesh has already built a missing table and turned away
        // section indices out of range.
        DWORD Entry;
        std::memcpy(&Entry, static_cast<BYTE*>(Instance->PS2LightingData) + 4 * SectionIndex, 4);
        R.AddStaticData(Addr32ToPtr<BYTE>(Entry));
        return;
    }
    void* Block = Mesh->Sections(SectionIndex).PS2Data;
    // Block must not be null; RenderStaticMesh returns before this for a section without PS2Data.
    FVU1StaticMeshPatch* Patch = SectionFirstPatch(Block);
    for (INT p = 0, Count = SectionPatchCount(Block); p < Count; p++, Patch = Patch->Next())
        R.AddStaticData(Patch);
}

// What an environment-map pass with a mask changes and its second pass
// restores: ambient, light counts, texture scale words, texture matrix.
struct FKeptEnv
{
    BYTE Ambient[12], Counts[8], Scale[16], Matrix[64];
    void Keep(const BYTE* Env)
    {
        std::memcpy(Ambient, Env + ENV_AMBIENT, 12);
        std::memcpy(Counts, Env + ENV_DIRECTIONAL_COUNT, 8);
        std::memcpy(Scale, Env + ENV_TEXTURE_SCALE, 16);
        std::memcpy(Matrix, Env + ENV_TEXTURE_MATRIX, 64);
    }
    void Restore(BYTE* Env) const
    {
        std::memcpy(Env + ENV_AMBIENT, Ambient, 12);
        std::memcpy(Env + ENV_DIRECTIONAL_COUNT, Counts, 8);
        std::memcpy(Env + ENV_TEXTURE_SCALE, Scale, 16);
        std::memcpy(Env + ENV_TEXTURE_MATRIX, Matrix, 64);
    }
};
// Holds values only within one RenderStaticMesh call: Keep runs before the first masked pass and
// Restore in the second.
FKeptEnv GKeptEnv;

// Whether A equals B and C equals D bit for bit: the words' differences
// gathered with one branch (a compare stopping at each word costs more).
bool SameBits(const FMatrix& A, const FMatrix& B, const FMatrix& C, const FMatrix& D)
{
    // Comparing bits rather than floats means that +0 and -0 differ, which costs no more than a
    // fresh product, while a matrix holding a NaN still matches itself.
    QWORD Diff = 0;
    for (size_t i = 0; i < sizeof(FMatrix); i += 8)
    {
        QWORD Wa, Wb, Wc, Wd;
        std::memcpy(&Wa, (const BYTE*)&A + i, 8);
        std::memcpy(&Wb, (const BYTE*)&B + i, 8);
        std::memcpy(&Wc, (const BYTE*)&C + i, 8);
        std::memcpy(&Wd, (const BYTE*)&D + i, 8);
        Diff |= (Wa ^ Wb) | (Wc ^ Wd);
    }
    return Diff == 0;
}

// Local-to-world times world-to-camera, remembered for the matrices it was
// made of (the sections of one actor share them).
struct FLocalToCamera
{
    FMatrix LocalToWorld, WorldToCamera, Product;
    bool bValid = false;
    const FMatrix& Of(const FMatrix& L, const FMatrix& C)
    {
        // Both inputs have to match, since a camera move alone makes the product stale. The
        // returned reference shows the new product after the next miss, so callers should copy it
        // at once, as PutMatrix does.
        if (!bValid || !SameBits(L, LocalToWorld, C, WorldToCamera))
        {
            LocalToWorld = L;
            WorldToCamera = C;
            Product = L * C;
            bValid = true;
        }
        return Product;
    }
};
FLocalToCamera GLocalToCamera;
} // namespace

void SetEnvProjectorPlanes(BYTE* Env, const AProjector& Projector)
{
    // Plane coefficients go through the inverse transpose of the matrix that carries points; the
    // plain matrix would tilt the planes under scaling and misplace them under translation.
    const FMatrix ToCamera = SavedWorldToCamera.Inverse().Transpose();
    static constexpr INT Order[4] = {2, 4, 3, 1};
    for (INT k = 0; k < 4; k++)
    {
        // W keeps its sign while the normal is turned, so the four numbers dotted with (x, y, z,
        // 1) give W - N.P. A plane with normal (1, 0, 0) and W = 10 becomes (-1, 0, 0, 10), which
        // is 6 at x = 4.
        const FPlane& P = Projector.VolumePlanes[Order[k]];
        PutPlane(Env + ENV_PROJECTOR_PLANES + 16 * k, ToCamera.TransformFPlane(FPlane(-P.X, -P.Y, -P.Z, P.W)));
    }
}

void SetEnvHeatView(BYTE* Env, const FMatrix& LocalToCamera)
{
    // The camera's forward axis in local space: the gradient of camera z.
    FVector View(-LocalToCamera.M[0][2], -LocalToCamera.M[1][2], -LocalToCamera.M[2][2]);
    // The z column was negated above, so the vector points the way camera z falls: (0, 0, -1) for
    // an identity matrix. Dividing by its length removes the actor's scale.
    const FLOAT Size2 = View.SizeSquared();
    View = Size2 < 1e-7f ? FVector(0, 0, 0) : View * (1.0f / std::sqrt(Size2));
    PutVector(Env + ENV_HEAT_VIEW, View, 0.0f);
}

void FPSX2RenderInterface::UpdateVU1StaticMeshEnv(FVU1StaticMeshEnv& Env, INT Lighting, INT& ViewportChanged,
                                                  FLOAT GuardBand)
{
    // The flag is the caller's own entry, taken by reference and cleared here, so these terms are
    // rebuilt once per viewport change and otherwise stay in the block from earlier draws.
    if (ViewportChanged)
    {
        ViewportChanged = 0;
        SetViewportTerms(Env, *this, GuardBand);
    }
    // The last plane index, not a count: 4 covers the five guard planes 0 to 4. A projector pass
    // raises it to 8 to take in its four side planes.
    SetEnvInt(Env, ENV_LAST_PLANE, 4);
    SetEnvFloat(Env, ENV_DEPTH_BIAS, 0.0f);
    SetAmbient(Env, 0.0f, 0.0f, 0.0f);
    // No lights unless lit (the counts of an earlier draw would light this
    // mesh with records made for another).
    SetEnvInt(Env, ENV_DIRECTIONAL_COUNT, 0);
    SetEnvInt(Env, ENV_POINT_COUNT, 0);

    std::memset(Env + ENV_MODIFIER, 0, 32);
    // The cast makes Mode signed, so values of 128 and up count as negative and leave the modifier
    // zeroed.
    if (const UEModifier* Modifier = CurrentMeshModifier; Modifier && (SBYTE)Modifier->Mode > 0)
    {
        const FLOAT* Param = Modifier->Parameters;
        // A phase in radians that runs with time: Param[1] is turns per second, so 0.5 after 3
        // seconds gives 9.42.
        SetEnvFloat(Env, ENV_MODIFIER, Param[1] * 2.0f * PI * (FLOAT)appSeconds());
        SetEnvFloat(Env, ENV_MODIFIER + 4, 1.0f / Param[2]);
        SetEnvFloat(Env, ENV_MODIFIER + 8, Param[0]);
        for (INT i = 3; i < 7; i++)
            SetEnvFloat(Env, ENV_MODIFIER + 12 + 4 * (i - 3), Param[i]);
        SetEnvInt(Env, ENV_MODIFIER + 28, (SBYTE)Modifier->Mode);
    }

    if (Lighting)
    {
        // With lighting off, or into the shadow target, the light records are not touched and a
        // flat 64 stands in for them.
        if (!LightingEnabled || bShadowTargetActive)
            SetAmbient(Env, 64.0f, 64.0f, 64.0f);
        else
        {
            // The half brings a 0-255 colour to the scale where 128 means 1.0: 255 at a modulation
            // of 1 becomes 127.5.
            const FLOAT Half = SavedLightModulate * 0.5f;
            SetAmbient(Env, AmbientColor.R * Half, AmbientColor.G * Half, AmbientColor.B * Half);
            SetLights(Env, Lights);
        }
    }

    SetEnvFloat(Env, ENV_INSTANCE_COLOUR, 1.0f);
    SetEnvFloat(Env, ENV_PAN, SavedUPan);
    SetEnvFloat(Env, ENV_PAN + 4, SavedVPan);
    SetEnvFloat(Env, ENV_ONE, 1.0f);
    std::memset(Env + ENV_BUMP, 0, 48);

    if (bHeatVision)
    {
        // Replaces whatever the lighting step wrote, so heat vision shows no scene light even when
        // the caller asked for lighting. Without the heat table the draw goes on to the ordinary
        // program choice below.
        SetAmbient(Env, 128.0f, 128.0f, 128.0f);
        SetEnvInt(Env, ENV_DIRECTIONAL_COUNT, 0);
        SetEnvInt(Env, ENV_POINT_COUNT, 0);
        if (bHeatTableActive)
        {
            // The last two of these are starting values; RenderStaticMesh overwrites them after
            // this call.
            const FLOAT Heat[] = {1000.0f, 0.05f, 10.0f, -0.001f};
            std::memcpy(Env + ENV_HEAT_DISTANCE, Heat, 16);
            const FLOAT Levels[] = {0.064f, 80.0f, 210.0f};
            std::memcpy(Env + ENV_HEAT_LEVELS, Levels, 12);
            SetEnvHeatView(Env, SavedLocalToWorld * SavedWorldToCamera);
            UseVU1Program(VU1_PROGRAM_THERMAL);
            return;
        }
    }
    UseVU1Program(bGlowTargetActive ? VU1_PROGRAM_GLOW : VU1_PROGRAM_STATIC_MESH);
}

void FPSX2RenderInterface::SetEnvMap(FVU1StaticMeshEnv& Env)
{
    const bool Mask = SavedEnvMapMask != 0;
    // With a mask the environment map is the first layer and goes down opaque; without one it is
    // blended over the material already drawn.
    const DWORD Flags = Mask ? 0u : (DWORD)PS2PF_Translucent;
    FTexItem* Item = UploadTexture(SavedEnvMap ? SavedEnvMap->GetRenderInterface() : nullptr, Flags, 0, 0);
    // A masked pass goes on without a texture, because the pass after it still has to draw the
    // material; SetsTexture then decides whether this one is textured.
    if (!Item && !Mask)
    {
        if (!GEnvMapWarned)
        {
            GEnvMapWarned = true;
            GLog->Logf(NAME_Warning, "SetEnvMap: the environment map %s cannot be made resident",
                       GetFullNameSafe(SavedEnvMap));
        }
        return;
    }
    SetTextureRegs(Item, SMMip, (INT)Flags, 0, dmaPtr, 0, TEXREGS_Immediate);
    SetEnvTextured(Env, SetsTexture(Item));
    SetTextureScale(Env, *this);
    SetEnvInt(Env, ENV_PASS, -1);
    SetEnvInt(Env, ENV_CLIP_SWITCH, 0);
}

void FPSX2RenderInterface::RenderStaticMesh(UStaticMesh* Mesh, UStaticMeshInstance* Instance, INT SectionIndex,
                                            INT ProjectorPass)
{
    // Done before the early returns, so the chain exists even if the first draw is hidden, and
    // SendSection can rely on it.
    if (Instance && !Instance->PS2LightingData)
        PreCachePS2StaticMeshLighting(Mesh, Instance);
    if (HideStaticMesh)
        return;
    // A section the device could not convert has nothing to draw.
    if (SectionIndex < 0 || SectionIndex >= Mesh->Sections.Num() || !Mesh->Sections(SectionIndex).PS2Data)
        return;
    // Comes before the saved texture and flags are read below, so the shadow target is drawn with
    // the caster's texture and not the section's own.
    if (bShadowTargetActive)
        SetMaterial(ShadowCasterTexture ? ShadowCasterTexture : PureBlackTexture, nullptr, nullptr);

    BYTE* const Env = VU1StaticMeshEnv;
    SetEnvDoubleBuffer(Env, VU1_MESH_BUFFER_OFFSET, VU1_MESH_BUFFER_BASE);
    const INT Lighting = !(SavedSelfIllumination || bHeatVision || NoDynamicLighting || ProjectorPass);
    UpdateVU1StaticMeshEnv(VU1StaticMeshEnv, Lighting, ViewportChanged[VIEWPORT_CHANGED_STATIC_MESH], 1.2f);

    if (ProjectorPass)
    {
        SetEnvInt(Env, ENV_LAST_PLANE, 8);
        if (SavedProjector)
            SetEnvProjectorPlanes(Env, *SavedProjector);
        SetAmbient(Env, 128.0f, 128.0f, 128.0f);
        SetEnvFloat(Env, ENV_DEPTH_BIAS, GetEnvFloat(Env, ENV_DEPTH_BIAS) + 100.0f);
    }
    if (bNightVision)
        AddToAmbient(Env, 32.0f);
    if (bHeatVision && bHeatTableActive)
    {
        SetEnvFloat(Env, ENV_HEAT_DISTANCE + 12, 0.0f);
        // HeatIntensity 16 gives 0 and 255 gives 0.7.
        SetEnvFloat(Env, ENV_HEAT_DISTANCE + 8, 0.7f * (HeatIntensity - 16) / 239.0f);
    }
    if (bBumpActive && BumpPass == 2)
    {
        SetEnvInt(Env, ENV_BUMP, 1);
        SetEnvInt(Env, ENV_BUMP + 4, 2);
        SetEnvFloat(Env, ENV_BUMP + 8, 0.01f * BumpScale);
        // The first point light's record, when there is one.
        const INT Points = GetEnvInt(Env, ENV_POINT_COUNT), First = GetEnvInt(Env, ENV_DIRECTIONAL_COUNT);
        std::memset(Env + ENV_BUMP + 16, 0, 16);
        // Point records start right behind the directional ones, so the directional count is the
        // index of the first. Only its position is copied; with no point light the field stays
        // zero.
        if (Points > 0)
            std::memcpy(Env + ENV_BUMP + 16, Env + ENV_LIGHTS + ENV_LIGHT_BYTES * First, 12);
    }

    if (ProjectorPass)
        SetShadowBufferTextureRegs(SavedTextureInfo[0], SMMip, (INT)SavedPolyFlags, 0, dmaPtr, TEXREGS_Immediate);
    else
        SetTextureRegs(SavedTextureInfo[0], SMMip, (INT)SavedPolyFlags, 0, dmaPtr, 0, TEXREGS_Immediate);
    // The shadow buffer always textures; a section without a texture (no
    // material and no default one) draws untextured.
    SetEnvTextured(Env, ProjectorPass || SetsTexture(SavedTextureInfo[0]));
    SetTextureScale(Env, *this);
    // The product is taken from the cache since sections of one actor pass the same two matrices
    // in a row.
    PutMatrix(Env + ENV_LOCAL_TO_CAMERA, GLocalToCamera.Of(SavedLocalToWorld, SavedWorldToCamera));
    // An actor wholly inside the overflow frustum needs no clipping.
    SetEnvInt(Env, ENV_CLIP_SWITCH, GStaticMeshNoClip);
    if (ProjectorPass)
        PutMatrix(Env + ENV_TEXTURE_MATRIX, SavedLocalToWorld * SavedTextureMatrix);
    SetEnvInt(Env, ENV_PASS, ProjectorPass);
    // One of the two colours is always zero: an instance brings per-vertex colours through its
    // chain, and a mesh without one gets a constant 128, which leaves the texture unchanged.
    SetEnvFloat(Env, ENV_INSTANCE_COLOUR, Instance ? 1.0f : 0.0f);
    SetEnvFloat(Env, ENV_CONSTANT_COLOUR, Instance ? 0.0f : 128.0f);

    // These modes take a single pass and never look at the environment map.
    if (bHeatVision || bShadowTargetActive || ProjectorPass)
    {
        SendSection(Mesh, Instance, SectionIndex);
        return;
    }
    const INT Passes = SavedEnvMap ? 2 : 1;
    // Read once before the loop because the second masked pass clears SavedEnvMapMask. Unmasked,
    // pass 0 draws the material and pass 1 the environment map over it; masked, the order is
    // reversed and the material is blended over the map.
    const bool Mask = SavedEnvMap && SavedEnvMapMask;
    // Has to come after the last field is filled in and before SetEnvMap, or the second pass would
    // restore unfinished or environment-map values.
    if (Mask)
        GKeptEnv.Keep(Env);
    for (INT Pass = 0; Pass < Passes; Pass++)
    {
        EnvMapPass = Pass;
        if (Mask && Pass == 0)
            SetEnvMap(VU1StaticMeshEnv);
        else if (Mask)
        {
            // The material is set again first, since the registers on the next lines are built
            // from the texture info and the environment map was the last texture set. Restore
            // brings back the matching texture scales, so SetTextureScale is not called here.
            SetMaterial(SavedMaterial, nullptr, nullptr);
            GKeptEnv.Restore(Env);
            SetTextureRegs(SavedTextureInfo[0], SMMip, PS2PF_Translucent, 0, dmaPtr, 0, TEXREGS_Immediate);
            SetEnvTextured(Env, SetsTexture(SavedTextureInfo[0]));
            SavedEnvMapMask = 0;
        }
        else if (Pass == 1)
            SetEnvMap(VU1StaticMeshEnv);
        SendSection(Mesh, Instance, SectionIndex);
    }
    EnvMapPass = -1;
}
