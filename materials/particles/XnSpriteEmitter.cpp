/*
 * Draws each live particle as one textured quad, written straight into patches for the PS2's VU1.
 * RenderParticles sets the transform and the owner's shared material, then loops: it reserves
 * patches, has FillVertexBuffer write quads into them and submits them. Two members link those
 * steps: RenderData points at the current reservation, and BatchFirstSlot tells where in the pool
 * the next batch resumes. The helpers for the transform and the material serve other particle
 * emitters too.
 */
#include "materials/particles/XnSpriteEmitter.h"

#include <algorithm>
#include <cmath>

#include "console/Vu1ParticlePatch.h"
#include "core/XnCoords.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "materials/particles/XnParticleSystem.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2Particles.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"

IMPLEMENT_CLASS(USpriteEmitter)

namespace
{
// Directions shorter than this have none.
constexpr FLOAT SpriteTinyLength = 1e-7f;
// The quads of one patch.
constexpr INT SpritePatchVertices = VU1_PARTICLE_PATCH_VERTICES;

FVector SpriteUnit(const FVector& V)
{
    // The limit is compared with the squared length here, so vectors shorter than about 0.0003
    // become zero. SpriteNormalOrSame compares the length itself and hands a short vector back
    // unchanged.
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < SpriteTinyLength ? FVector(0, 0, 0) : V * (1.0f / appSqrt(SizeSquared));
}

// V normalised when it is long enough, else as it is.
FVector SpriteNormalOrSame(const FVector& V)
{
    const FLOAT Size = V.Size();
    return Size >= SpriteTinyLength ? V * (1.0f / Size) : V;
}

bool SpriteIsLive(const FParticle& P) { return (P.Flags & PTF_Active) != 0; }

INT CountLiveParticles(const UParticleEmitter& E)
{
    INT Count = 0;
    // The smaller of the two bounds the scan, so a count larger than the pool reads nothing past
    // its end.
    const INT Slots = std::min(E.ActiveParticles, E.Particles.Num());
    for (INT i = 0; i < Slots; i++)
        Count += SpriteIsLive(E.Particles(i));
    return Count;
}

// The camera's frame in the emitter's space, and the facing normal.
struct FSpriteFrame
{
    FVector Location, Up, Right, Forward, Normal;
};

FSpriteFrame SpriteCameraFrame(const USpriteEmitter& E, FLevelSceneNode* SceneNode)
{
    FSpriteFrame F{};
    if (SceneNode)
    {
        F.Location = SceneNode->ViewOrigin;
        // The axes are differences between deprojected points, which cancels the view's position.
        // Their lengths don't matter, as they are normalised before the return.
        const FVector P0 = SceneNode->Deproject(FPlane(0, 0, 0, 1));
        F.Up = SceneNode->Deproject(FPlane(0, -1000, 0, 1)) - P0;
        F.Right = SceneNode->Deproject(FPlane(1000, 0, 0, 1)) - P0;
        F.Forward = F.Right ^ F.Up;
    }
    const AEmitter* Owner = E.Owner;
    if (E.CoordinateSystem == PCS_Relative && Owner)
    {
        // Dividing by the rotation gives the inverse turn, from world space into the owner's. The
        // location is first made relative to the owner; the axes are directions and are only
        // turned.
        const FCoords Local = GMath.IdentityCoords / Owner->Rotation;
        F.Location = (F.Location - Owner->Location).TransformVectorBy(Local);
        F.Up = F.Up.TransformVectorBy(Local);
        F.Right = F.Right.TransformVectorBy(Local);
        F.Forward = F.Forward.TransformVectorBy(Local);
    }
    F.Normal = E.UnitFacingNormal;
    if (E.OrientationSource == POS_Owner && Owner)
    {
        FCoords Turned = GMath.IdentityCoords;
        Turned *= Owner->Rotation;
        F.Normal = F.Normal.TransformVectorBy(Turned);
    }
    F.Up = SpriteNormalOrSame(F.Up);
    F.Right = SpriteNormalOrSame(F.Right);
    F.Forward = SpriteNormalOrSame(F.Forward);
    return F;
}

// The cell of the texture grid a particle shows: its rectangle, and whether
// it was picked by age (the cross-fade applies only then).
struct FSpriteCell
{
    FLOAT S0 = 0, S1 = 1, T0 = 0, T1 = 1;
    INT Index = 0;
    bool bByAge = false;
};

FSpriteCell SpriteCellOf(const USpriteEmitter& E, const FParticle& P, FLOAT RelTime, SQWORD Total)
{
    FSpriteCell C;
    // Without a grid in both directions the default cell stands, which is the whole texture; this
    // also keeps zero out of the divisions below.
    if (!E.USubdivisions || !E.VSubdivisions)
        return C;
    SQWORD i;
    // A subdivision other than -1 was fixed for the particle and overrides its age. With neither a
    // fixed cell nor a lifetime there is nothing to pick by, so the whole texture shows.
    if (P.Subdivision != -1)
        i = P.Subdivision;
    else if (P.MaxLifetime == 0.0f)
        return C;
    else
    {
        C.bByAge = true;
        if (E.bSubdivisionScale)
        {
            // Each entry is the relative age at which its cell ends. With 0.25, 0.5 and 1, an age
            // of 0.4 picks cell 1; an age past the last entry leaves the entry count, which the
            // clamp below limits.
            i = E.SubdivisionScale.Num();
            for (INT j = 0; j < E.SubdivisionScale.Num(); j++)
                if (RelTime <= E.SubdivisionScale(j))
                {
                    i = j;
                    break;
                }
        }
        else if (E.SubdivisionEnd != 0)
        {
            // Start 4 and end 8 at relative age 0.6 give 4 + floor(2.4) = 6. A span below 2,
            // negative ones included, counts as one cell.
            const SQWORD Span = (SQWORD)E.SubdivisionEnd - E.SubdivisionStart;
            i = E.SubdivisionStart + (SQWORD)std::floor(RelTime * (FLOAT)(Span >= 2 ? Span : 1));
        }
        else
            i = (SQWORD)std::floor(RelTime * (FLOAT)Total);
        // At relative age 1 a grid of 16 would give cell 16, so it is held at 15.
        i = std::clamp<SQWORD>(i, 0, std::max<SQWORD>(Total - 1, 0));
    }
    const FLOAT Du = 1.0f / (FLOAT)E.USubdivisions, Dv = 1.0f / (FLOAT)E.VSubdivisions;
    // Cells are numbered down the columns. In a grid 4 wide and 2 high, cell 5 is column 2, row 1:
    // S 0.5 to 0.75, T 0.5 to 1.
    const SQWORD Column = i / E.VSubdivisions, Row = i % E.VSubdivisions;
    C.S0 = (FLOAT)Column * Du;
    C.S1 = std::min(C.S0 + Du, 1.0f);
    C.T0 = (FLOAT)Row * Dv;
    C.T1 = std::min(C.T0 + Dv, 1.0f);
    C.Index = (INT)i;
    return C;
}

// The cross-fade's alpha of an age-picked cell: how far the particle is
// through its cell. Two equal scale entries leave nothing to fade through:
// the cell shows fully.
BYTE SpriteBlendAlpha(const USpriteEmitter& E, const FSpriteCell& C, FLOAT RelTime, SQWORD Total)
{
    FLOAT Fraction;
    // The scale needs more entries than there are cells: the cell index was clamped to the cell
    // count, so the lookups below then stay inside the array.
    if (E.bSubdivisionScale && Total < E.SubdivisionScale.Num())
    {
        // A cell lasts from the previous entry to its own. Between 0.25 and 0.5, relative age
        // 0.375 is halfway, which gives alpha 127.
        const FLOAT Lower = C.Index > 0 ? E.SubdivisionScale(C.Index - 1) : 0.0f;
        const FLOAT Upper = std::min(E.SubdivisionScale(C.Index), 1.0f);
        Fraction = Upper == Lower ? 1.0f : (RelTime - Lower) / (Upper - Lower);
    }
    else
    {
        // Without a usable scale the cells share the lifetime evenly: 8 cells at relative age
        // 0.3125 make 2.5, so the fade is at one half.
        const FLOAT Cells = RelTime * (FLOAT)Total;
        Fraction = Cells - std::floor(Cells);
    }
    return (BYTE)appTrunc(std::clamp(255.0f * Fraction, 0.0f, 255.0f));
}
} // namespace

/*-----------------------------------------------------------------------------
	Shared by the particle emitters' draws.
-----------------------------------------------------------------------------*/

void SetParticleLocalToWorld(const UParticleEmitter& E, FRenderInterface* RI)
{
    // Particles that are not relative to the owner already hold world positions, so identity is
    // right for them. Relative ones are turned first and then moved.
    FMatrix LocalToWorld = FMatrix::Identity;
    if (E.CoordinateSystem == PCS_Relative && E.Owner)
        LocalToWorld = FRotationMatrix(E.Owner->Rotation) * FTranslationMatrix(E.Owner->Location);
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);
}

void FillParticleMaterial(const UParticleEmitter& E, FLevelSceneNode* SceneNode, UMaterial* Material,
                          INT bBlendSubdivisions)
{
    // One material serves all the owner's emitters, so each field set here must be set for each
    // draw; one left out would keep the value of the emitter drawn before.
    UParticleMaterial* M = E.Owner ? E.Owner->ParticleMaterial : nullptr;
    if (!M)
        return;
    UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
    const APlayerController* Viewer = Viewport ? Viewport->Actor : nullptr;
    M->DrawStyle = E.DrawStyle;
    M->RenderMaterial = Viewer && Viewer->RenderMode == 7 ? nullptr : Material;
    M->bBlendBetweenSubdivisions = bBlendSubdivisions;
    M->bParticleSwitch = 1;
    M->bMeshParticles = 0;
    M->bAlphaTest = E.bAlphaTest;
    M->AlphaRef = E.AlphaRef;
    M->bAcceptsProjectors = E.bAcceptsProjectors;
    M->bZTest = E.bZTest;
    M->bZWrite = E.bZWrite;
    M->bWireframe = Viewport && Viewport->IsWire();
}

/*-----------------------------------------------------------------------------
	Streams.
-----------------------------------------------------------------------------*/

void FSpriteParticleVertexStream::GetStreamData(void* Dest)
{
    // The fill ignores the buffer passed to it and writes to the reserved patches; without a
    // reservation in RenderData it does nothing.
    if (Emitter)
        Emitter->FillVertexBuffer((FSpriteParticleVertex*)Dest, SceneNode);
}

void FSpriteParticleIndexBuffer::GetContents(void* Dest)
{
    _WORD* Out = (_WORD*)Dest;
    for (INT i = 0; i < ParticleCount; i++, Out += 6)
    {
        // Two triangles share the edge between the second and third vertex: particle 2 gives 8, 9,
        // 10 and 10, 9, 11. Indices are 16 bits wide, so the count may be at most 16384.
        const _WORD First = (_WORD)(4 * i);
        Out[0] = First;
        Out[1] = (_WORD)(First + 1);
        Out[2] = (_WORD)(First + 2);
        Out[3] = (_WORD)(First + 2);
        Out[4] = (_WORD)(First + 1);
        Out[5] = (_WORD)(First + 3);
    }
}

/*-----------------------------------------------------------------------------
	The emitter.
-----------------------------------------------------------------------------*/

USpriteEmitter::~USpriteEmitter() { ConditionalDestroy(); }

void USpriteEmitter::PostEditChange()
{
    UParticleEmitter::PostEditChange();
    // Released before Initialize, so the pool is set up afresh from the edited settings.
    CleanUp();
    Initialize(MaxParticles);
}

void USpriteEmitter::Initialize(INT InMaxParticles)
{
    UParticleEmitter::Initialize(InMaxParticles);
    // Cached for the draws: a new FacingNormal takes effect at the next Initialize. One too short
    // to have a direction becomes zero.
    UnitFacingNormal = SpriteUnit(FacingNormal);
    BatchFirstSlot = 0;
}

INT USpriteEmitter::UpdateParticles(FLOAT DeltaTime)
{
    const INT Live = UParticleEmitter::UpdateParticles(DeltaTime);
    const FRangeVector& S = StartSizeRange;
    // Both ends of a range are compared because Min may be the larger one. X up to 5 and Y up to 8
    // with a scale of 1.5 widen the box by 12 on each side; with uniform size Y is ignored and it
    // is 7.5.
    const FLOAT Largest = bUniformSize ? std::max(S.X.Min, S.X.Max)
                                       : std::max({S.X.Min, S.X.Max, S.Y.Min, S.Y.Max});
    const FLOAT Margin = MaxSizeScale * Largest;
    const FVector Grow(Margin, Margin, Margin);
    BoundingBox.Min -= Grow;
    BoundingBox.Max += Grow;
    BoundingBox.IsValid = 1;
    return Live;
}

INT USpriteEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode,
                                    TList<FDynamicLight*>* Lights, FRenderInterface* RI, INT GlowPass)
{
    if (GlowPass && !GlowMaterial)
        return 0;
    if (gGlowReflectOnlyMode)
        return 0;
    UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI, 0);
    if (!RI)
        return 0;
    if (RI->bHeatVision)
    {
        // Whatever the texture's modifiers wrap decides.
        UMaterial* Inner = Texture;
        // Modifiers can be nested, so they are peeled off until something else, or null, is left.
        while (UModifier* Modifier = Cast<UModifier>(Inner))
            Inner = Modifier->Material;
        if (Inner && Inner->bHiddenInThermal)
            return 0;
    }
    // Needed in the glow pass as well, although GlowMaterial is what gets drawn there.
    if (!Texture)
        return 0;
    const INT Count = CountLiveParticles(*this);
    if (!Count)
        return 0;

    // Declared for the draw, though this device takes the patches instead.
    FSpriteParticleVertexStream Stream(this, Count, SceneNode);
    FSpriteParticleIndexBuffer Indices(Count);

    SetParticleLocalToWorld(*this, RI);
    FillParticleMaterial(*this, SceneNode, GlowPass ? GlowMaterial : Texture,
                         bBlendSubdivisions && !bRandomSubdivision);
    const FSphere NoSphere(FVector(0, 0, 0), 0.0f);
    RI->bPassThrough = 1;
    RI->EnableLighting(0, 1, 0, nullptr, 0, NoSphere);
    RI->SetMaterial(Owner ? (UMaterial*)Owner->ParticleMaterial : nullptr, nullptr, nullptr);

    // A reservation holds at most ten patches: more particles draw in
    // batches, each its own run of patches and draw.
    INT Drawn = 0;
    BatchFirstSlot = 0;
    while (Drawn < Count)
    {
        const INT Batch = std::min(Count - Drawn, SPRITE_BATCH_PARTICLES);
        FVU1ParticleData Data{};
        // A failed reservation ends the drawing, but the batches already submitted stand and are
        // counted in the result.
        if (!AllocatePS2ParticlePatches(Batch, 4, &Data))
            break;
        // Points at a local of this loop, so it must be cleared again before Data goes out of
        // scope.
        RenderData = &Data;
        FillVertexBuffer(nullptr, SceneNode);
        PSX2Render_RenderEmitter(&Data, 0, DrawStyle);
        RenderData = nullptr;
        Drawn += Batch;
    }
    // Kept before the reset: it is the slot after the last one visited, so the heat haze below
    // covers just the slots that were drawn, even when the loop broke off early.
    const INT DrawnEnd = BatchFirstSlot;
    BatchFirstSlot = 0;

    RI->bPassThrough = 1;
    RI->EnableLighting(0, 0, 0, nullptr, 0, NoSphere);
    RI->bPassThrough = 0;

    if (Drawn && Owner && Owner->bHeatHaze && PSX2RenderInterface)
        for (INT i = 0; i < DrawnEnd; i++)
        {
            const FParticle& P = Particles(i);
            if (SpriteIsLive(P))
                PSX2RenderInterface->HotAir.AddControlPosition(P.Location, std::max(P.Size.X, P.Size.Y));
        }
    return Drawn;
}

void USpriteEmitter::FillVertexBuffer(FSpriteParticleVertex*, FLevelSceneNode* SceneNode)
{
    // The reservation comes through RenderData, not the parameter, so the caller has to set it
    // first.
    const FVU1ParticleData* Data = (const FVU1ParticleData*)RenderData;
    if (!Data || !Data->FirstPatch || Data->NumPatches <= 0)
        return;
    const FSpriteFrame Frame = SpriteCameraFrame(*this, SceneNode);
    // Widened before multiplying, so a large grid cannot overflow 32 bits.
    const SQWORD Total = (SQWORD)USubdivisions * VSubdivisions;
    const bool bSpinning = bSpin;

    BYTE* Patch = Data->FirstPatch;
    BYTE* const End = Data->FirstPatch + (size_t)Data->NumPatches * VU1_PARTICLE_PATCH_BYTES;
    INT k = 0;
    const INT Slots = std::min(ActiveParticles, Particles.Num());
    INT Slot = std::max(BatchFirstSlot, 0);
    // Ends when the slots or the patches run out. Slot has then moved past the last particle
    // written, so the next batch neither repeats nor skips one.
    for (; Slot < Slots && Patch < End; Slot++)
    {
        const FParticle& P = Particles(Slot);
        if (!SpriteIsLive(P))
            continue;
        FColor C = P.Color;
        // A zero lifetime counts as relative age 0 instead of dividing by zero.
        const FLOAT RelTime = P.MaxLifetime == 0.0f ? 0.0f : std::clamp(P.Time / P.MaxLifetime, 0.0f, 1.0f);

        // The motion is the step since the old location; a particle that did not move has no
        // direction, and its quad shrinks to a point. The range test takes in the modes declared
        // between its two ends, so their order in the enum matters.
        FVector D(0, 0, 0);
        if (Facing == SF_FixedNormal)
            D = Frame.Normal;
        else if (Facing >= SF_UpAlongMotion && Facing <= SF_RightAlongMotionFixedNormal)
            D = SpriteNormalOrSame(P.Location - P.OldLocation);
        // In the first pair of modes, Cross is at right angles to both the motion and the line of
        // sight, turning the quad toward the viewer. The fixed normal pair leaves it unnormalised,
        // so that side narrows as the motion nears the normal: at 30 degrees it is half as long.
        FVector Cross(0, 0, 0);
        if (Facing == SF_UpAlongMotion || Facing == SF_RightAlongMotion)
            Cross = SpriteNormalOrSame(D ^ (P.Location - Frame.Location));
        else if (Facing == SF_UpAlongMotionFixedNormal || Facing == SF_RightAlongMotionFixedNormal)
            Cross = D ^ UnitFacingNormal;

        // U and R are half extents, since the corners lie at plus and minus each: a size of 5
        // makes a side of 10. A mode without a case leaves both zero.
        FVector U(0, 0, 0), R(0, 0, 0), Axis = Frame.Forward;
        switch (Facing)
        {
        case SF_Camera:
            // A camera-facing quad is square: X serves both directions and Y is not used.
            U = Frame.Up * P.Size.X;
            R = Frame.Right * P.Size.X;
            break;
        case SF_UpAlongMotion:
        case SF_UpAlongMotionFixedNormal:
            U = D * P.Size.Y;
            R = Cross * P.Size.X;
            break;
        case SF_RightAlongMotion:
        case SF_RightAlongMotionFixedNormal:
            U = Cross * P.Size.Y;
            R = D * P.Size.X;
            break;
        case SF_NormalAlongMotion:
        case SF_FixedNormal:
        {
            // Picks an axis well away from D so the cross product cannot vanish. A unit vector has
            // some component above 0.57: if neither X nor Y is, Z is, and the X axis serves.
            const FVector Reference = fabsf(D.X) > 0.57f   ? FVector(0, 1, 0)
                                      : fabsf(D.Y) > 0.57f ? FVector(0, 0, 1)
                                                           : FVector(1, 0, 0);
            U = (D ^ Reference) * P.Size.Y;
            R = SpriteUnit(D ^ U) * P.Size.X;
            // The quad lies across D, so spinning about D keeps it in its own plane.
            Axis = D;
            break;
        }
        default:
            break;
        }

        if (bSpinning)
        {
            // A full turn is 65536 units, and the mask wraps longer spins. A negative rate mirrors
            // the whole angle, start included: start 1000, rate -500 and age 2 give 2000, then
            // 63535.
            INT Angle = appTrunc(P.StartSpin.X + P.Time * fabsf(P.SpinRate.X) + 0.5f) & 0xFFFF;
            if (P.SpinRate.X < 0.0f)
                Angle = 65535 - Angle;
            U = U.RotateAngleAxis(Angle, Axis);
            R = R.RotateAngleAxis(Angle, Axis);
        }

        const FSpriteCell Cell = SpriteCellOf(*this, P, RelTime, Total);
        // The fade replaces the particle's own alpha, in the local copy of the colour.
        if (Cell.bByAge && bBlendSubdivisions)
            C.A = SpriteBlendAlpha(*this, Cell, RelTime, Total);

        // The PS2 takes 128 as full strength, so 255 is halved to 127.
        const INT Colour[4] = {C.R / 2, C.G / 2, C.B / 2, C.A / 2};
        const FVector& L = P.Location;
        // This order has to match S and T below: the corners at minus U take the larger T, so the
        // texture stands upright along U.
        const FVector Corners[4] = {L - U - R, L - U + R, L + U - R, L + U + R};
        const FLOAT S[4] = {Cell.S0, Cell.S1, Cell.S0, Cell.S1};
        const FLOAT T[4] = {Cell.T1, Cell.T1, Cell.T0, Cell.T0};
        for (INT v = 0; v < 4; v++)
            Vu1SetParticleVertex(Patch, k + v, Corners[v].X, Corners[v].Y, Corners[v].Z, S[v], T[v], Colour);
        k += 4;
        // Closes the patch once another quad would not fit. The CNT tag lets the DMA chain run on
        // into the patch that follows.
        if (k + 4 > SpritePatchVertices)
        {
            Vu1SetParticleCount(Patch, k);
            Vu1SetParticleTagId(Patch, VU1_PARTICLE_TAG_CNT);
            Patch += VU1_PARTICLE_PATCH_BYTES;
            k = 0;
        }
    }
    BatchFirstSlot = Slot;
    // The chain has to end on the last patch that holds quads. If the last quad filled its patch,
    // Patch already points one beyond it and must step back.
    if (k > 0)
    {
        Vu1SetParticleCount(Patch, k);
        Vu1SetParticleTagId(Patch, VU1_PARTICLE_TAG_CNT);
    }
    else if (Patch > Data->FirstPatch)
        Patch -= VU1_PARTICLE_PATCH_BYTES;
    else
        return; // nothing written: the reservation's own tags stand
    // Replaces the CNT tag written earlier, so the chain returns here instead of running into
    // unwritten patches.
    Vu1SetParticleTagId(Patch, VU1_PARTICLE_TAG_RET);
}
