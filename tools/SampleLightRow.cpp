// The entry map's row of lit crates: one crate for each animated light type,
// each lit from the front by a dynamic light of that type of its own colour.
#include "materials/XnTexture.h"
#include "mesh/XnStaticMeshActor.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDiscMaps.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

namespace
{
// The row stands along Y at X = LightRowX, a crate every LightRowStep.
constexpr FLOAT LightRowX = -900.0f, LightRowStep = 120.0f;
// Each crate and its light share a light group of their own (bit 1 + its
// place in the row): the room's light would wash the crate out, white and
// saturated, and a light lights its own crate only.

struct FRowLight
{
    const char *Name, *Crate;
    BYTE Type, Hue, Saturation;
};

// Steady, pulse, blink, flicker, strobe, subtle pulse, palette once and
// palette loop.
constexpr FRowLight RowLights[] = {
    {"SampleSteadyLight", "SampleRowCrate0", 1, 0, 0},
    {"SamplePulseRowLight", "SampleRowCrate1", 2, 40, 0},
    {"SampleBlinkLight", "SampleRowCrate2", 3, 85, 0},
    {"SampleFlickerLight", "SampleRowCrate3", 4, 128, 0},
    {"SampleStrobeLight", "SampleRowCrate4", 5, 170, 0},
    {"SampleSubtlePulseLight", "SampleRowCrate5", 7, 210, 0},
    {"SamplePaletteOnceLight", "SampleRowCrate6", 8, 0, 0},
    {"SamplePaletteLoopLight", "SampleRowCrate7", 9, 0, 0},
};

// "LightRowPalette": a 16 x 16 palette texture whose palette runs through
// the hues, entry 0 a warm orange.
UTexture* RowPaletteTexture(FMapWriter& Map)
{
    UTexture* T = MapTexture(Map, "LightRowPalette", TEXF_P8, 16, 16, [](INT X, INT Y, BYTE* Out) {
        *Out = (BYTE)(X + 16 * Y);
    });
    UPalette* Palette = ConstructObject<UPalette>(UPalette::StaticClass(), Map.Package, FName("LightRowColours"));
    for (INT i = 0; i < 256; i++)
    {
        const FPlane C = FGetHSV((BYTE)(16 + i), 0, 255);
        Palette->Colors.AddItem(FColor((BYTE)(255 * C.X), (BYTE)(255 * C.Y), (BYTE)(255 * C.Z), 255));
    }
    T->Palette = Palette;
    return T;
}
} // namespace

void AddSampleLightRow(FMapWriter& Map, UStaticMesh* Crate)
{
    UTexture* Palette = RowPaletteTexture(Map);
    constexpr INT Count = sizeof(RowLights) / sizeof(RowLights[0]);
    for (INT i = 0; i < Count; i++)
    {
        const FRowLight& Row = RowLights[i];
        const FVector At(LightRowX, LightRowStep * (i - 0.5f * (Count - 1)), 0.0f);
        AStaticMeshActor* Box = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), Row.Crate);
        Box->DrawType = DT_StaticMesh;
        Box->StaticMesh = Crate;
        Box->Location = At;
        // Static and static-lit: baked by no light, the crate is dark but
        // for what its light adds.
        Box->bStatic = 1;
        Box->bStaticLit = 1;
        Box->LightGroups = (_WORD)(2 << i);
        ALight* Light = (ALight*)Map.Add(ALight::StaticClass(), Row.Name);
        Light->Location = At + FVector(96, 0, 112);
        Light->LightType = Row.Type;
        Light->LightHue = Row.Hue;
        Light->LightSaturation = Row.Saturation;
        Light->LightBrightness = 255.0f;
        Light->LightRadius = 15.0f;
        Light->LightPeriod = 32;
        Light->bLightIsDynamic = 1;
        Light->bActorLight = 1;
        Light->LightGroups = (_WORD)(2 << i);
        if (Row.Type >= 8)
            Light->Skins.AddItem(Palette);
    }
}
