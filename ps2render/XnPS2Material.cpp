/*
 * Turns a material, possibly wrapped in a chain of modifiers, into the Saved state and resident
 * textures that the next draw reads. SetMaterialOnce walks the chain to its base, clears the
 * state, walks again to gather texture matrices and final blends, then picks a bitmap by the
 * base's class and uploads it. Poly flags build up across these steps, so their order matters.
 * SavedLightmap is read at the end to decide on a second upload and so has to be set before
 * SetMaterial is called.
 */
#include "ps2render/XnPS2Material.h"

#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "world/XnLevel.h"

// When set, its answer replaces the level's TimeSeconds as the material time.
FLOAT (*GPSX2MaterialTime)() = nullptr;

namespace
{
// The time materials animate and pan at: the running level's.
FLOAT LevelTime()
{
    if (GPSX2MaterialTime)
        return GPSX2MaterialTime();
    UGameEngine* Engine = Cast<UGameEngine>(g_pEngine);
    return Engine && Engine->GLevel ? Engine->GLevel->TimeSeconds : 0.0f;
}

// Answers null when the class has no default object; the callers then have nothing to fall back
// on.
UMaterial* DefaultMaterial()
{
    // The class default is property data laid out as the class's objects.
    BYTE* Defaults = (BYTE*)UMaterial::StaticClass()->GetDefaultObject();
    return Defaults ? *(UMaterial**)(Defaults + STRUCT_OFFSET(UMaterial, DefaultMaterial)) : nullptr;
}

// The frame of an animated texture to draw now: at most one step per call,
// once 1 / frame rate has passed since the last step.
UTexture* AnimationFrame(UTexture* Texture, FLOAT Now)
{
    // The first frame's AnimCurrent and LastUpdateTime serve the whole sequence; the later frames'
    // own copies are not used.
    if (!Texture->AnimCurrent)
    {
        Texture->AnimCurrent = Texture;
        Texture->LastUpdateTime = FTime(Now);
    }
    UTexture* Current = Texture->AnimCurrent;
    const FLOAT Rate = Texture->MaxFrameRate;
    // Testing the rate first keeps 1 / Rate from dividing by zero; a rate of 0 holds the frame. At
    // rate 10 a step is due after 0.1 s. If 0.35 s have passed, the animation still moves one
    // frame and the remaining 0.25 s are dropped, because the time is set to Now.
    if (Current->AnimNext && Rate > 0.0f && Now - Texture->LastUpdateTime.GetFloat() >= 1.0f / Rate)
    {
        Texture->AnimCurrent = Current = Current->AnimNext;
        Texture->LastUpdateTime = FTime(Now);
    }
    return Current;
}

// The material a chain leads to after M: a modifier's material; a combiner
// wrapped in modifiers is drawn in one pass where no hand-over splits it (a
// projection over its receiver), so the chain goes on into its side that
// carries a texture, a constant colour carrying none. A bare combiner, and
// anything else, ends the chain.
UMaterial* NextInChain(UMaterial* M, bool bWrapped)
{
    if (UModifier* Modifier = Cast<UModifier>(M))
        return Modifier->Material;
    UCombiner* Combiner = bWrapped ? Cast<UCombiner>(M) : nullptr;
    if (!Combiner)
        return nullptr;
    for (UMaterial* Side : {Combiner->Material1, Combiner->Material2})
        if (Side && !Cast<UConstantMaterial>(Side))
            return Side;
    return nullptr;
}
} // namespace

// Adds to the flags already there instead of replacing them, so it can follow SetMaterial, as the
// two-pass drawing does, or run once for each final blend in a chain.
void ApplyFinalBlend(const UFinalBlend* Blend)
{
    switch (Blend->FrameBufferBlending)
    {
    case 1:
        SavedPolyFlags |= PS2PF_Modulated;
        break;
    case 2:
        SavedPolyFlags |= PS2PF_AlphaBlend;
        if (Blend->bZWrite && Blend->bZTest)
            SavedPolyFlags |= PS2PF_KeepZWrite;
        break;
    case 4:
    case 6:
        SavedPolyFlags |= PS2PF_Translucent;
        break;
    case 5:
        SavedPolyFlags |= PS2PF_Subtractive;
        break;
    case 7:
        SavedPolyFlags |= PS2PF_ColourMasked;
        break;
    default:
        break;
    }
    // With several final blends in a chain the innermost, applied last, decides the depth test.
    // One that does not write depth also takes back a KeepZWrite that an outer one set.
    SavedZTest = Blend->bZTest;
    if (!Blend->bZWrite)
        SavedPolyFlags &= ~(DWORD)PS2PF_KeepZWrite;
}

INT FPSX2RenderInterface::SetMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial)
{
    return SetMaterialOnce(Material, ErrorString, ErrorMaterial, true);
}

INT FPSX2RenderInterface::SetMaterialOnce(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial,
                                          bool bMayRetry)
{
    // Keeps the material as it was asked for: a null stays null here even when the default is
    // drawn in its place.
    SavedMaterial = Material;
    if (!Material && !(Material = DefaultMaterial()))
    {
        // Nothing to draw with: untextured, not with the last material's
        // texture.
        SavedTextureInfo[0] = SavedTextureInfo[1] = nullptr;
        return 0;
    }
    SavedMipBias = SavedMipScale = 0;
    UMaterial* Base = Material;
    // Only the first step passes false. A combiner given directly therefore ends the walk as its
    // own base, while one reached through a modifier is followed into a side.
    for (UMaterial* Next = NextInChain(Base, false); Next; Next = NextInChain(Base, true))
        Base = Next;
    if (Cast<UModifier>(Base)) // a modifier of nothing
        return 0;

    SavedZTest = 1;
    SavedPolyFlags = 0;
    SavedUPan = SavedVPan = 0.0f;
    SavedUScale = SavedVScale = 1.0f;
    SavedSelfIllumination = nullptr;
    SavedTextureMatrix = FMatrix::Identity;

    const FLOAT Now = LevelTime();
    // Retraces the walk above with the same wrapped flag, false for the first link alone, and so
    // arrives at Base. Passing false for a wrapped combiner would answer null and run past it.
    for (UMaterial* Link = Material; Link != Base; Link = NextInChain(Link, Link != Material))
    {
        UModifier* M = Cast<UModifier>(Link);
        // A link that is no modifier is a wrapped combiner, which adds no state of its own.
        if (!M)
            continue;
        if (UTexModifier* T = Cast<UTexModifier>(M))
        {
            FMatrix* Matrix = T->GetMatrix(Now);
            if (!Matrix)
                continue;
            if (Cast<UTexPanner>(T))
            {
                // The innermost panner's offsets win here, while the matrix product below takes in
                // every panner's matrix.
                SavedUPan = Matrix->M[2][0];
                SavedVPan = Matrix->M[2][1];
            }
            else if (UTexScaler* S = Cast<UTexScaler>(T))
            {
                // Stored as the reciprocal: a UScale of 2 gives 0.5. A scale of 0 gives 1 instead
                // of a division by zero.
                SavedUScale = S->UScale != 0.0f ? 1.0f / S->UScale : 1.0f;
                SavedVScale = S->VScale != 0.0f ? 1.0f / S->VScale : 1.0f;
            }
            UTexMatrix* Coordinates = Cast<UTexMatrix>(T);
            if (Coordinates && !Coordinates->TexCoordProjected)
            {
                // Parallel coordinates: the divisor stays 1 (the third
                // column would be the depth along the projection).
                FMatrix Parallel = *Matrix;
                Parallel.M[0][2] = Parallel.M[1][2] = Parallel.M[2][2] = 0.0f;
                Parallel.M[3][2] = 1.0f;
                SavedTextureMatrix = SavedTextureMatrix * Parallel;
            }
            else
                SavedTextureMatrix = SavedTextureMatrix * *Matrix;
        }
        else if (UFinalBlend* Blend = Cast<UFinalBlend>(M))
            ApplyFinalBlend(Blend);
    }

    // Cleared for every kind of base, because only the shader case sets them; a plain texture
    // would otherwise keep the last shader's specular map.
    SavedEnvMap = nullptr;
    SavedEnvMapMask = 0;
    UBitmapMaterial* Bitmap = nullptr;
    if (UShader* Shader = Cast<UShader>(Base))
    {
        Bitmap = Cast<UBitmapMaterial>(Shader->Diffuse);
        if (!Bitmap)
        {
            Bitmap = Cast<UBitmapMaterial>(Shader->SelfIllumination);
            if (!Bitmap)
                Bitmap = Cast<UBitmapMaterial>(Shader->CheckFallback());
            if (!Bitmap)
                Bitmap = Cast<UBitmapMaterial>(DefaultMaterial());
            // Applies whenever Diffuse is not a bitmap, whichever fallback was found; the alpha is
            // kept.
            AmbientColor = FColor(255, 255, 255, AmbientColor.A);
        }
        if (!Bitmap)
            return 0;
        if (UTexEnvMap* Env = Cast<UTexEnvMap>(Shader->Specular))
            SavedEnvMap = Cast<UBitmapMaterial>(Env->Material);
        else
            SavedEnvMap = Cast<UBitmapMaterial>(Shader->Specular);
        SavedEnvMapMask = Shader->SpecularityMask != nullptr;
        if (Shader->OutputBlending == 1)
            SavedPolyFlags |= PS2PF_Masked;
        else if (Shader->OutputBlending == 3)
            SavedPolyFlags |= PS2PF_Translucent;
        else if (Shader->OutputBlending == 0 && Shader->Opacity)
            SavedPolyFlags |= PS2PF_AlphaBlend;
        // A self-illumination bitmap takes the diffuse's place as the texture to upload, and its
        // clamp modes are the ones used below.
        SavedSelfIllumination = Cast<UBitmapMaterial>(Shader->SelfIllumination);
        if (SavedSelfIllumination)
            Bitmap = SavedSelfIllumination;
    }
    else if (UTexture* Texture = Cast<UTexture>(Base))
    {
        // A UTexture is also a UBitmapMaterial, so this case has to come before the plain one,
        // which would skip the animation, alpha flags and mip settings. These are read from the
        // frame drawn, not from the first texture.
        UTexture* Frame = AnimationFrame(Texture, Now);
        Bitmap = Frame;
        if (Frame->bMaskedAlpha)
            SavedPolyFlags |= PS2PF_Masked;
        if (Frame->bAlphaTexture)
            SavedPolyFlags |= PS2PF_AlphaBlend;
        SavedMipBias = Frame->LODBias;
        SavedMipScale = Frame->LODScale;
    }
    else if (UBitmapMaterial* Plain = Cast<UBitmapMaterial>(Base))
        Bitmap = Plain;
    else if (UParticleMaterial* Particle = Cast<UParticleMaterial>(Base))
    {
        Bitmap = Cast<UBitmapMaterial>(Particle->RenderMaterial);
        // Assigned, not added: flags gathered from final blends around a particle material are
        // discarded.
        SavedPolyFlags = PS2PF_Translucent;
        if (!Bitmap)
            return 0;
    }
    else if (UConstantColor* Constant = Cast<UConstantColor>(Base))
        return SetConstantColorMaterial(Material, Constant->Color, ErrorString, ErrorMaterial);
    else
        return 0;

    SavedUClamp = Bitmap->UClampMode == 1;
    SavedVClamp = Bitmap->VClampMode == 1;
    // The upload takes one clamp flag for both axes: with U clamped and V not, it is passed 1,
    // while the separate values stay in SavedUClamp and SavedVClamp.
    FTexItem* Item = UploadTexture(Bitmap->GetRenderInterface(), SavedPolyFlags, 0, SavedUClamp || SavedVClamp);
    SavedTextureInfo[0] = Item;
    if (!Item || !Item->CacheId)
    {
        SavedTextureInfo[1] = nullptr;
        // The default material once; when that cannot be made resident
        // either, the draw goes untextured.
        UMaterial* Default = DefaultMaterial();
        // The retry passes false, so the recursion goes one level deep at most. Comparing with
        // Material, which may already be the default put in for null, avoids trying the same
        // upload twice.
        if (bMayRetry && Default && Default != Material)
            return SetMaterialOnce(Default, nullptr, nullptr, false);
        SavedTextureInfo[0] = nullptr;
        return 0;
    }
    if (SavedLightmap)
    {
        // SavedTextureInfo[0] already points at this item, so it is held locked and marked as most
        // recently used while the lightmap is uploaded, then released.
        Item->Locked = 1;
        Item->LastUsed = ++timeCount;
        SavedTextureInfo[1] = UploadTexture(SavedLightmap, 0, 1, 0);
        Item->Locked = 0;
    }
    else
        SavedTextureInfo[1] = nullptr;
    // The answer speaks for the base texture alone; the lightmap's upload is not checked.
    return 1;
}
