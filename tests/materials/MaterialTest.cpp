/*
 * Checks how materials that wrap one another answer for the whole graph below them: cycles,
 * sorting, UV streams, sizes, validation and fallbacks. Each test links a few fresh objects
 * through their reference fields and puts the question to the outermost one, so the answer shows
 * which links are followed and where the walk ends. Most tests go on to change the same objects
 * step by step, so a later expectation depends on the fields set before it. The last two tests
 * cover the package mark left by editing and the layout of the particle projector records.
 */
#include <gtest/gtest.h>

#include "core/XnLazyArray.h"
#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// Only the two sizes are set and no level is added, so the texture serves size queries but has no
// pixels to read.
UTexture* SizedTexture(INT U, INT V)
{
    UTexture* T = Make<UTexture>();
    T->USize = U;
    T->VSize = V;
    return T;
}
} // namespace

TEST(MaterialTree, CircularReferencesAreFoundOnEveryLink)
{
    // Holds the path of the walk and is shared by the three checks, so it has to be emptied
    // between them.
    TArray<UMaterial*> History;
    UTexture* Self = Make<UTexture>();
    Self->FallbackMaterial = Self;
    EXPECT_FALSE(Self->CheckCircularReferences(History));

    // A shader whose detail wraps the shader again.
    UShader* Shader = Make<UShader>();
    UFinalBlend* Wrap = Make<UFinalBlend>();
    Shader->Diffuse = Make<UTexture>();
    Shader->Detail = Wrap;
    Wrap->Material = Shader;
    // An entry left by the failing check above would spoil the count of 2 below, which is the
    // shader and the final blend it wraps.
    History.Empty();
    EXPECT_FALSE(Shader->CheckCircularReferences(History));
    EXPECT_EQ(History.Num(), 2) << "the failing path stays";

    // A combiner over a modifier over a texture, the texture with a fallback.
    UCombiner* Combiner = Make<UCombiner>();
    UModifier* Modifier = Make<UModifier>();
    UTexture* Leaf = Make<UTexture>();
    Leaf->FallbackMaterial = Make<UTexture>();
    Modifier->Material = Leaf;
    Combiner->Material1 = Modifier;
    // The leaf is now reached twice, through the modifier and as the mask. That is sharing, not a
    // cycle, so the check must compare against the current path and not against everything seen so
    // far.
    Combiner->Mask = Leaf;
    History.Empty();
    EXPECT_TRUE(Combiner->CheckCircularReferences(History));
    // A walk that succeeds takes its own entries off again, which is what lets the leaf appear on
    // a second branch.
    EXPECT_EQ(History.Num(), 0);
}

TEST(MaterialTree, SortingTransparencyAndStreams)
{
    UFinalBlend* Blend = Make<UFinalBlend>();
    // Modes 1, 3 and 6 ask for sorting and 0, 7 and 9 do not. The second row with mode 3 shows
    // bNoSorting overriding the mode.
    struct FCase
    {
        BYTE Blending;
        UBOOL bNoSorting;
        UBOOL Sorts;
    } Cases[] = {{0, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 1, 0}, {6, 0, 1}, {7, 0, 0}, {9, 0, 0}};
    for (const FCase& C : Cases)
    {
        Blend->FrameBufferBlending = C.Blending;
        Blend->bNoSorting = C.bNoSorting;
        EXPECT_EQ(Blend->RequiresSorting(), C.Sorts) << (INT)C.Blending;
        // Transparency has to agree with sorting in each row, so bNoSorting also makes a blend of
        // mode 3 report itself as not transparent.
        EXPECT_EQ(Blend->IsTransparent(), C.Sorts) << (INT)C.Blending;
    }

    UShader* Shader = Make<UShader>();
    Shader->OutputBlending = 0;
    EXPECT_FALSE(Shader->RequiresSorting());
    Shader->Opacity = Make<UTexture>();
    EXPECT_TRUE(Shader->RequiresSorting());
    // Opacity is still set from above, so these output modes win over it.
    for (BYTE Out : {1, 4, 7})
    {
        Shader->OutputBlending = Out;
        EXPECT_FALSE(Shader->RequiresSorting()) << (INT)Out;
    }
    Shader->OutputBlending = 5;
    EXPECT_TRUE(Shader->IsTransparent());

    UTexModifier* Coords = Make<UTexModifier>();
    UTexModifier* Inner = Make<UTexModifier>();
    Inner->TexCoordSource = 1;
    Coords->Material = Inner;
    Coords->TexCoordSource = 14;
    // The result is a mask with bit n for stream n. Bit 0 is there from the start and the inner
    // source 1 adds bit 1, giving 1 + 2 = 0x3, while the outer source 14 adds nothing.
    EXPECT_EQ(Coords->RequiredUVStreams(), 0x3) << "generated coordinates add no stream";
    Coords->TexCoordSource = 3;
    // Source 3 adds bit 3 to the inner modifier's mask: 1 + 2 + 8 = 0xB.
    EXPECT_EQ(Coords->RequiredUVStreams(), 0xB);
    Shader->Specular = Coords;
    EXPECT_EQ(Shader->RequiredUVStreams(), 0xB);

    // A combiner with only its second material.
    UCombiner* Combiner = Make<UCombiner>();
    Combiner->Material2 = SizedTexture(64, 32);
    EXPECT_EQ(Combiner->MaterialUSize(), 64);
    EXPECT_EQ(Combiner->MaterialVSize(), 32);
    // A second material on its own is not taken for the diffuse; the flag set next is what makes
    // it one.
    EXPECT_EQ(Combiner->GetDiffuse(), nullptr);
    Combiner->bMaterial2IsDiffuse = 1;
    EXPECT_EQ(Combiner->GetDiffuse(), Combiner->Material2);
    EXPECT_EQ(Combiner->GetCombiner(), Combiner);

    // Neutral answers of an empty modifier; a shader sized by its self
    // illumination without a diffuse.
    UModifier* Empty = Make<UModifier>();
    EXPECT_EQ(Empty->RequiredUVStreams(), 1);
    EXPECT_EQ(Empty->MaterialUSize(), 0);
    UShader* Glowing = Make<UShader>();
    Glowing->SelfIllumination = SizedTexture(16, 8);
    EXPECT_EQ(Glowing->MaterialUSize(), 16);
    EXPECT_EQ(Glowing->GetShader(), Glowing);
}

TEST(MaterialTree, ValidationAndFallbacks)
{
    UFinalBlend* Blend = Make<UFinalBlend>();
    EXPECT_TRUE(Blend->GetValidated()) << "nothing wrapped";
    Blend->SetValidated(1); // nothing to forward to
    UTexture* Texture = Make<UTexture>();
    Blend->Material = Texture;
    EXPECT_FALSE(Blend->GetValidated());
    // A value other than 1 must still read as true. The flag lands on the wrapped texture, which
    // is also where GetValidated on the blend reads it.
    Blend->SetValidated(3);
    EXPECT_TRUE(Texture->bValidated);
    EXPECT_EQ(Blend->GetFinalBlend(), Blend);
    EXPECT_EQ(Blend->GetDiffuse(), Texture);

    UShader* Shader = Make<UShader>();
    // With the switch on, the replacement is looked for in order: FallbackMaterial, then the
    // diffuse, then null.
    Shader->bUseFallback = 1;
    EXPECT_EQ(Shader->CheckFallback(), nullptr) << "no fallback, no diffuse";
    EXPECT_FALSE(Shader->HasFallback());
    UTexture* Diffuse = Make<UTexture>();
    Shader->Diffuse = Diffuse;
    EXPECT_EQ(Shader->CheckFallback(), Diffuse);
    EXPECT_TRUE(Shader->HasFallback());
    UTexture* Fallback = Make<UTexture>();
    Shader->FallbackMaterial = Fallback;
    EXPECT_EQ(Shader->CheckFallback(), Fallback);
    // With the switch off the shader answers itself, although a fallback and a diffuse are both
    // set.
    Shader->bUseFallback = 0;
    EXPECT_EQ(Shader->CheckFallback(), Shader);

    // A chain of fallbacks is followed while each asks for it.
    UTexture* First = Make<UTexture>();
    UTexture* Second = Make<UTexture>();
    First->FallbackMaterial = Second;
    Second->FallbackMaterial = Fallback;
    EXPECT_EQ(First->CheckFallback(), First);
    // First leads to Second, which asks in turn and leads to Fallback; that one does not ask, so
    // the walk ends there.
    First->bUseFallback = Second->bUseFallback = 1;
    EXPECT_EQ(First->CheckFallback(), Fallback);
}

TEST(MaterialTree, ModifierWalksStopAtTheFirstNonModifier)
{
    UTexture* Texture = Make<UTexture>();
    UEGlow* Glow = Make<UEGlow>();
    UFinalBlend* Blend = Make<UFinalBlend>();
    Glow->Material = Texture;
    Blend->Material = Glow;
    EXPECT_EQ(UEGlow::RetreiveGlowModifier(Blend), Glow);
    EXPECT_EQ(UEGlow::RetreiveGlowModifier(Texture), nullptr);
    // The walk passes the blend and the glow, then meets the texture and gives up with null.
    EXPECT_EQ(UEFur::RetreiveFurModifier(Blend), nullptr);

    // A fur below a shader is not reached: the shader ends the walk.
    UShader* Shader = Make<UShader>();
    UEFur* Fur = Make<UEFur>();
    Shader->Diffuse = Fur;
    Glow->Material = Shader;
    EXPECT_EQ(UEFur::RetreiveFurModifier(Blend), nullptr);
    EXPECT_EQ(UEBumpmap::RetreiveBumpmapModifier(nullptr), nullptr);
}

TEST(MaterialTree, EditingMarksTheOutermostPackage)
{
    UPackage* Package = UObject::CreatePackage(nullptr, "EditedMaterials");
    UPackage* Group = UObject::CreatePackage(Package, "Group");
    // The blend's outers are Group and then Package, so the mark has to climb past the nearer
    // package.
    UFinalBlend* Blend = Make<UFinalBlend>(Group);
    EXPECT_FALSE(Package->bModified);
    Blend->PostEditChange();
    EXPECT_TRUE(Package->bModified);
    EXPECT_FALSE(Group->bModified);

    // Under a non-package outer nothing is marked.
    UTexture* Outer = Make<UTexture>();
    UShader* Shader = Make<UShader>(Outer);
    // There is no expectation here: the call only has to cope with an outer that is a texture.
    Shader->PostEditChange();
    DeleteObjectsIn(Package, true);
}

TEST(MaterialTree, ParticleMaterialKeepsEightAlignedProjectorRecords)
{
    UParticleMaterial* Particles = Make<UParticleMaterial>();
    for (const FParticleProjectorInfo& Record : Particles->Projectors)
    {
        // Tested on each record because an aligned first one does not prove the next: the record's
        // size must be a multiple of 16 as well.
        EXPECT_EQ((uintptr_t)&Record.ProjectorMatrix % 16, 0u);
        EXPECT_EQ(Record.ProjectorMatrix.M[0][0], 1.0f);
    }
    EXPECT_EQ(Particles->NumProjectors, 0);
}
