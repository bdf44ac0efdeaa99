/*
 * Stocks the HUD picture tests with fonts, blends and an atlas, building only what an object
 * lookup does not already find. LoadDiscHudFontsAndAtlas has to come before MakeDiscHudAtlas,
 * which fetches the KvHudTextures texture by name and adds the region table to a new atlas object
 * on each call.
 */
#include "tests/ps2render/DiscHudFixture.h"

#include "materials/UKvTexturesManager.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "tools/HudPackages.h"
#include "tools/SampleDisc.h"
#include "tests/fixtures/LoadedTextures.h"

void LoadDiscHudFontsAndAtlas()
{
    if (!FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL"))
        BuildSampleFont();
    for (const char* Name : {"Talvern8_15pt_PAL", "Talvern8_22pt_PAL"})
        for (FFontPage& Page : FindObject<UFont>(ANY_PACKAGE, Name)->Pages)
            if (!Page.Material)
            {
                Page.Material = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
                Page.Material->Material = Page.Texture;
                Page.Material->FrameBufferBlending = 2;
                Page.Material->bZWrite = Page.Material->bZTest = 0;
            }
    if (!FindObject<UTexture>(ANY_PACKAGE, "KvHudTextures"))
        AsLoaded(BuildHudTextures());
}

UKvHudTextures* MakeDiscHudAtlas()
{
    UKvHudTextures* Atlas = ConstructObject<UKvHudTextures>(UKvHudTextures::StaticClass());
    Atlas->Texture = FindObject<UTexture>(ANY_PACKAGE, "KvHudTextures");
    BYTE UKvHudTextures::*const Box[] = {&UKvHudTextures::CornerUp,   &UKvHudTextures::TileUp,
                                          &UKvHudTextures::TileSide,   &UKvHudTextures::CornerDown,
                                          &UKvHudTextures::TileDown,   &UKvHudTextures::TileCenter};
    for (INT i = 0; i < 6; i++)
    {
        const FSampleRegion& R = SampleHudRegions()[i];
        // The index is taken before the region is appended: on an empty table CornerUp gets 0 and
        // TileCenter 5. Box must therefore keep the order of SampleHudRegions.
        Atlas->*Box[i] = (BYTE)Atlas->Regions.Num();
        FSTextureInfo& Region = *new (Atlas->Regions) FSTextureInfo();
        Region.OriginX = R.X;
        Region.OriginY = R.Y;
        Region.Width = R.W;
        Region.Height = R.H;
    }
    return Atlas;
}
