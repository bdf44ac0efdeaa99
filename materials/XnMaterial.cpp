/*
 * Answers questions about a material tree by recursion: whether it loops back on itself, how large
 * it is, which UV streams it needs, whether it must be sorted and what to draw in its place. A
 * class looks at its own links and passes the question on to the materials behind them. The loop
 * check carries the current path in History; the other walks keep no such record and end only on a
 * tree without loops. Edits to shaders, combiners and modifiers mark the owning package modified.
 */
#include "materials/XnMaterial.h"

#include <algorithm>

#include "core/XnLazyArray.h"
#include "core/XnPackage.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UMaterial)
IMPLEMENT_CLASS(URenderedMaterial)
IMPLEMENT_CLASS(UConstantMaterial)
IMPLEMENT_CLASS(UConstantColor)
IMPLEMENT_CLASS(UShader)
IMPLEMENT_CLASS(UVertexColor)
IMPLEMENT_CLASS(UTexCoordMaterial)
IMPLEMENT_CLASS(UParticleMaterial)
IMPLEMENT_CLASS(UCombiner)
IMPLEMENT_CLASS(UModifier)
IMPLEMENT_CLASS(UFinalBlend)
IMPLEMENT_CLASS(UColorModifier)
IMPLEMENT_CLASS(UGPUSkinningMaterial)
IMPLEMENT_CLASS(UEFur)
IMPLEMENT_CLASS(UEBumpmap)
IMPLEMENT_CLASS(UEGlow)
IMPLEMENT_CLASS(UTexModifier)

/*-----------------------------------------------------------------------------
	UMaterial.
-----------------------------------------------------------------------------*/

UBOOL UMaterial::CheckCircularReferences(TArray<UMaterial*>& History)
{
    // History is a path, not a list of everything visited, so finding this material on it means a
    // real loop.
    if (History.FindItem(this) != INDEX_NONE)
        return 0;
    if (FallbackMaterial)
    {
        History.AddItem(this);
        if (!FallbackMaterial->CheckCircularReferences(History))
            return 0;
        // Taken off again on success, so a material shared by two branches is not mistaken for a
        // loop.
        History.Remove(History.Num() - 1);
    }
    return 1;
}

UBOOL UMaterial::CheckSub(UMaterial* Sub, TArray<UMaterial*>& History)
{
    return !Sub || Sub->CheckCircularReferences(History);
}

UMaterial* UMaterial::CheckFallback()
{
    // Follows the chain for as long as each material asks for its fallback and has one; a flagged
    // material with no fallback draws itself.
    if (!FallbackMaterial || !bUseFallback)
        return this;
    return FallbackMaterial->CheckFallback();
}

void UMaterial::Serialize(FArchive& Ar)
{
    if (GUglyHackFlags & HACK_LoadLazyAtOnce)
        return;
    UObject::Serialize(Ar);
}

void UMaterial::MarkPackageModified()
{
    // A material with no outer is its own top; the cast then gives null and nothing is marked.
    UObject* Top = this;
    while (Top->GetOuter())
        Top = Top->GetOuter();
    if (UPackage* Package = Cast<UPackage>(Top))
        Package->bModified = 1;
}

/*-----------------------------------------------------------------------------
	Shaders and combiners.
-----------------------------------------------------------------------------*/

UBOOL UShader::CheckCircularReferences(TArray<UMaterial*>& History)
{
    // The base check must come before this shader joins the path, or it would find the shader
    // there and report a loop.
    if (!UMaterial::CheckCircularReferences(History))
        return 0;
    History.AddItem(this);
    // Subs() indexes the members from Diffuse on, so the seven pointers must stay adjacent, with
    // nothing declared between them.
    for (INT i = 0; i < 7; i++)
        if (!CheckSub(Subs()[i], History))
            return 0;
    History.Remove(History.Num() - 1);
    return 1;
}

INT UShader::MaterialUSize()
{
    // Diffuse decides whenever it is set, even if its size is 0; SelfIllumination counts only
    // without it.
    if (Diffuse)
        return Diffuse->MaterialUSize();
    return SelfIllumination ? SelfIllumination->MaterialUSize() : 0;
}

INT UShader::MaterialVSize()
{
    if (Diffuse)
        return Diffuse->MaterialVSize();
    return SelfIllumination ? SelfIllumination->MaterialVSize() : 0;
}

UBOOL UShader::RequiresSorting()
{
    if (bNoSorting)
        return 0;
    switch (OutputBlending)
    {
    // With blending 0 only an Opacity material makes the shader sorted. IsTransparent returns this
    // same answer, so bNoSorting turns that off as well.
    case 0: return Opacity != nullptr;
    case 2:
    case 3:
    case 5:
    case 6: return 1;
    default: return 0;
    }
}

BYTE UShader::RequiredUVStreams()
{
    // Stream 0 is needed even by an empty shader; a sub-material that needs stream 1 makes the
    // mask 1 | 2 = 3.
    BYTE Mask = 1;
    for (INT i = 0; i < 7; i++)
        if (Subs()[i])
            Mask |= Subs()[i]->RequiredUVStreams();
    return Mask;
}

UMaterial* UShader::CheckFallback()
{
    if (!bUseFallback)
        return this;
    if (FallbackMaterial)
        return FallbackMaterial->CheckFallback();
    // Unlike the base, a flagged shader without a fallback gives way to its Diffuse, and the
    // result is null when that is missing too.
    return Diffuse ? Diffuse->CheckFallback() : nullptr;
}

void UShader::PostEditChange()
{
    UObject::PostEditChange();
    MarkPackageModified();
}

UBOOL UCombiner::CheckCircularReferences(TArray<UMaterial*>& History)
{
    if (!UMaterial::CheckCircularReferences(History))
        return 0;
    History.AddItem(this);
    // The test stops at the first input that fails, and returning without the Remove leaves the
    // failing path in History for the caller.
    if (!CheckSub(Material1, History) || !CheckSub(Material2, History) || !CheckSub(Mask, History))
        return 0;
    History.Remove(History.Num() - 1);
    return 1;
}

INT UCombiner::MaterialUSize()
{
    // Each axis takes its own maximum, so inputs of 256x64 and 128x128 give 256x128, a size
    // neither of them has.
    return std::max(Material1 ? Material1->MaterialUSize() : 0, Material2 ? Material2->MaterialUSize() : 0);
}

INT UCombiner::MaterialVSize()
{
    return std::max(Material1 ? Material1->MaterialVSize() : 0, Material2 ? Material2->MaterialVSize() : 0);
}

BYTE UCombiner::RequiredUVStreams()
{
    // A missing input still counts as stream 0: no Material1 and a Material2 that needs stream 2
    // give 1 | 4 = 5.
    return (BYTE)((Material1 ? Material1->RequiredUVStreams() : 1) | (Material2 ? Material2->RequiredUVStreams() : 1));
}

void UCombiner::PostEditChange()
{
    UObject::PostEditChange();
    MarkPackageModified();
}

/*-----------------------------------------------------------------------------
	Modifiers.
-----------------------------------------------------------------------------*/

UBOOL UModifier::CheckCircularReferences(TArray<UMaterial*>& History)
{
    if (!UMaterial::CheckCircularReferences(History))
        return 0;
    History.AddItem(this);
    if (!CheckSub(Material, History))
        return 0;
    History.Remove(History.Num() - 1);
    return 1;
}

void UModifier::PostEditChange()
{
    UObject::PostEditChange();
    MarkPackageModified();
}

UBOOL UFinalBlend::RequiresSorting()
{
    // Judged by this blend's own mode, without asking the wrapped material as UModifier does.
    // Modes 0 and 9 are not sorted.
    return !bNoSorting && FrameBufferBlending >= 1 && FrameBufferBlending <= 6;
}

void UFinalBlend::PostEditChange()
{
    UObject::PostEditChange();
    MarkPackageModified();
}

BYTE UTexModifier::RequiredUVStreams()
{
    BYTE Mask = Material ? Material->RequiredUVStreams() : 1;
    // Source 3 adds bit 8 to the wrapped material's mask. Generated sources such as 10 read no
    // stream and add nothing; the test also keeps the shift within a byte.
    if (TexCoordSource < 8)
        Mask |= (BYTE)(1 << TexCoordSource);
    return Mask;
}

namespace
{
// The first modifier of class T down the Material links; the walk ends at
// the first object that is not a modifier.
template <class T>
T* FindModifier(UMaterial* Material)
{
    // The test for a modifier makes the cast below valid. A modifier behind a shader or combiner
    // is not found, and a ring of modifiers without a T would never end the walk.
    while (Material && Material->IsA(UModifier::StaticClass()))
    {
        if (Material->IsA(T::StaticClass()))
            return (T*)Material;
        Material = ((UModifier*)Material)->Material;
    }
    return nullptr;
}
} // namespace

UEFur* UEFur::RetreiveFurModifier(UMaterial* Material) { return FindModifier<UEFur>(Material); }
UEBumpmap* UEBumpmap::RetreiveBumpmapModifier(UMaterial* Material) { return FindModifier<UEBumpmap>(Material); }
UEGlow* UEGlow::RetreiveGlowModifier(UMaterial* Material) { return FindModifier<UEGlow>(Material); }

// The returned classes are dropped, as the calls are made for their effect alone. UModifier comes
// ahead of the modifiers derived from it.
void RegisterMaterialClasses()
{
    UMaterial::StaticClass();
    URenderedMaterial::StaticClass();
    UBitmapMaterial::StaticClass();
    UTexture::StaticClass();
    UCubemap::StaticClass();
    UPalette::StaticClass();
    UProxyBitmapMaterial::StaticClass();
    UConstantMaterial::StaticClass();
    UConstantColor::StaticClass();
    UShader::StaticClass();
    UVertexColor::StaticClass();
    UTexCoordMaterial::StaticClass();
    UParticleMaterial::StaticClass();
    UCombiner::StaticClass();
    UModifier::StaticClass();
    UFinalBlend::StaticClass();
    UColorModifier::StaticClass();
    UGPUSkinningMaterial::StaticClass();
    UEFur::StaticClass();
    UEBumpmap::StaticClass();
    UEGlow::StaticClass();
    UTexModifier::StaticClass();
    UTexPanner::StaticClass();
    UTexScaler::StaticClass();
    UTexRotator::StaticClass();
    UTexOscillator::StaticClass();
    UTexEnvMap::StaticClass();
    UTexMatrix::StaticClass();
    UTexCoordSource::StaticClass();
    UFont::StaticClass();
    UCanvas::StaticClass();
}
