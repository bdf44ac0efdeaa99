/*
 * Builds the script classes of Core and Engine in memory and saves each package to its own file.
 * The core structs are made first, since the vector, rotator and colour types they yield are
 * passed on to the writers that declare fields of those types. The writers then add their classes
 * to the packages, and some look up functions or defaults that earlier ones set, so the order of
 * the calls matters. Between the two saves the texture class can be altered on request, and it is
 * put back afterwards.
 */
#include "tools/EnginePackage.h"

#include "tools/EngineScript.h"

#include "core/XnPackage.h"
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvReplicationInfo.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tools/SampleDisc.h"
#include "script/XnStack.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/GamePackages.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/KScript.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"

void WriteEnginePackages(const FEnginePackageOptions& Options)
{
    using namespace EngineScript;
    UPackage* CorePackage = UObject::CreatePackage(nullptr, "Core");
    UPackage* EnginePackage = UObject::CreatePackage(nullptr, "Engine");
    const FCoreScript Core = WriteCore();
    WriteActor(Core, Options);
    WriteLevelInfo(Core, Options);
    WriteGameInfo(Options);
    WriteControllers(Core, Options);
    WriteInteractions(Core, Options);
    WriteMissionDescription(Options);
    WriteEffects(Core);
    WriteMaterials(Core);
    WriteTextureAtlases();
    WriteNotifies(Core);
    WriteStaticMesh();
    WriteReachSpec();
    WriteNavigation(Core, Options);
    WriteTerrainInfo(Core);
    WriteOceanInfo(Core);
    WriteProjectors(Core);
    WriteLights(Core);
    WriteSoundSample();
    WriteSoftBodies(Core, Options);
    WriteGameEngineClasses();
    // Its script bodies call AttachProjector, so WriteProjectors has to have declared that
    // function already.
    WriteSampleProjector();
    if (Options.bTestClasses)
        WriteTestClasses();
    SavePackageFile(CorePackage, "Core.u");
    // The damage is saved only: what is written next keeps the whole class.
    UProperty* Palette = FindField<UProperty>(UTexture::StaticClass(), "Palette");
    // Remembered because the cut below would otherwise lose the rest of the field chain.
    UField* const AfterPalette = Palette->Next;
    if (Options.TextureDamage == 1)
        Palette->Next = nullptr;
    if (Options.TextureDamage == 2)
        Palette->ArrayDim = 3;
    SavePackageFile(EnginePackage, "Engine.u");
    Palette->Next = AfterPalette;
    // The count goes back to the constant 1, which relies on the palette being declared as a
    // single reference.
    Palette->ArrayDim = 1;
}
