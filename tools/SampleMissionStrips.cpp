// The demo room's strip door: hung in the keyboard player's line of fire
// before a pillar, so that his shots push its strips back.
#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "softbody/XnSBPatch.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/SampleDiscMaps.h"

void AddSampleShotStrips(FMapWriter& Map)
{
    UTexture* Stripes = MapTexture(Map, "StripDoorTexture", TEXF_RGBA8, 8, 8, [](INT X, INT, BYTE* Out) {
        const bool Light = (X / 2) % 2 == 0;
        Out[0] = Light ? 230 : 40;
        Out[1] = Light ? 210 : 120;
        Out[2] = Light ? 60 : 200;
        Out[3] = 255;
    });
    AKvSBStripDoorActor* Door = (AKvSBStripDoorActor*)Map.Add(AKvSBStripDoorActor::StaticClass(), "SampleShotStrips");
    // Its four strips, 72 across and 96 long, face the way from the room's
    // middle to the east pillar's west face; their middle lies on that way.
    Door->Location = FVector(335, 225, -102);
    Door->Rotation = FRotator(0, -10258, 0);
    Door->DrawType = DT_Sprite;
    Door->Texture = Stripes;
    BuildSampleStripDoor(Door);
    // Bullets stop at it and tell its script.
    Door->bProjTarget = 1;
}
