#include "tools/SampleDisc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "tools/GamePackages.h"
#include "tools/MovieClip.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "game/objects/XnKvLadder.h"
#include "game/objects/XnKvWallHit.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/XnKvGameInfo.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tools/BspBuilder.h"
#include "tools/HudPackages.h"
#include "tools/PathBuilder.h"
#include "world/XnLevel.h"

namespace
{
// A W x H texture of the map's in Format, texel (X, Y) from Texel: its
// colour (red, green, blue, alpha) for 32-bit colour, else its bytes.
UTexture* MapTexture(FMapWriter& Map, const char* Name, BYTE Format, INT W, INT H,
                     void (*Texel)(INT X, INT Y, BYTE* Out))
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), Map.Package, FName(Name));
    T->Format = Format;
    T->Init(W, H);
    const INT Bytes = Format == TEXF_G16 ? 2 : Format == TEXF_RGBA8 ? 4 : 1;
    BYTE* Data = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT Y = 0; Y < H; Y++)
        for (INT X = 0; X < W; X++)
        {
            BYTE* Out = Data + (X + Y * W) * Bytes;
            if (Format != TEXF_RGBA8)
            {
                Texel(X, Y, Out);
                continue;
            }
            BYTE Rgba[4];
            Texel(X, Y, Rgba);
            StoreTexel(Out, FColor(Rgba[0], Rgba[1], Rgba[2], Rgba[3]));
        }
    return T;
}

// "SampleTerrain": a 64 x 64 terrain filling the room's floor, a ramp rising
// along X with a hill on it, built as the editor leaves it. Layer 0,
// "TerrainGround", shows everywhere ("TerrainGroundAlpha" is all 255);
// layer 1, "TerrainGrass", where the 8-bit alpha map "TerrainGrassAlpha" is
// bright (a band across the hill).
void AddSampleTerrain(FMapWriter& Map)
{
    constexpr INT Size = 64;
    UTexture* Heights = MapTexture(Map, "TerrainHeight", TEXF_G16, Size, Size, [](INT X, INT Y, BYTE* Out) {
        const INT DX = X - 40, DY = Y - 24;
        const INT Hill = DX * DX + DY * DY < 144 ? (144 - DX * DX - DY * DY) * 6 : 0;
        const INT h = 32767 + 16 * X + Hill;
        Out[0] = (BYTE)h;
        Out[1] = (BYTE)(h >> 8);
    });
    UTexture* Alpha = MapTexture(Map, "TerrainGrassAlpha", TEXF_L8, Size, Size,
                                 [](INT, INT Y, BYTE* Out) { *Out = Y >= 16 && Y < 32 ? 255 : 0; });
    UTexture* Full = MapTexture(Map, "TerrainGroundAlpha", TEXF_L8, 8, 8, [](INT, INT, BYTE* Out) { *Out = 255; });
    UTexture* Ground = MapTexture(Map, "TerrainGround", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const BYTE Shade = (BYTE)(96 + 8 * ((X ^ Y) & 3));
        Out[0] = Out[1] = Out[2] = Shade;
        Out[3] = 255;
    });
    UTexture* Grass = MapTexture(Map, "TerrainGrass", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        Out[0] = 40;
        Out[1] = (BYTE)(150 + 10 * ((X + Y) & 3));
        Out[2] = 50;
        Out[3] = 255;
    });
    ATerrainInfo* Terrain = (ATerrainInfo*)Map.Add(ATerrainInfo::StaticClass(), "SampleTerrain");
    Terrain->Location = FVector(0, 0, -480);
    Terrain->TerrainMap = Heights;
    Terrain->TerrainScale = FVector(64, 64, 64);
    for (INT l = 0; l < 2; l++)
    {
        TerrainLayer& Layer = Terrain->TerrainLayers[l];
        Layer.LayerMaterial = l ? Grass : Ground;
        Layer.AlphaTexture = l ? Alpha : Full;
        Layer.ScaleU = Layer.ScaleV = 1.0f;
    }
    // Built as an edit builds it; the level's zone lists are made at load.
    Terrain->SetupSectors();
    Terrain->UpdateCoords();
    Terrain->Update(0.0f, 0, 0, 0, 0, 0);
}

// A dim grey ambient light (a quarter of full brightness).
void SetSampleAmbient(AZoneInfo* Zone)
{
    Zone->AmbientHue = 0;
    Zone->AmbientSaturation = 255;
    Zone->AmbientBrightness = 64;
}

// The room's two lights: "SampleRoomLight", a steady white point light
// 768 above the floor west of the doorway, reaching 1800 units, baked into
// the room's light maps; "SamplePulseLight", a pulsing blue dynamic light
// beside the crate (never baked; its record lights the actors near it),
// reaching 625 units, its pulse a little under a second long.
std::vector<AActor*> AddSampleLights(FMapWriter& Map)
{
    ALight* Room = (ALight*)Map.Add(ALight::StaticClass(), "SampleRoomLight");
    Room->Location = FVector(512, 0, 256);
    Room->LightType = 1;
    Room->LightSaturation = 255;
    Room->LightBrightness = 255.0f;
    Room->LightRadius = 71.0f;
    ALight* Pulse = (ALight*)Map.Add(ALight::StaticClass(), "SamplePulseLight");
    Pulse->Location = FVector(256, 0, 64);
    Pulse->LightType = 2;
    Pulse->LightHue = 160;
    Pulse->LightSaturation = 64;
    Pulse->LightBrightness = 255.0f;
    Pulse->LightRadius = 24.0f;
    Pulse->LightPeriod = 40;
    Pulse->bLightIsDynamic = 1;
    for (ALight* Light : {Room, Pulse})
        Light->bActorLight = 1;
    return {Room, Pulse};
}

// The part of the wall across the room in Part, with a mirror on its west
// face: a rectangle 512 wide and 768 high, from Z = 192 (about the view's
// eye) up, in the wall's upper left as the view sees it. It shows the room
// (what lies behind the wall is not reflected); the mirror surface itself
// is invisible. "SampleMirrorCrate", a crate four times the size near the
// room's wall at -Y, out of the view, is seen in it: the sample crate's box
// ("SampleMirrorBox", in the map) and lid glass, without the glow.
void AddSampleMirrorWall(FMapWriter& Map, UPackage* Meshes, FBspBuilder& Room, const FBox& Part,
                         UTexture* WallTexture)
{
    // The sample crate's box and lid glass, without its glow (a glow pass in
    // the mirror's view would cost as much as the room's).
    UStaticMesh* Box = BuildSampleBox(Map.Package, "SampleMirrorBox", 32.0f);
    Box->Materials(1).Material = FindObject<UTexture>(Meshes, "CrateLidGlass");
    AStaticMeshActor* Crate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleMirrorCrate");
    Crate->DrawType = DT_StaticMesh;
    Crate->StaticMesh = Box;
    Crate->Location = FVector(800, -1750, 640);
    Crate->DrawScale = 4.0f;
    constexpr FLOAT MirrorMinY = -1472.0f, MirrorMaxY = -960.0f, MirrorMinZ = 192.0f, MirrorMaxZ = 960.0f;
    const FVector Min = Part.Min, Max = Part.Max;
    const FBox Pieces[] = {
        FBox(Min, FVector(Max.X, MirrorMinY, Max.Z)),
        FBox(FVector(Min.X, MirrorMinY, Min.Z), FVector(Max.X, MirrorMaxY, MirrorMinZ)),
        FBox(FVector(Min.X, MirrorMinY, MirrorMinZ), FVector(Max.X, MirrorMaxY, MirrorMaxZ)),
        FBox(FVector(Min.X, MirrorMinY, MirrorMaxZ), FVector(Max.X, MirrorMaxY, Max.Z)),
        FBox(FVector(Min.X, MirrorMaxY, Min.Z), Max),
    };
    for (INT i = 0; i < 5; i++)
    {
        FBuilderBox Solid(Pieces[i]);
        for (FBuilderSurface& Face : Solid.Faces)
            Face.Material = WallTexture;
        if (i == 2)
            Solid.Faces[BF_NegX] = FBuilderSurface{nullptr, PF_Mirrored | PF_Invisible};
        Room.Solids.push_back(Solid);
    }
}

// The room's zones. West of a wall across the room at X = 1536 (64 thick,
// with a doorway on the floor 256 wide and 512 high) the room stays zone 0,
// where the player starts, with "SampleZone", zone 1: a terrain zone
// listing the ocean, a small box on the floor around the terrain's origin,
// below the terrain's surface. The terrain stands in it and is drawn; its
// hits all lie outside it (in zone 0), so it collides nowhere. East of the
// wall:
// - "SampleHallZone", zone 2, up to X = 1792, joined to zone 0 by the
//   doorway's zone portal;
// - "SampleFarZone", zone 3, beyond it, seen from the hall through a zone
//   portal across the whole room. In it stand an anti-portal pillar 128
//   square on the floor, 512 high, from X = 1856, whose faces hide what
//   lies behind them, "SampleFarCrate" beside it and "SampleHiddenCrate"
//   behind it.
// Two warp zones lead into each other: zone 5, an alcove in the far zone's
// east wall, and zone 6, a sheet on the room's west wall (AddSampleWarpZones).
// In the room's upper corner at -X, -Y, closed off by two walls and a
// floor, "SampleSkyZone", zone 4, the sky zone of every zone: the room's
// ceiling shows it, with "SampleSkyCrate", a crate of one and a half times
// the size ahead of and above its zone actor, drawn ahead of and above the
// viewer.
// The portals are invisible; their polygons and the pillar's are in the
// brush "SamplePortalBrush". The floor shows "RoomFloor" (8 x 8, a grey
// checker), the walls and the wall across the room "RoomWall" (8 x 8, brick
// red rows). The room's light-map pages are baked with Lights; the level
// and every zone have the same dim grey ambient light.
AZoneInfo* AddSampleZones(FMapWriter& Map, UPackage* Meshes, const std::vector<AActor*>& Lights)
{
    constexpr FLOAT Wall = 1536.0f, Hall = 1792.0f, Floor = -512.0f, Door = 128.0f;
    constexpr FLOAT SkyEdge = -1600.0f, SkyFloor = 600.0f;
    UTexture* FloorTexture = MapTexture(Map, "RoomFloor", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const BYTE Grey = (X + Y) & 1 ? 96 : 160;
        Out[0] = Out[1] = Out[2] = Grey;
        Out[3] = 255;
    });
    UTexture* WallTexture = MapTexture(Map, "RoomWall", TEXF_RGBA8, 8, 8, [](INT, INT Y, BYTE* Out) {
        Out[0] = Y % 4 == 3 ? 200 : 150;
        Out[1] = 60;
        Out[2] = 40;
        Out[3] = 255;
    });
    FBspBuilder Room;
    Room.Room = FBox(FVector(-2048, -2048, Floor), FVector(2048, 2048, 1024));
    for (INT Face = 0; Face < 6; Face++)
        Room.Walls[Face].Material = Face == BF_NegZ ? FloorTexture : WallTexture;
    // Lit as the map writer's room is.
    Room.bLightMaps = 1;
    Room.FloorVertices = 32;
    for (const FBox& Part : {FBox(FVector(Wall, Door, Floor), FVector(Wall + 64, 2048, 1024)),
                             FBox(FVector(Wall, -Door, 0), FVector(Wall + 64, Door, 1024))})
    {
        FBuilderBox Solid(Part);
        for (FBuilderSurface& Face : Solid.Faces)
            Face.Material = WallTexture;
        Room.Solids.push_back(Solid);
    }
    AddSampleMirrorWall(Map, Meshes, Room, FBox(FVector(Wall, -2048, Floor), FVector(Wall + 64, -Door, 1024)),
                        WallTexture);

    // The sky zone's walls and floor, closing off the room's upper corner.
    for (const FBox& Part : {FBox(FVector(SkyEdge, -2048, SkyFloor - 64), FVector(SkyEdge + 64, SkyEdge + 64, 1024)),
                             FBox(FVector(-2048, SkyEdge, SkyFloor - 64), FVector(SkyEdge, SkyEdge + 64, 1024)),
                             FBox(FVector(-2048, -2048, SkyFloor - 64), FVector(SkyEdge, SkyEdge, SkyFloor))})
    {
        FBuilderBox Solid(Part);
        for (FBuilderSurface& Face : Solid.Faces)
            Face.Material = WallTexture;
        Room.Solids.push_back(Solid);
    }
    FBuilderBox Pillar(FBox(FVector(Hall + 64, -64, Floor), FVector(Hall + 192, 64, 0)));
    for (FBuilderSurface& Face : Pillar.Faces)
        Face.PolyFlags = PF_AntiPortal;
    Room.Solids.push_back(Pillar);
    AZoneInfo* Zone = (AZoneInfo*)Map.Add(AZoneInfo::StaticClass(), "SampleZone");
    Zone->bTerrainZone = 1;
    AZoneInfo* HallZone = (AZoneInfo*)Map.Add(AZoneInfo::StaticClass(), "SampleHallZone");
    AZoneInfo* FarZone = (AZoneInfo*)Map.Add(AZoneInfo::StaticClass(), "SampleFarZone");
    AZoneInfo* SkyZone = (AZoneInfo*)Map.Add(ASkyZoneInfo::StaticClass(), "SampleSkyZone");
    SkyZone->Location = FVector((-2048 + SkyEdge) / 2, (-2048 + SkyEdge) / 2, (SkyFloor + 1024) / 2);
    for (AZoneInfo* Info : {(AZoneInfo*)Map.Info, Zone, HallZone, FarZone, SkyZone})
    {
        SetSampleAmbient(Info);
        Info->SkyZone = SkyZone;
    }
    // The sky zone's mesh: a large crate ahead of and above the zone
    // actor, so that it shows ahead of and above the viewer.
    AStaticMeshActor* SkyCrate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleSkyCrate");
    SkyCrate->DrawType = DT_StaticMesh;
    SkyCrate->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
    SkyCrate->Location = SkyZone->Location + FVector(180, 0, 150);
    SkyCrate->DrawScale = 1.5f;
    SkyCrate->Rotation = FRotator(0, 8192, 0);
    Room.Zones.push_back({FBox(FVector(-64, -64, Floor), FVector(64, 64, -448)), 1, Zone});
    Room.Zones.push_back({FBox(FVector(Wall, -2048, Floor), FVector(Hall, 2048, 1024)), 2, HallZone});
    AddSampleWarpZones(Map, Room, WallTexture, {FBox(FVector(Hall, -2048, Floor), FVector(2048, 2048, 1024)), 3, FarZone}, 5, 6);
    Room.Zones.push_back({FBox(FVector(-2048, -2048, SkyFloor), FVector(SkyEdge, SkyEdge, 1024)), 4, SkyZone});
    // The room's ceiling shows the sky zone.
    Room.Walls[BF_PosZ].PolyFlags = PF_FakeBackdrop;
    Room.Lights = Lights;
    const FBuilderSurface Portal{nullptr, PF_Portal | PF_Invisible};
    Room.Portals.push_back({FBox(FVector(Wall, -Door, Floor), FVector(Wall, Door, 0)), Portal});
    Room.Portals.push_back({FBox(FVector(Hall, -2048, Floor), FVector(Hall, 2048, 1024)), Portal});
    ABrush* Brush = (ABrush*)Map.Add(ABrush::StaticClass(), "SamplePortalBrush");
    Brush->DrawScale = 1.0f;
    Brush->DrawScale3D = FVector(1, 1, 1);
    Room.SurfaceBrush = Brush;
    delete Map.Level->Model;
    Map.Level->Model = Room.Build(Map.Level);
    Brush->Brush = Room.SurfaceBrushModel;
    for (auto [Name, At] : {std::pair("SampleFarCrate", FVector(2016, 256, Floor)),
                            std::pair("SampleHiddenCrate", FVector(2016, 0, Floor))})
    {
        AStaticMeshActor* Crate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), Name);
        Crate->DrawType = DT_StaticMesh;
        Crate->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
        Crate->Location = At;
        Crate->bStaticLit = 1;
    }
    return Zone;
}

// "SampleOcean": 1024 x 1024 units over the room's floor, its water texture
// "OceanWater" (16 x 16, two blues) and the device renderer's settings.
AEOceanInfo* AddSampleOcean(FMapWriter& Map)
{
    AEOceanInfo* Ocean = (AEOceanInfo*)Map.Add(AEOceanInfo::StaticClass(), "SampleOcean");
    Ocean->Location = FVector(0, 0, -416);
    Ocean->OceanTexture = MapTexture(Map, "OceanWater", TEXF_RGBA8, 16, 16, [](INT X, INT Y, BYTE* Out) {
        const BYTE Light = ((X ^ Y) & 4) ? 40 : 0;
        Out[0] = (BYTE)(20 + Light), Out[1] = (BYTE)(70 + Light), Out[2] = (BYTE)(160 + Light), Out[3] = 255;
    });
    Ocean->OceanTexture->bLoadMipsAtOnce = 1;
    Ocean->SizeX = Ocean->SizeY = 1024.0f;
    Ocean->DropHeightLimit = 8.0f;
    Ocean->WaveTimeStep = 0.5f;
    Ocean->OceanColor = FColor(60, 110, 200, 160);
    Ocean->CellsX = Ocean->CellsY = 32.0f;
    return Ocean;
}

// "SampleRoundOcean": a round pool 768 across beyond the square ocean, with
// its texture, 48 cells a side.
AEOceanInfo* AddSampleRoundOcean(FMapWriter& Map, UTexture* Water)
{
    AEOceanInfo* Ocean = (AEOceanInfo*)Map.Add(AEOceanInfo::StaticClass(), "SampleRoundOcean");
    Ocean->Location = FVector(1000, 300, -416);
    Ocean->OceanTexture = Water;
    Ocean->SizeX = Ocean->SizeY = 768.0f;
    Ocean->DropHeightLimit = 12.0f;
    Ocean->WaveTimeStep = 0.5f;
    Ocean->OceanColor = FColor(90, 160, 220, 200);
    Ocean->CellsX = Ocean->CellsY = 48.0f;
    Ocean->bCircular = 1;
    return Ocean;
}

// Three light projectors for the level pass's light-projector pass, hidden,
// listed by Zone and attached as play begins: "SampleCrateShadow" 384 above the crate looking down,
// a shadow without a caster texture (its casters are drawn black);
// "SampleCrateSpot" below it (listed by the level info too), a warm square of light 192 wide on the crate
// and the floor around it; "SampleWallLight" in the room throwing
// "LightPattern" (32 x 32, a warm disc) onto its west wall.
void AddSampleLightProjectors(FMapWriter& Map, AZoneInfo* Zone)
{
    UClass* Class = FindObject<UClass>(FindObject<UPackage>(nullptr, "Engine"), "SampleLightProjector");
    AKvLightProjector* Shadow = (AKvLightProjector*)Map.Add(Class, "SampleCrateShadow");
    Shadow->Location = FVector(128, 96, 384);
    Shadow->Rotation = FRotator(-16384, 0, 0);
    Shadow->LightFlags = AKvLightProjector::LIGHT_Shadow;
    AKvLightProjector* CrateLight = (AKvLightProjector*)Map.Add(Class, "SampleCrateSpot");
    CrateLight->Location = FVector(128, 96, 320);
    CrateLight->Rotation = FRotator(-16384, 0, 0);
    CrateLight->LightSize = 192.0f;
    CrateLight->LightColor = FColor(255, 200, 140, 255);
    AKvLightProjector* Light = (AKvLightProjector*)Map.Add(Class, "SampleWallLight");
    Light->Location = FVector(-1536, 0, 256);
    Light->Rotation = FRotator(0, 32768, 0);
    Light->ProjectedMaterial = MapTexture(Map, "LightPattern", TEXF_RGBA8, 32, 32, [](INT X, INT Y, BYTE* Out) {
        const INT D = (2 * X - 31) * (2 * X - 31) + (2 * Y - 31) * (2 * Y - 31);
        const BYTE V = (BYTE)(D < 900 ? 255 - D * 255 / 900 : 0);
        Out[0] = V, Out[1] = (BYTE)(V * 7 / 8), Out[2] = (BYTE)(V * 5 / 8), Out[3] = 255;
    });
    Shadow->LightSize = 256.0f;
    Light->LightSize = 128.0f;
    Light->LightColor = FColor(255, 230, 180, 255);
    for (AKvLightProjector* L : {Shadow, CrateLight, Light})
    {
        L->ProjectionFov = 60;
        L->ProjectionRange = 1024;
        L->ProjectorFlags = AProjector::bOntoBsp | AProjector::bOntoActors;
        L->bHidden = 1;
        Zone->LightProjectors.AddItem(L);
    }
    // The player's start sees the whole level as zone 0, the level info's.
    Map.Info->LightProjectors.AddItem(CrateLight);
}

// On the room's floor, west of its middle: "SampleDoor", a slab (256 wide,
// 32 thick, 256 tall) that slides 240 up to open, stored opening;
// "DoorPoint", its door point, stands in it; path nodes on either side
// ("DoorNorth", "DoorSouth") and one toward the room's middle ("RoomNode").
// "SampleAntiPortal" holds a cube convex volume.
void AddSampleDoor(FMapWriter& Map)
{
    constexpr FLOAT X = -1024.0f, Floor = -512.0f;
    AMover* Door = (AMover*)Map.Add(AMover::StaticClass(), "SampleDoor");
    Door->Tag = FName("SampleDoor");
    Door->Brush = BuildBrushBox(FBuilderBox(FBox(FVector(-128, -16, -128), FVector(128, 16, 128))), Map.Package, 1);
    Door->Location = FVector(X, 0, Floor + 128.0f);
    Door->BasePos = Door->OldPos = Door->Location;
    Door->KeyPos[1] = FVector(0, 0, 240);
    Door->bCollideActors = Door->bBlockActors = Door->bBlockPlayers = 1;
    // Opening: from key 0 to key 1 in two seconds, easing in and out.
    Door->Physics = PHYS_MovingBrush;
    Door->bInterpolating = 1;
    Door->KeyNum = 1;
    Door->PhysRate = 0.5f;
    Door->GlideType = 1;
    Door->WorldRaytraceKey = AMover::NO_RAYTRACE_KEY;

    auto Point = [&](UClass* Class, const char* Name, FLOAT PX, FLOAT PY) {
        ANavigationPoint* Nav = (ANavigationPoint*)Map.Add(Class, Name);
        Nav->Location = FVector(PX, PY, Floor + 100.0f);
        Nav->CollisionHeight = 100.0f;
        return Nav;
    };
    ADoor* DoorPoint = (ADoor*)Point(ADoor::StaticClass(), "DoorPoint", X, 0);
    DoorPoint->DoorTag = Door->Tag;
    Door->PathNodeA = Point(APathNode::StaticClass(), "DoorNorth", X, 600);
    Door->PathNodeB = Point(APathNode::StaticClass(), "DoorSouth", X, -600);
    Point(APathNode::StaticClass(), "RoomNode", X + 700, -600);

    UConvexVolume* Cube = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass(), Map.Package,
                                                         FName("SampleCube"));
    for (INT Axis = 0; Axis < 6; Axis++)
    {
        FConvexVolumeFace& Face = *new (Cube->Faces) FConvexVolumeFace();
        FVector Normal(0, 0, 0);
        (&Normal.X)[Axis / 2] = Axis & 1 ? -1.0f : 1.0f;
        Face.Plane = FPlane(Normal, 1.0f);
    }
    Cube->LocalBox = FBox(FVector(-1, -1, -1), FVector(1, 1, 1));
    AActor* AntiPortal = Map.Add(AAntiPortalActor::StaticClass(), "SampleAntiPortal");
    AntiPortal->AntiPortal = Cube;
    AntiPortal->Location = FVector(X, 900, Floor + 64.0f);
}
// The player starts at the origin; the sample actor stands there with the
// bank's two events as its sounds.
void AddSoundSample(FMapWriter& Map)
{
    Map.Info->SoundFlags = 3;
    UClass* Class = FindObject<UClass>(FindObject<UPackage>(nullptr, "Engine"), "SoundSampleActor");
    AActor* Sample = Map.Add(Class, "SoundSample");
    Sample->AudibleRadius = 1000.0f;
    for (auto [Name, Event] : {std::pair("Music", SampleMusicEvent), std::pair("Footstep", SampleFootstepEvent)})
    {
        USound* Sound = ConstructObject<USound>(USound::StaticClass(), Map.Package, FName(Name));
        Sound->TypeName = FName("OvixEvent");
        Sound->EventId = Event;
        *(USound**)((BYTE*)Sample + FindField<UProperty>(Class, Name)->Offset) = Sound;
    }
}

// "SampleCorona": an orange light in the far zone beside the anti-portal
// pillar, seen from the hall, whose corona "CoronaGlow" (a soft disc,
// 32 x 32) fades in as soon as a view from a zone sees it, with two
// lens-flare elements of the same texture. (A view from zone 0, the player's
// start, draws the whole level without zones and offers no corona lights.) "SampleProjector" hangs
// above the crate and throws "ProjectorGrid" (a 16 x 16 grid) straight down
// onto it and the floor around it, attaching itself as play begins.
void AddSampleCoronaAndProjector(FMapWriter& Map)
{
    UTexture* Glow = MapTexture(Map, "CoronaGlow", TEXF_RGBA8, 32, 32, [](INT X, INT Y, BYTE* Out) {
        const FLOAT DX = X - 15.5f, DY = Y - 15.5f;
        const FLOAT Fall = 1.0f - std::min(1.0f, std::sqrt(DX * DX + DY * DY) / 16.0f);
        Out[0] = Out[1] = Out[2] = (BYTE)(255.0f * Fall);
        Out[3] = (BYTE)(255.0f * Fall * Fall);
    });
    ALight* Light = (ALight*)Map.Add(ALight::StaticClass(), "SampleCorona");
    Light->Location = FVector(2000, -150, -100);
    Light->bCorona = 1;
    Light->Skins.AddItem(Glow);
    Light->LightHue = 24;
    Light->LightSaturation = 96;
    Light->CoronaBrightness = 1.0f;
    Light->MinCoronaSize = 8.0f;
    Light->MaxCoronaSize = 160.0f;
    Light->LensflareMaterial = Glow;
    Light->Lensflare.AddItem(FLensflareDeclare{-0.4f, 48.0f, FColor(255, 200, 120, 255)});
    Light->Lensflare.AddItem(FLensflareDeclare{0.6f, 24.0f, FColor(120, 160, 255, 255)});

    UTexture* Grid = MapTexture(Map, "ProjectorGrid", TEXF_RGBA8, 16, 16, [](INT X, INT Y, BYTE* Out) {
        const BYTE Line = (X % 8 == 0 || Y % 8 == 0) ? 255 : 40;
        Out[0] = Out[1] = Line;
        Out[2] = 64;
        Out[3] = 255;
    });
    UClass* Class = FindObject<UClass>(FindObject<UPackage>(nullptr, "Engine"), "SampleProjector");
    AProjector* Projector = (AProjector*)Map.Add(Class, "SampleProjector");
    Projector->Location = FVector(128, 96, 400);
    Projector->Rotation = FRotator(-16384, 0, 0);
    Projector->ProjectedMaterial = Grid;
    Projector->ProjectionFov = 40;
    Projector->ProjectionRange = 1200;
    Projector->ProjectorFlags = AProjector::bOntoBsp | AProjector::bOntoActors | AProjector::bUseGradient;
    Projector->FrameBlendOp = 1;
    Projector->GradientRamp = MapTexture(Map, "ProjectorRamp", TEXF_RGBA8, 64, 64, [](INT X, INT, BYTE* Out) {
        Out[0] = Out[1] = Out[2] = (BYTE)(255 - X * 4);
        Out[3] = (BYTE)(255 - X * 4);
    });
}

// "SampleSoftBody": a chain of nine vertices hanging 16 apart from its top
// (fixed) before the player start, a sphere beside it and a floor plane
// below; "SampleLamp" hangs on its last vertex, drawn as a small crate;
// "SampleBall" flies through it at 150 units a second, low enough to meet
// its lower links, through "SampleCloth" first.
void AddSampleSoftBody(FMapWriter& Map, UPackage* Meshes)
{
    AKvSoftBodyActor* Owner = (AKvSoftBodyActor*)Map.Add(AKvSoftBodyActor::StaticClass(), "SampleSoftBody");
    Owner->Location = FVector(160, 0, 96);
    Owner->CollisionRadius = 8.0f;
    Owner->CollisionHeight = 8.0f;
    Owner->bCollideActors = 1;
    // Drawn as a strip of its texture along its vertices: dark green bands.
    Owner->DrawType = DT_Sprite;
    Owner->Texture = MapTexture(Map, "SoftBodyTexture", TEXF_RGBA8, 4, 4, [](INT, INT Y, BYTE* Out) {
        Out[0] = Out[2] = 40; // blue, green, red, alpha
        Out[1] = Y & 1 ? 150 : 110;
        Out[3] = 255;
    });
    UKvSoftBody* Body = new (Map.Level) UKvSoftBody(Owner);
    BuildSampleSoftBody(Body);
    Owner->SoftBody = Body;
    AKvSBAttachment* Lamp = (AKvSBAttachment*)Map.Add(AKvSBAttachment::StaticClass(), "SampleLamp");
    Lamp->DrawType = DT_StaticMesh;
    Lamp->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
    Lamp->DrawScale = 0.25f;
    Lamp->Location = Owner->Location + Body->Vertices(8).Position;
    Owner->Attachments.AddItem(FSBAttachment{Lamp, 8, 0, 0});
    AActor* Ball = Map.Add(AActor::StaticClass(), "SampleBall");
    Ball->Location = FVector(160, -60, -8);
    Ball->Physics = PHYS_Projectile;
    Ball->Velocity = FVector(0, 150, 0);
    Ball->CollisionRadius = Ball->CollisionHeight = 12.0f;
    Ball->bCollideActors = Ball->bProjTarget = 1;
    // The room west of the wall is zone 0, where a projectile would count as
    // out of the world.
    Ball->bIgnoreOutOfWorld = 1;
    Ball->bMovable = 1;
}

// Beside "SampleSoftBody": "SampleRope" with "SampleRopeWeight" on its last
// vertex, "SampleHangingChain" and "SampleStaticRope", the ropes textured
// with "RopeTexture".
void AddSampleRopes(FMapWriter& Map, UPackage* Meshes)
{
    UTexture* RopeTexture = MapTexture(Map, "RopeTexture", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const BYTE Twist = ((X + Y) & 3) < 2 ? 200 : 150;
        Out[0] = Twist;
        Out[1] = (BYTE)(Twist * 3 / 4);
        Out[2] = (BYTE)(Twist / 3);
        Out[3] = 255;
    });
    UStaticMesh* Crate = FindObject<UStaticMesh>(Meshes, "Crate");

    AKvSBRopeActor* Rope = (AKvSBRopeActor*)Map.Add(AKvSBRopeActor::StaticClass(), "SampleRope");
    Rope->Location = FVector(160, 40, 96);
    Rope->DrawType = DT_Sprite;
    Rope->Texture = RopeTexture;
    BuildSampleRope(Rope);
    AKvSBAttachment* Weight = (AKvSBAttachment*)Map.Add(AKvSBAttachment::StaticClass(), "SampleRopeWeight");
    Weight->DrawType = DT_StaticMesh;
    Weight->StaticMesh = Crate;
    Weight->DrawScale = 0.2f;
    Weight->Location = Rope->Location + Rope->SoftBody->Vertices(Rope->NumSegments).Position;
    Rope->Attachments.AddItem(FSBAttachment{Weight, Rope->NumSegments, 0, 0});

    AKvSBChainActor* Chain = (AKvSBChainActor*)Map.Add(AKvSBChainActor::StaticClass(), "SampleHangingChain");
    Chain->Location = FVector(160, 64, 26);
    Chain->DrawType = DT_Sprite;
    Chain->LinkMesh = FindObject<UStaticMesh>(Meshes, "ChainLink");
    BuildSampleHangingChain(Chain);

    AKvRopeActor* Static = (AKvRopeActor*)Map.Add(AKvRopeActor::StaticClass(), "SampleStaticRope");
    Static->Location = FVector(160, -100, -4);
    Static->DrawType = DT_Sprite;
    Static->Texture = RopeTexture;
    BuildSampleStaticRope(Static);
}
} // namespace

namespace
{
// The cloth turned 45 degrees: its middle column crosses the ball's path
// (X 160, Z -8) at Y -40, where the ball meets it in its first frames; the
// door faces the view behind it.
constexpr FLOAT SampleClothX = 126.0f, SampleClothY = -74.0f, SampleClothZ = 16.0f;
constexpr INT SampleClothYaw = 8192;
constexpr FLOAT SampleDoorX = 220.0f, SampleDoorY = -190.0f, SampleDoorZ = 24.0f;
constexpr INT SampleDoorYaw = 16384;

// "SampleCloth" across "SampleBall"'s path, turned toward the view, and
// "SampleStripDoor" behind it, both textured with "ClothTexture".
void AddSampleCloth(FMapWriter& Map)
{
    UTexture* Texture = MapTexture(Map, "ClothTexture", TEXF_RGBA8, 16, 16, [](INT X, INT Y, BYTE* Out) {
        const bool Stripe = ((X / 4) + (Y / 4)) % 2 == 0;
        Out[0] = Stripe ? 220 : 160;
        Out[1] = Stripe ? 200 : 40;
        Out[2] = Stripe ? 60 : 40;
        Out[3] = 255;
    });
    AKvSBPatchActor* Cloth = (AKvSBPatchActor*)Map.Add(AKvSBPatchActor::StaticClass(), "SampleCloth");
    Cloth->Location = FVector(SampleClothX, SampleClothY, SampleClothZ);
    Cloth->Rotation = FRotator(0, SampleClothYaw, 0);
    Cloth->DrawType = DT_Sprite;
    Cloth->Texture = Texture;
    BuildSampleCloth(Cloth);

    AKvSBStripDoorActor* Door = (AKvSBStripDoorActor*)Map.Add(AKvSBStripDoorActor::StaticClass(), "SampleStripDoor");
    Door->Location = FVector(SampleDoorX, SampleDoorY, SampleDoorZ);
    Door->Rotation = FRotator(0, SampleDoorYaw, 0);
    Door->DrawType = DT_Sprite;
    Door->Texture = Texture;
    BuildSampleStripDoor(Door);
}

// Gravity, a light wind along X and Y, and the bounds the first step will
// find (the vertices' box grown by the owner's radius).
void HangSampleBody(UKvSoftBody* Body)
{
    Body->Gravity = FVector(0, 0, -950);
    Body->WindMin = FVector(-30, -15, 0);
    Body->WindMax = FVector(60, 15, 0);
    Body->WindScaleU = 0.3f;
    Body->WindScaleV = 0.5f;
    Body->WindSpeedU = 2.0f;
    Body->WindSpeedV = 1.0f;
    FBox Box(0);
    for (const FSBVertex& V : Body->Vertices)
        Box += V.Position;
    const FLOAT R = Body->Actor ? Body->Actor->CollisionRadius : 0.0f;
    Body->Bounds = FBox(Box.Min - FVector(R, R, R), Box.Max + FVector(R, R, R));
    Body->BoundingBox = Body->Bounds;
    Body->BoundingSphere = FSphere((Box.Min + Box.Max) * 0.5f, ((Box.Max - Box.Min) * 0.5f).Size() + R);
}

// A soft-body actor that collides (traces find it in the collision hash).
void PlaceSampleBodyActor(AKvSoftBodyActor* Owner)
{
    Owner->CollisionRadius = 4.0f;
    Owner->CollisionHeight = 4.0f;
    Owner->bCollideActors = 1;
}
} // namespace

void BuildSampleCloth(AKvSBPatchActor* Cloth)
{
    PlaceSampleBodyActor(Cloth);
    Cloth->NumColumns = 8;
    Cloth->NumRows = 6;
    Cloth->ColumnSpacing = Cloth->RowSpacing = 12.0f;
    Cloth->bPinTopRow = 1;
    Cloth->TexUScale = 2.0f;
    Cloth->TexVScale = 1.5f;
    Cloth->Build();
    HangSampleBody(Cloth->SoftBody);
    Cloth->SoftBody->bCollideWithActors = 1;
}

void BuildSampleStripDoor(AKvSBStripDoorActor* Door)
{
    PlaceSampleBodyActor(Door);
    Door->NumColumns = 4;
    Door->NumRows = 6;
    Door->ColumnSpacing = 24.0f;
    Door->RowSpacing = 16.0f;
    Door->TexUScale = 1.0f;
    Door->TexVScale = 1.0f;
    Door->Build();
    HangSampleBody(Door->SoftBody);
    Door->SoftBody->bCollideWithActors = 1;
}

void BuildSampleRope(AKvSBRopeActor* Rope)
{
    PlaceSampleBodyActor(Rope);
    Rope->NumSegments = 12;
    Rope->SegmentLength = 12.0f;
    Rope->RopeRadius = 2.0f;
    Rope->TexUScale = 1.0f;
    Rope->TexVLength = 64.0f;
    Rope->Build();
    HangSampleBody(Rope->SoftBody);
}

void BuildSampleHangingChain(AKvSBChainActor* Chain)
{
    PlaceSampleBodyActor(Chain);
    Chain->NumSegments = 10;
    Chain->SegmentLength = 8.0f;
    Chain->RopeRadius = 1.0f;
    Chain->TexUScale = 1.0f;
    Chain->TexVLength = 64.0f;
    Chain->Build();
    HangSampleBody(Chain->SoftBody);
}

void BuildSampleStaticRope(AKvRopeActor* Rope)
{
    constexpr INT Segments = 8;
    Rope->NumSegments = Segments;
    Rope->RopeRadius = 2.0f;
    Rope->TexUScale = 1.0f;
    Rope->TexVLength = 64.0f;
    UKvRope* Primitive = new (Rope->XLevel) UKvRope(Segments);
    // Sagging 24 in the middle of its 96 along Y.
    FBox Box(0);
    for (INT i = 0; i <= Segments; i++)
    {
        Primitive->Points[i] = FVector(0, 12.0f * i, -24.0f * std::sin(3.14159265f * i / Segments));
        Box += Primitive->Points[i];
    }
    const FVector R(Rope->RopeRadius, Rope->RopeRadius, Rope->RopeRadius);
    Primitive->BoundingBox = FBox(Box.Min - R, Box.Max + R);
    Primitive->BoundingSphere = FSphere((Box.Min + Box.Max) * 0.5f, ((Box.Max - Box.Min) * 0.5f).Size() + R.X);
    Rope->Rope = Primitive;
}

void BuildSampleSoftBody(UKvSoftBody* Body)
{
    constexpr INT Count = 9;
    constexpr FLOAT Spacing = 16.0f;
    for (INT i = 0; i < Count; i++)
        Body->AddVertex(i ? VERTEXFLAG(0) : VERTEXFLAG_Fixed, FVector(0, 0, -Spacing * i), 0.0f, (FLOAT)i);
    for (INT i = 1; i < Count; i++)
        Body->AddRod(i - 1, i, Spacing);
    Body->Gravity = FVector(0, 0, -950);
    Body->Iterations = 2;
    Body->RodIterations = 4;
    Body->CollSpheres.AddItem(FSBCollSphere{14, 0, -100, 10});
    Body->CollPlanes.AddItem(FSBCollPlane{0, 0, 1, -150});
    Body->bCollideWithActors = 1;
    Body->Friction = 0.3f;
    Body->PushFactor = 0.5f;
    // The bounds as the first step will find them: the vertices' box grown by
    // the owner's radius.
    const FLOAT R = Body->Actor ? Body->Actor->CollisionRadius : 0.0f;
    Body->Bounds = FBox(FVector(-R, -R, -Spacing * (Count - 1) - R), FVector(R, R, R));
    Body->BoundingBox = Body->Bounds;
}

// A particle emitter of Class in Outer with the package's defaults.
UParticleEmitter* NewSampleEmitter(UObject* Outer, const char* Name,
                                   UClass* Class = UParticleEmitter::StaticClass())
{
    return (UParticleEmitter*)UObject::StaticConstructObject(Class, Outer, FName(Name));
}

// A fountain of sprites, sparks bouncing on the floor and a beam's points:
// three emitters of one effect in front of the player's view, warmed up so
// the first frames show it running. The sprites face the camera and step
// through the eight spots of their texture as they age, cross-fading; the
// sparks draw trails of three segments.
void AddSampleEmitter(FMapWriter& Map)
{
    AEmitter* Effect = (AEmitter*)Map.Add(AEmitter::StaticClass(), "SampleEmitter");
    Effect->Location = FVector(110, 40, -40);
    UTexture* Sparkle = FindObject<UTexture>(ANY_PACKAGE, "Sparkle");
    UTexture* SparkWhite = FindObject<UTexture>(ANY_PACKAGE, "SparkWhite");
    if (!Sparkle || !SparkWhite)
        appErrorf("Write the sample textures before the entry map");
    USpriteEmitter* Sprites = (USpriteEmitter*)NewSampleEmitter(Map.Level, "SampleSprites", USpriteEmitter::StaticClass());
    Sprites->MaxParticles = 40;
    Sprites->StartShape = PSS_Box;
    Sprites->StartBoxRange = {{-16, 16}, {-16, 16}, {0, 8}};
    Sprites->InitialSpawnRate = Sprites->SpawnRate = 20.0f;
    Sprites->Lifetime = {2.0f, 2.0f};
    Sprites->bRespawnDead = 1;
    Sprites->StartVelocityRange = {{-10, 10}, {-10, 10}, {40, 60}};
    Sprites->Acceleration = FVector(0, 0, -20);
    Sprites->bColorScale = 1;
    Sprites->ColorScale.AddItem({0.5f, FColor(255, 160, 64, 255)});
    Sprites->ColorScale.AddItem({1.0f, FColor(64, 64, 64, 255)});
    Sprites->Facing = SF_Camera;
    Sprites->StartSizeRange = {{8, 12}, {8, 12}, {8, 12}};
    Sprites->USubdivisions = 4;
    Sprites->VSubdivisions = 2;
    Sprites->bBlendSubdivisions = 1;
    Sprites->DrawStyle = DS_AlphaBlend;
    Sprites->Texture = Sparkle;
    Sprites->WarmupRate = 10.0f;
    Sprites->WarmupLifetimes = 1.0f;
    USparkEmitter* Sparks = (USparkEmitter*)NewSampleEmitter(Map.Level, "SampleSparks", USparkEmitter::StaticClass());
    Sparks->MaxParticles = 16;
    Sparks->InitialSpawnRate = 16.0f;
    Sparks->SpawnRate = 8.0f;
    Sparks->Lifetime = {0.5f, 1.5f};
    Sparks->StartVelocityRange = {{-80, 80}, {-80, 80}, {100, 200}};
    Sparks->Acceleration = FVector(0, 0, -400);
    Sparks->bCollidePlanes = 1;
    Sparks->CollisionPlanes.AddItem(FPlane(0, 0, 1, -64));
    Sparks->BounceDamping = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    Sparks->bLimitBounces = 1;
    Sparks->MaxBounces = {3.0f, 3.0f};
    Sparks->SegmentCountRange = {3.0f, 3.0f};
    Sparks->SegmentIntervalRange = {0.03f, 0.03f};
    Sparks->DrawStyle = DS_Translucent;
    Sparks->Texture = SparkWhite;
    Sparks->WarmupRate = 10.0f;
    Sparks->WarmupLifetimes = 1.0f;
    // Beams across the view above them, each to a point about 160 units
    // along Y (pinned), in two sheets bent by coarse and fine noise; now and
    // then a fine point throws a spark.
    UTexture* BeamTexture = MapTexture(Map, "BeamTexture", TEXF_RGBA8, 8, 8, [](INT, INT Y, BYTE* Out) {
        const INT Glow = 255 - 60 * (Y < 4 ? 3 - Y : Y - 4);
        Out[0] = (BYTE)Glow;
        Out[1] = (BYTE)(Glow * 4 / 5);
        Out[2] = (BYTE)(Glow * 3 / 5);
        Out[3] = 255;
    });
    UBeamEmitter* Beam = (UBeamEmitter*)NewSampleEmitter(Map.Level, "SampleBeam", UBeamEmitter::StaticClass());
    Beam->MaxParticles = 4;
    Beam->InitialSpawnRate = 40.0f;
    Beam->SpawnRate = 4.0f;
    Beam->Lifetime = {1.0f, 1.0f};
    Beam->StartOffset = FVector(-20, -66, 34);
    Beam->EndMode = BEM_RelativeOffset;
    FParticleBeamEndPoint End{};
    End.OffsetRange = {{-10, 10}, {150, 170}, {-10, 10}};
    End.Weight = 1.0f;
    Beam->EndPoints.AddItem(End);
    Beam->SheetCount = 2;
    Beam->CoarsePointCount = 5;
    Beam->FinePointCount = 16;
    Beam->CoarseNoise = {{-6, 6}, {-6, 6}, {-10, 10}};
    Beam->FineNoise = {{-2, 2}, {-2, 2}, {-2, 2}};
    Beam->bBranch = 1;
    Beam->BranchEmitter = 1;
    Beam->BranchChance = {0.05f, 0.05f};
    Beam->BranchCount = {1.0f, 1.0f};
    Beam->StartSizeRange = {{3, 3}, {3, 3}, {3, 3}};
    Beam->UTiling = 2.0f;
    Beam->VTiling = 1.0f;
    Beam->DrawStyle = DS_Translucent;
    Beam->Texture = BeamTexture;
    for (UParticleEmitter* E : {(UParticleEmitter*)Sprites, (UParticleEmitter*)Sparks, (UParticleEmitter*)Beam})
        Effect->Emitters.AddItem(E);
}

// Three small crates turning slowly on the floor in front of the view: a
// mesh emitter over the sample crate (two sections), with its materials.
void AddSampleCrateEmitter(FMapWriter& Map, UPackage* Meshes)
{
    AEmitter* Effect = (AEmitter*)Map.Add(AEmitter::StaticClass(), "SampleCrateEmitter");
    Effect->Location = FVector(150, 70, -40);
    UMeshEmitter* Crates = (UMeshEmitter*)NewSampleEmitter(Map.Level, "SampleCrates", UMeshEmitter::StaticClass());
    Crates->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
    Crates->bUseMeshMaterials = 1;
    Crates->MaxParticles = 3;
    Crates->InitialSpawnRate = Crates->SpawnRate = 30.0f;
    Crates->Lifetime = {1000.0f, 1000.0f};
    Crates->bRespawnDead = 1;
    Crates->StartBoxRange = {{-8, 8}, {-24, 24}, {0, 0}};
    Crates->StartSizeRange = {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}};
    Crates->bUniformSize = 1;
    Crates->bSpin = 1;
    Crates->StartSpinRange = {{0, 1}, {0, 0}, {0, 0}};
    Crates->SpinRateRange = {{0.1f, 0.2f}, {0, 0}, {0, 0}};
    Effect->Emitters.AddItem(Crates);
}

void WriteEntryMap(UPackage* Meshes)
{
    FMapWriter Map("Entry", nullptr, 1);
    AActor* Chain = Map.Add(AActor::StaticClass(), "SampleChain");
    Chain->DrawType = DT_Mesh;
    Chain->Mesh = FindObject<USkeletalMesh>(Meshes, "ChainMesh");
    AActor* RawChain = Map.Add(AActor::StaticClass(), "SampleRawChain");
    RawChain->DrawType = DT_Mesh;
    RawChain->Mesh = FindObject<USkeletalMesh>(Meshes, "ChainMeshRaw");
    RawChain->Location = FVector(-96, 96, 0);
    AStaticMeshActor* Crate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleCrate");
    Crate->DrawType = DT_StaticMesh;
    Crate->StaticMesh = FindObject<UStaticMesh>(Meshes, "Crate");
    Crate->Location = FVector(128, 96, 0);
    Crate->Rotation = FRotator(0, 4096, 0);
    Crate->bStaticLit = 1;
    Crate->bCollideActors = Crate->bBlockActors = Crate->bBlockPlayers = 1;
    Crate->bAcceptsProjectors = 1;
    // A warm lamp just above the crate's glass lid, lighting actors.
    ALight* CrateLight = (ALight*)Map.Add(ALight::StaticClass(), "SampleCrateLight");
    CrateLight->Location = Crate->Location + FVector(-48, 0, 120);
    CrateLight->LightType = 1;
    CrateLight->bActorLight = 1;
    CrateLight->LightHue = 28;
    CrateLight->LightSaturation = 80;
    CrateLight->LightBrightness = 255.0f;
    CrateLight->LightRadius = 24.0f;
    // A static crate: the level pass keeps its render record from frame to
    // frame.
    AStaticMeshActor* StaticCrate = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleStaticCrate");
    StaticCrate->DrawType = DT_StaticMesh;
    StaticCrate->StaticMesh = Crate->StaticMesh;
    StaticCrate->Location = FVector(192, -64, 0);
    StaticCrate->bStatic = 1;
    StaticCrate->bStaticLit = 1;
    // A small crate on the chain's head, drawn by the chain at that bone.
    AStaticMeshActor* Tag = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleChainTag");
    Tag->DrawType = DT_StaticMesh;
    Tag->StaticMesh = Crate->StaticMesh;
    Tag->DrawScale = 0.25f;
    Tag->AttachmentBone = FName("Head");
    Tag->bDrawWithOwner = 1;
    Tag->bStaticLit = 1;
    Tag->Base = Chain;
    Chain->Attached.AddItem(Tag);
    AStaticMeshActor* Fence = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleStripFence");
    Fence->DrawType = DT_StaticMesh;
    Fence->StaticMesh = FindObject<UStaticMesh>(Meshes, "StripFence");
    Fence->Location = FVector(-160, 160, 0);
    Fence->bStaticLit = 1;
    AddSampleTerrain(Map);
    AEOceanInfo* Ocean = AddSampleOcean(Map);
    AEOceanInfo* RoundOcean = AddSampleRoundOcean(Map, Ocean->OceanTexture);
    AddSampleDoor(Map);
    AddSoundSample(Map);
    AddSampleCoronaAndProjector(Map);
    AddSampleEmitter(Map);
    AddSampleCrateEmitter(Map, Meshes);
    AddSampleSoftBody(Map, Meshes);
    AddSampleRopes(Map, Meshes);
    AddSampleCloth(Map);
    AZoneInfo* Zone = AddSampleZones(Map, Meshes, AddSampleLights(Map));
    Zone->Oceans.AddItem(Ocean);
    Zone->Oceans.AddItem(RoundOcean);
    AddSampleLightProjectors(Map, Zone);
    Map.BuildPaths();
    Map.Save();
}

void WriteTestMaps()
{
    {
        FMapWriter Map("TestMap");
        Map.Info->DefaultGameClass = "Engine.TestGame";
        AActor* Alpha = Map.Add(AActor::StaticClass(), "Alpha");
        Alpha->Tag = FName("Alpha");
        Map.Add(AActor::StaticClass(), "Skipper")->bSkipBeginPlay = 1;
        Map.Add(AActor::StaticClass(), "Rider")->AttachTag = FName("Alpha");
        // Would look for a base below it, but its tag names nothing.
        AActor* Lost = Map.Add(AActor::StaticClass(), "Lost");
        Lost->AttachTag = FName("Nobody");
        Lost->bCollideWorld = Lost->bShouldBaseAtStartup = 1;
        AActor* Faller = Map.Add(AActor::StaticClass(), "Faller");
        Faller->bCollideWorld = Faller->bShouldBaseAtStartup = 1;
        Map.Save();
    }
    {
        FMapWriter Map("TestMap2");
        Map.Add(AActor::StaticClass(), "Other");
        Map.Save();
    }
    {
        // A training level: the engine keeps the training atlas while it is
        // loaded.
        FMapWriter Map("TrainingMap");
        Map.Info->bUseTrainingTextures = 1;
        Map.Save();
    }
}

UClass* SampleMissionControllerClass()
{
    UClass* Class = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleMissionController");
    if (!Class)
        appErrorf("Write the game's packages before the sample mission");
    return Class;
}

// The sample mission's zone shapes beside its spawning zone: a circle of
// radius 200 in the south-east and random points of three nodes in the
// north-west, the middle one used first. They spawn nobody: their sizes and
// nodes are there for the area questions.
void AddSampleZoneShapes(FMapWriter& Map, FLOAT Floor)
{
    AKvDZoneCircle* Circle = (AKvDZoneCircle*)Map.Add(AKvDZoneCircle::StaticClass(), "SampleCircleZone");
    Circle->Location = FVector(900, -900, Floor + 48.0f);
    Circle->m_fRadius = 200.0f;
    Circle->m_iGroupID = 2;
    AKvDZoneRandomPoints* Points =
        (AKvDZoneRandomPoints*)Map.Add(AKvDZoneRandomPoints::StaticClass(), "SampleRandomPoints");
    Points->Location = FVector(-900, 900, Floor + 48.0f);
    Points->m_iGroupID = 3;
    for (INT i = 0; i < 3; i++)
    {
        AKvDZoneRandomPointNode* Node = (AKvDZoneRandomPointNode*)Map.Add(AKvDZoneRandomPointNode::StaticClass());
        Node->Location = Points->Location + FVector(150.0f * (i - 1), 0, 0);
        Node->Rotation = FRotator(0, 16384 * i, 0);
        Node->m_iGroupID = 3;
        Node->m_eStance = 1;
        Node->m_bSpawnFirst = i == 1;
        Node->m_pZone = Points;
        Points->m_aNodes.AddItem(Node);
    }
}

// The sample mission's drop: the room's floor lies 64 lower and slabs make
// the walking floor, leaving a pit 64 deep north of the player's start, at
// the end of his walk (X -64 to 256, Y 128 to 384).
void AddMissionDrop(FBspBuilder& Room, FLOAT Floor)
{
    constexpr FLOAT Drop = 64.0f, PitX0 = -64.0f, PitX1 = 256.0f, PitY0 = 128.0f, PitY1 = 384.0f;
    const FVector Min = Room.Room.Min, Max = Room.Room.Max;
    Room.Room.Min.Z = Floor - Drop;
    auto Slab = [&](FLOAT X0, FLOAT Y0, FLOAT X1, FLOAT Y1) {
        Room.Solids.push_back(FBuilderBox(FBox(FVector(X0, Y0, Floor - Drop), FVector(X1, Y1, Floor))));
    };
    Slab(Min.X, Min.Y, Max.X, PitY0);
    Slab(Min.X, PitY1, Max.X, Max.Y);
    Slab(Min.X, PitY0, PitX0, PitY1);
    Slab(PitX1, PitY0, Max.X, PitY1);
}

// A staircase by the room's west wall.
void AddMissionStairs(FMapWriter& Map, UPackage* Meshes, FLOAT Floor)
{
    AStaticMeshActor* Stairs = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleStairs");
    Stairs->DrawType = DT_StaticMesh;
    Stairs->StaticMesh = FindObject<UStaticMesh>(Meshes, "Stairs");
    Stairs->Location = FVector(-1900, 1200, Floor);
    Stairs->bCollideActors = Stairs->bBlockActors = Stairs->bBlockPlayers = 1;
}

// A ladder up the room's east wall in its south-east corner, away from the
// patrol's nodes: as paths are built its volume places a marker on the
// floor at its foot and one over its top, both facing the wall (planning
// floors 0 and 1).
void AddMissionLadder(FMapWriter& Map, FLOAT Floor)
{
    AKvLadderVolume* Ladder = (AKvLadderVolume*)Map.Add(AKvLadderVolume::StaticClass(), "SampleLadder");
    Ladder->Brush = BuildBrushBox(FBuilderBox(FBox(FVector(-40, -40, -600), FVector(40, 40, 600))), Map.Package);
    Ladder->Location = FVector(1990, -1900, Floor + 600.0f);
    Ladder->DrawScale = 1.0f;
    Ladder->DrawScale3D = FVector(1, 1, 1);
    Ladder->ClimbDir = FVector(0, 0, 1);
    Ladder->FaceDir = FVector(1, 0, 0);
    Ladder->bAutoPlaceLadders = 1;
    Ladder->bHidden = 1;
    Ladder->m_iPlanningFloor = 0;
    Ladder->m_iPlanningFloor2 = 1;
}

// Two action spots on the path network, both chained from the level info:
// a firing spot by the east node and a cover spot by the west node, each
// facing the room's middle (editor markers, hidden in play).
void AddMissionActionSpots(FMapWriter& Map, ANavigationPoint* East, ANavigationPoint* West)
{
    AKvActionSpot* Fire = (AKvActionSpot*)Map.Add(AKvActionSpot::StaticClass(), "SampleFireSpot");
    AKvActionSpot* Cover = (AKvActionSpot*)Map.Add(AKvActionSpot::StaticClass(), "SampleCoverSpot");
    Fire->Location = East->Location + FVector(64, 0, 0);
    Fire->Rotation = FRotator(0, 32768, 0);
    Fire->m_eFire = 1;
    Fire->m_Anchor = East;
    Cover->Location = West->Location + FVector(-64, 0, 0);
    Cover->Rotation = FRotator(0, 0, 0);
    Cover->m_eCover = 1;
    Cover->m_Anchor = West;
    for (AKvActionSpot* Spot : {Fire, Cover})
        Spot->bHidden = 1;
    Map.Info->m_ActionSpotList = Fire;
    Fire->m_NextSpot = Cover;
}

// The mission's door stands in the traces that look for doors (a cylinder
// as wide as its panel); pawns, sight and shots pass through its hidden
// panel. Its nodes are path sources only.
void MakeMissionDoorSolid(AKvIORotatingDoor* Door, AKvDoor* A, AKvDoor* B)
{
    Door->bCollideActors = 1;
    Door->bSeeThrough = Door->bShootThrough = 1;
    Door->CollisionRadius = 48.0f;
    Door->CollisionHeight = 100.0f;
    A->bPathSourceOnly = B->bPathSourceOnly = 1;
}

// The mission room's look: a grey checker floor ("MissionFloor", 8 x 8,
// taking prints), sandstone walls and ceiling ("MissionWall", 8 x 8, darker
// every fourth row), the pit's walls of brick (taking bullet holes), lit by "MissionLight" and the level's dim ambient light through light
// maps (baked from the level's, as the room's zone actor is placed after
// the build), so that walls, floor and the pawns stand apart.
void DressSampleMissionRoom(FMapWriter& Map, FBspBuilder& Room)
{
    UTexture* Floor = MapTexture(Map, "MissionFloor", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const BYTE Grey = (X + Y) & 1 ? 112 : 128;
        Out[0] = Out[1] = Out[2] = Grey;
        Out[3] = 255;
    });
    UTexture* Wall = MapTexture(Map, "MissionWall", TEXF_RGBA8, 8, 8, [](INT, INT Y, BYTE* Out) {
        const BYTE Dark = Y % 4 == 3 ? 40 : 0;
        Out[0] = (BYTE)(200 - Dark);
        Out[1] = (BYTE)(170 - Dark);
        Out[2] = (BYTE)(120 - Dark);
        Out[3] = 255;
    });
    // Red bricks ("MissionBrick", 8 x 8: two courses of bricks 4 long,
    // offset by half a brick, grey mortar below and beside each).
    UTexture* Brick = MapTexture(Map, "MissionBrick", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const bool bMortar = Y % 4 == 3 || (X + (Y / 4) * 2) % 4 == 3;
        Out[0] = bMortar ? 120 : 150;
        Out[1] = bMortar ? 115 : 60;
        Out[2] = bMortar ? 110 : 50;
        Out[3] = 255;
    });
    DressSampleSurfaces(Floor, Brick);
    for (INT Face = 0; Face < 6; Face++)
        Room.Walls[Face].Material = Face == BF_NegZ ? Floor : Wall;
    // The solids in the room (the floor's slabs) are floor on top, brick on
    // their sides (the pit's walls).
    for (FBuilderBox& Solid : Room.Solids)
        for (INT Face = 0; Face < 6; Face++)
            if (!Solid.Faces[Face].Material)
                Solid.Faces[Face].Material = Face == BF_PosZ ? Floor : Brick;
    // A steady white light high over the middle, reaching the whole room.
    ALight* Light = (ALight*)Map.Add(ALight::StaticClass(), "MissionLight");
    Light->Location = FVector(0, 0, 700);
    Light->LightType = 1;
    Light->LightSaturation = 255;
    Light->LightBrightness = 255.0f;
    Light->LightRadius = 160.0f;
    Light->bActorLight = 1;
    Room.Lights = {Light};
    Room.bLightMaps = 1;
    SetSampleAmbient(Map.Info);
}

// The team member's skin: plain olive green, so that it shows against the
// room (the terrorists keep the mesh's own look).
void DressSampleTeamMember(FMapWriter& Map, AKvTalvern* Member)
{
    UTexture* Skin = MapTexture(Map, "TeamMemberSkin", TEXF_RGBA8, 4, 4, [](INT, INT, BYTE* Out) {
        Out[0] = 90;
        Out[1] = 140;
        Out[2] = 40;
        Out[3] = 255;
    });
    Member->Skins.AddItem(Skin);
}

void WriteSampleMission(UPackage* Meshes)
{
    FMapWriter Map("SampleMission");
    Map.Info->DefaultGameClass = "KvGame.SampleMissionGame";
    // The level's sounds are heard (the terrorist's shots).
    Map.Info->SoundFlags = 3;
    // The player may give his orders by voice.
    Map.Info->bTalkEnabled = 1;
    // The room is zone 1 (an AI pawn outside every zone falls out of the
    // world).
    constexpr FLOAT Floor = -512.0f;
    FBspBuilder Room;
    Room.Room = FBox(FVector(-2048, -2048, Floor), FVector(2048, 2048, 1024));
    AddMissionDrop(Room, Floor);
    Room.Zones.push_back({Room.Room, 1});
    DressSampleMissionRoom(Map, Room);
    delete Map.Level->Model;
    Map.Level->Model = Room.Build(Map.Level);
    Map.Level->Model->Zones[1].ZoneActor = (AZoneInfo*)Map.Add(AZoneInfo::StaticClass(), "MissionZone");
    SetSampleAmbient(Map.Level->Model->Zones[1].ZoneActor);
    // The player starts at the room's middle, on its floor; path nodes
    // around it.
    auto Point = [&](UClass* Class, const char* Name, FLOAT X, FLOAT Y) {
        ANavigationPoint* Nav = (ANavigationPoint*)Map.Add(Class, Name);
        Nav->Location = FVector(X, Y, Floor + 100.0f);
        Nav->CollisionHeight = 100.0f;
        return Nav;
    };
    Point(APlayerStart::StaticClass(), "PlayerStart", 0, 0);
    Point(APathNode::StaticClass(), "NodeNorth", 0, 800);
    ANavigationPoint* East = Point(APathNode::StaticClass(), "NodeEast", 800, 0);
    Point(APathNode::StaticClass(), "NodeSouth", 0, -800);
    ANavigationPoint* West = Point(APathNode::StaticClass(), "NodeWest", -800, 0);
    // A rotating door west of the player's start, on the team member's way,
    // hidden, locked, with its two nodes linked across it; its script shuts
    // it on the path network as play begins and unlocks it 0.8 s later.
    // Its nodes are path sources only: no patrol node links to them.
    UClass* DoorClass = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleDoor");
    if (!DoorClass)
        appErrorf("Write the game's packages before the sample mission");
    AKvIORotatingDoor* Door = (AKvIORotatingDoor*)Map.Add(DoorClass, "SampleRotatingDoor");
    Door->Location = FVector(-130, 0, Floor + 100.0f);
    Door->bHidden = 1;
    Door->m_iMaxOpening = 90;
    Door->m_bIsDoorLocked = Door->m_bIsDoorClosed = 1;
    AKvDoor* DoorA = (AKvDoor*)Point(AKvDoor::StaticClass(), "DoorNodeA", -130, -90);
    AKvDoor* DoorB = (AKvDoor*)Point(AKvDoor::StaticClass(), "DoorNodeB", -130, 90);
    MakeMissionDoorSolid(Door, DoorA, DoorB);
    DoorA->m_CorrespondingDoor = DoorB;
    DoorB->m_CorrespondingDoor = DoorA;
    DoorA->m_RotatingDoor = DoorB->m_RotatingDoor = Door;
    Door->m_DoorActorA = DoorA;
    Door->m_DoorActorB = DoorB;
    AddMissionLadder(Map, Floor);
    Map.BuildPaths();

    // A terrorist standing on the floor, drawn as the sample pawn mesh and
    // animated as it moves, with its controller, which owns it (both tick
    // in one AI group).
    UClass* BackupClass = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleBackupController");
    UClass* TerroristClass = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleMissionTerrorist");
    if (!BackupClass || !TerroristClass)
        appErrorf("Write the game's packages before the sample mission");
    auto AddTerrorist = [&](UClass* Class, const char* ControllerName, const char* Name, FVector Location) {
        AKvTerroristAI* Controller = (AKvTerroristAI*)Map.Add(Class, ControllerName);
        AKvTerrorist* Terrorist = (AKvTerrorist*)Map.Add(TerroristClass, Name);
        Terrorist->DrawType = DT_Mesh;
        Terrorist->Mesh = FindObject<USkeletalMesh>(Meshes, "KvPawnMesh");
        Terrorist->bAnimateMovement = 1;
        // Its movement set from the start (its first animation update starts
        // the movement channels with it).
        SetSampleWalkAnims(*Terrorist);
        Terrorist->Location = Location;
        Terrorist->Physics = PHYS_Walking;
        Terrorist->bCollideWorld = Terrorist->bMovable = 1;
        Terrorist->bTurnToFocus = 1;
        Terrorist->bCanWalk = 1;
        Terrorist->RotationRate = FRotator(0, 40000, 0);
        Terrorist->GroundSpeed = 900;
        Terrorist->AccelRate = 3000;
        // Another team than the player's (1, the team members' enemy); it
        // sees 3000 ahead, 90 degrees either side; bullets hit it; 5 health
        // points; group 1.
        Terrorist->Team = 1;
        Terrorist->EnemyTeamMask = 1u << 0;
        Terrorist->SightRadius = 3000;
        Terrorist->PeripheralVision = 0.0f;
        Terrorist->bCollideActors = Terrorist->bProjTarget = 1;
        Terrorist->m_iHealthPoints = 5;
        Terrorist->m_iGroupID = 1;
        Terrorist->Owner = Controller;
        Terrorist->Controller = Controller;
        Terrorist->m_pTerroristAI = Controller;
        Controller->Pawn = Terrorist;
        Controller->m_pawn = Terrorist;
        Controller->m_pTerrorist = Terrorist;
        return Terrorist;
    };
    // The patrolling terrorist comes from a deployment zone near the west
    // node when the mission starts: one terrorist of group 1 drawn as the
    // sample pawn mesh, from one of the two sample templates (30 and 70 in
    // a hundred). The level's terrorist class is the sample terrorist's.
    Map.Info->TerroristClassNames[0] = TerroristClass->GetPathName();
    Map.Info->TerroristClasses[0] = TerroristClass;
    AKvDZoneRectangle* Zone = (AKvDZoneRectangle*)Map.Add(AKvDZoneRectangle::StaticClass(), "SampleZone");
    Zone->Location = FVector(-680, 120, Floor + 48.0f);
    Zone->m_fWidth = Zone->m_fDepth = 200.0f;
    Zone->m_iMinTerrorist = Zone->m_iMaxTerrorist = 1;
    Zone->m_iGroupID = 1;
    Zone->m_Mesh = FindObject<USkeletalMesh>(Meshes, "KvPawnMesh");
    Zone->m_Templates[0].m_szName = "Sample_THT";
    Zone->m_Templates[0].m_iChance = 30;
    Zone->m_Templates[1].m_szName = "Sample-T-MP5";
    Zone->m_Templates[1].m_iChance = 70;
    AddSampleZoneShapes(Map, Floor);
    AddSampleWave(Map, Meshes, Floor);
    AddSampleScriptedSequence(Map, Floor);
    AddSampleHostage(Map, Meshes, Floor);
    // The backup terrorist, in a corner behind the player's start.
    AddTerrorist(BackupClass, "SampleBackup", "SampleBackupTerrorist", FVector(-1500, -1500, Floor + 48.0f));

    // The player's team: the player leads it (the game puts him first as he
    // logs in) and one AI member, behind the player's start, follows him in
    // the open formation, spaced 200 along the heading and 150 across.
    UClass* TeamClass = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTeam");
    UClass* MemberAIClass = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTeamController");
    if (!TeamClass || !MemberAIClass)
        appErrorf("Write the game's packages before the sample mission");
    AKvTalvernTeam* Team = (AKvTalvernTeam*)Map.Add(TeamClass, "SampleTeam");
    Team->m_iMemberCount = 2;
    Team->m_iFormationDistance = 200;
    Team->m_iDiagonalDistance = 150;
    AKvTalvernAI* MemberAI = (AKvTalvernAI*)Map.Add(MemberAIClass, "SampleTeamAI");
    // The member is the team's sample pawn, stepping as the player does.
    UClass* MemberClass = FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTalvern");
    if (!MemberClass)
        appErrorf("Write the game's packages before the sample mission");
    AKvTalvern* Member = (AKvTalvern*)Map.Add(MemberClass, "SampleTeamMember");
    Member->DrawType = DT_Mesh;
    Member->Mesh = FindObject<USkeletalMesh>(Meshes, "KvPawnMesh");
    DressSampleTeamMember(Map, Member);
    Member->bAnimateMovement = 1;
    const char* const WalkSet[] = {"StandWalkForward", "StandWalkLeft", "StandWalkBack", "StandWalkRight"};
    for (INT i = 0; i < 4; i++)
        appAssignName(Member->MovementAnims[i], WalkSet[i]);
    appAssignName(Member->TurnLeftAnim, "StandTurnLeft");
    appAssignName(Member->TurnRightAnim, "StandTurnRight");
    Member->Location = FVector(130, -150, Floor + 48.0f);
    Member->bTurnToFocus = 1;
    Member->bCanWalk = 1;
    Member->GroundSpeed = 400;
    Member->bCollideActors = Member->bProjTarget = 1;
    Member->m_iTeamPosition = 1;
    // No random idles: the patrol's draws stay the mission's own.
    Member->m_bNoRandomWait = 1;
    Member->Owner = MemberAI;
    Member->Controller = MemberAI;
    MemberAI->Pawn = Member;
    MemberAI->m_pawn = Member;
    MemberAI->m_TalvernPawn = Member;
    MemberAI->m_TeamManager = Team;
    Team->m_Team[1] = Member;
    // The member's way crosses the door: its far node is the one to pass.
    Member->m_Door = DoorB;
    AddMissionStairs(Map, Meshes, Floor);
    AddMissionActionSpots(Map, East, West);
    AddSampleBrickLining(Map, Meshes, FindObject<UMaterial>(Map.Package, "MissionBrick"), Floor);
    Map.Save();
}

void WriteSampleMissionMaps()
{
    // Rooms with a player start on their floor: the campaign's, the hunt's
    // and the playable maps of the two training missions.
    for (const char* Name : {"SampleStory", "SampleHunt", "SampleDrill_b", "SampleRange_b"})
    {
        FMapWriter Map(Name);
        AActor* Start = Map.Add(APlayerStart::StaticClass(), "PlayerStart");
        Start->Location = FVector(0, 0, -412.0f);
        Map.Save();
    }
}

void WriteDemoRoom()
{
    // The demo's map: a small lit room with the sample mission's game, a
    // player start in the middle and two pillars ahead of it, the walls a
    // brick red, the floor checkered blue.
    FMapWriter Map("oldcity_b");
    Map.Info->DefaultGameClass = "KvGame.SampleMissionGame";
    constexpr FLOAT Floor = -256.0f;
    FBspBuilder Room;
    Room.Room = FBox(FVector(-768, -768, Floor), FVector(768, 768, 512));
    for (FLOAT Y : {-256.0f, 256.0f})
        Room.Solids.push_back(FBuilderBox(FBox(FVector(384, Y - 48, Floor), FVector(480, Y + 48, 512))));
    Room.Zones.push_back({Room.Room, 1});
    UTexture* FloorTexture = MapTexture(Map, "RoomFloor", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const bool Dark = (X / 4 + Y / 4) & 1;
        Out[0] = (BYTE)(Dark ? 40 : 70);
        Out[1] = (BYTE)(Dark ? 70 : 110);
        Out[2] = (BYTE)(Dark ? 120 : 170);
        Out[3] = 255;
    });
    UTexture* WallTexture = MapTexture(Map, "RoomWall", TEXF_RGBA8, 8, 8, [](INT X, INT Y, BYTE* Out) {
        const bool Mortar = Y % 4 == 3 || (X + (Y / 4) * 4) % 8 == 0;
        Out[0] = 170;
        Out[1] = (BYTE)(Mortar ? 160 : 70);
        Out[2] = (BYTE)(Mortar ? 150 : 50);
        Out[3] = 255;
    });
    for (INT Face = 0; Face < 6; Face++)
        Room.Walls[Face].Material = Face == BF_NegZ ? FloorTexture : WallTexture;
    for (FBuilderBox& Solid : Room.Solids)
        for (INT Face = 0; Face < 6; Face++)
            Solid.Faces[Face].Material = WallTexture;
    ALight* Light = (ALight*)Map.Add(ALight::StaticClass(), "RoomLight");
    Light->Location = FVector(0, 0, 400);
    Light->LightType = 1;
    Light->LightSaturation = 255;
    Light->LightBrightness = 255.0f;
    Light->LightRadius = 80.0f;
    Room.Lights = {Light};
    Room.bLightMaps = 1;
    SetSampleAmbient(Map.Info);
    delete Map.Level->Model;
    Map.Level->Model = Room.Build(Map.Level);
    Map.Level->Model->Zones[1].ZoneActor = (AZoneInfo*)Map.Add(AZoneInfo::StaticClass(), "RoomZone");
    SetSampleAmbient(Map.Level->Model->Zones[1].ZoneActor);
    ANavigationPoint* Start = (ANavigationPoint*)Map.Add(APlayerStart::StaticClass(), "PlayerStart");
    Start->Location = FVector(0, 0, Floor + 100.0f);
    Start->CollisionHeight = 100.0f;
    Map.Save();
}

const char SampleTemplateTHT[] = "// Sample terrorist: the sample rifle.\r\n"
                                "Version=8\r\n"
                                "Type=\"Terrorist\"\r\n"
                                "NbOfWeapon=1\r\n"
                                "100, KvWeapons.KvSampleRifle\r\n"
                                "NbOfGrenade=1\r\n"
                                "100, None.None\r\n"
                                "NbOfTag=1\r\n"
                                "SampleGuard\r\n"
                                "NbOfSeePlayerEvent=0\r\n"
                                "NbOfHearPlayerEvent=0\r\n"
                                "Coward=0\r\nDeskJockey=0\r\nNormal=100\r\nHardened=0\r\n"
                                "SuicideBomber=0\r\nPSniper=0\r\n"
                                "RndVariation=10\r\n"
                                "Assault=60\r\nDemolitions=20\r\nElectronics=20\r\nSSniper=40\r\n"
                                "Stealth=30\r\nSelfControl=50\r\nLeadership=20\r\nObservation=60\r\n"
                                "Flashlight=1\r\n"
                                "GasMask=0\r\n";

const char SampleTemplateMP5[] = "// Older sample terrorist: a silenced MP5 as old files name it.\r\n"
                                "Version=6\r\n"
                                "Type=\"Terrorist\"\r\n"
                                "NbOfPawn=1\r\n"
                                "KvGame.SampleMissionTerrorist\r\n"
                                "NbOfWeapon=1\r\n"
                                "100, Kv3rdWeapons.SilencedKvSampleMP5\r\n"
                                "NbOfGrenade=1\r\n"
                                "100, None.None\r\n"
                                "NbOfTag=1\r\n"
                                "SampleSentry // the tag of its group\r\n"
                                "NbOfSeePlayerEvent=1\r\n"
                                "1, SampleSeesPlayer\r\n"
                                "NbOfHearPlayerEvent=0\r\n"
                                "Coward=10\r\nDeskJockey=0\r\nNormal=70\r\nHardened=20\r\n"
                                "SuicideBomber=0\r\nPSniper=0\r\n"
                                "RndVariation=0\r\n"
                                "Assault=50\r\nDemolitions=10\r\nElectronics=10\r\nSSniper=30\r\n"
                                "Stealth=40\r\nSelfControl=40\r\nLeadership=10\r\nObservation=0\r\n"
                                "Flashlight=0\r\n"
                                "GasMask=1\r\n";

bool WriteSampleTemplates()
{
    // The character templates start-up preloads: a current one with the
    // sample rifle, and an older one (its pawn lines, an old weapon name
    // that reading cleans) with a tag and a see-player event.
    const struct
    {
        const char* Name;
        const char* Text;
    } Files[] = {
        {"template/Sample_THT.tpt", SampleTemplateTHT},
        {"template/Sample-T-MP5.tpt", SampleTemplateMP5},
    };
    GFileManager->MakeDirectory("template", 1);
    for (const auto& File : Files)
        if (!appSaveStringToFile(File.Text, File.Name, GFileManager))
            return false;
    return true;
}

bool WriteMissionFiles()
{
    // The maps' mission files: the game types that offer each, its texts
    // ("SampleMissions") and pictures. "SampleDrill" and "SampleRange" are
    // the training; "SampleStory" opens the campaign and "oldcity" (the
    // demo's map, "oldcity_b") is its eighth mission and a team game of 8
    // players (6 when the host plays too); "SampleHunt" is a terrorist hunt
    // and a game of 16 players (12 in team games, 8 in others, when the host
    // plays too) in both adversarial kinds.
    const struct
    {
        const char* Name;
        const char* Text;
    } Files[] = {
        {"Maps/Entry.ini", "[Engine.KvMissionDescription]\n"
                           "m_szMapName=Entry\n"},
        {"Maps/SampleDrill.ini", "[Engine.KvMissionDescription]\n"
                                 "m_szMapName=SampleDrill\n"
                                 "m_bPracticeModeGame=True\n"},
        {"Maps/SampleRange.ini", "[Engine.KvMissionDescription]\n"
                                 "m_szMapName=SampleRange\n"
                                 "m_bPracticeModeGame=True\n"},
        {"Maps/SampleMission.ini", "[Engine.KvMissionDescription]\n"
                                   "m_szMapName=SampleMission\n"
                                   "LocalizationFile=SampleMissions\n"
                                   "m_bStoryModeGame=True\n"
                                   "m_bPracticeModeGame=True\n"
                                   "m_aNbOfSaves[0]=3\n"
                                   "m_aNbOfSaves[1]=2\n"
                                   "m_aNbOfSaves[2]=1\n"
                                   "\n"
                                   "[MENU]\n"
                                   "PreviewTexture=VQ8Menus.Preview.P_SampleMission\n"},
        {"Maps/SampleStory.ini", "[Engine.KvMissionDescription]\n"
                                 "m_szMapName=SampleStory\n"
                                 "LocalizationFile=SampleMissions\n"
                                 "m_bStoryModeGame=True\n"
                                 "m_bOperativeA=True\n"
                                 "m_bOperativeB=True\n"
                                 "m_PlayerEquipment[0]=KvWeapons.KvSubMachineGun\n"
                                 "m_PlayerEquipment[1]=KvWeapons.KvPistol\n"
                                 "m_PlayerEquipment[2]=KvWeapons.KvFragGrenadeGadget\n"
                                 "m_PlayerEquipment[3]=Gear_None\n"
                                 "\n"
                                 "[MENU]\n"
                                 "PreviewTexture=VQ8Menus.Preview.P_SampleStory\n"
                                 "BriefingTexture=VQ8Menus.Briefing.B_SampleStory\n"},
        {"Maps/oldcity.ini", "[Engine.KvMissionDescription]\n"
                             "m_szMapName=oldcity\n"
                             "LocalizationFile=SampleMissions\n"
                             "m_bStoryModeGame=True\n"
                             "m_bTeamSurvivalGame=True\n"
                             "m_MaxNbOfPlayersTeamAdv=8\n"
                             "m_MaxNbOfPlayersTeamAdvListen=6\n"
                             "m_bOperativeA=True\n"
                             "m_bOperativeB=True\n"},
        {"Maps/SampleHunt.ini", "[Engine.KvMissionDescription]\n"
                                "m_szMapName=SampleHunt\n"
                                "m_bTerroristHuntGame=True\n"
                                "m_bSurvivalGame=True\n"
                                "m_bTeamSurvivalGame=True\n"
                                "m_MaxNbOfPlayersAdv=16\n"
                                "m_MaxNbOfPlayersAdvListen=8\n"
                                "m_MaxNbOfPlayersTeamAdv=16\n"
                                "m_MaxNbOfPlayersTeamAdvListen=12\n"
                                "\n"
                                "[MENU]\n"
                                "PreviewTexture=VQ8Menus.Preview.P_SampleHunt\n"},
    };
    GFileManager->MakeDirectory("Maps", 1);
    for (const auto& File : Files)
        if (!appSaveStringToFile(File.Text, File.Name, GFileManager))
            return false;
    return true;
}

bool WriteProfileFiles()
{
    // The profile defaults: the options a new profile starts with (the music
    // at half volume) and the manager's mission lists (eight campaign
    // missions, of which only the first and the last, the demo's, have
    // mission files; two small rooms the training).
    static const char ProfileDefaults[] = "[Engine.KvGameOptions]\n"
                                          "CustomMissionGameType=2\n"
                                          "CustomMissionDifficulty=1\n"
                                          "m_eCampaignDifficulty=1\n"
                                          "XAxisSensitivity=5\n"
                                          "YAxisSensitivity=5\n"
                                          "m_bySoundVolume=10\n"
                                          "m_byVoiceVolume=10\n"
                                          "m_byMusicVolume=5\n"
                                          "AudioOutputVoice=AUDIOOUTPUT_HeadSetOnly\n"
                                          "m_byGamma=5\n"
                                          "ControllerVibration=True\n"
                                          "DisplayHUD=True\n"
                                          "m_iMaxPlayers=8\n"
                                          "m_iLanguage=1\n"
                                          "m_iRoundTime=600\n"
                                          "m_iRoundsPerMatch=3\n"
                                          "m_iTimeBetweenRounds=30\n"
                                          "m_iSessionDifficulty=2\n"
                                          "m_szServerName=Sample server\n"
                                          "\n"
                                          "[KvGame.KvGameManager]\n"
                                          "m_aCampaignMissions=SampleStory\n"
                                          "m_aCampaignMissions=SampleDocks\n"
                                          "m_aCampaignMissions=SampleEmbassy\n"
                                          "m_aCampaignMissions=SampleYard\n"
                                          "m_aCampaignMissions=SampleHarbour\n"
                                          "m_aCampaignMissions=SampleTower\n"
                                          "m_aCampaignMissions=SampleBunker\n"
                                          "m_aCampaignMissions=oldcity\n"
                                          "m_aTrainingMissions=SampleDrill\n"
                                          "m_aTrainingMissions=SampleRange\n";
    // Two stick layouts and three button layouts.
    static const char ControllerConfig[] = "[AnalogConfig1]\n"
                                           "JoyX=aStrafe\n"
                                           "JoyY=aBaseY\n"
                                           "JoyU=aTurn\n"
                                           "JoyV=aLookUp\n"
                                           "\n"
                                           "[AnalogConfig2]\n"
                                           "JoyX=aTurn\n"
                                           "JoyY=aBaseY\n"
                                           "JoyU=aStrafe\n"
                                           "JoyV=aLookUp\n"
                                           "\n"
                                           "[ButtonConfig1]\n"
                                           "Joy1=Fire\n"
                                           "Joy2=TogglePosture\n"
                                           "Joy3=PeekLeft\n"
                                           "Joy4=PeekRight\n"
                                           "\n"
                                           "[ButtonConfig2]\n"
                                           "Joy1=TogglePosture\n"
                                           "Joy2=Fire\n"
                                           "Joy3=PeekRight\n"
                                           "Joy4=PeekLeft\n"
                                           "\n"
                                           "[ButtonConfig3]\n"
                                           "Joy1=Fire\n"
                                           "Joy2=GoCodeZulu\n"
                                           "Joy3=PeekLeft\n"
                                           "Joy4=PeekRight\n";
    return appSaveStringToFile(ProfileDefaults, "ProfileDefaults.ini", GFileManager) &&
           appSaveStringToFile(ControllerConfig, "controllerconfig.ini", GFileManager);
}

void WriteDisc(const FDiscOptions& Options)
{
    FEnginePackageOptions Engine = Options.Engine;
    Engine.bTestClasses |= Options.bTestContent;
    WriteEnginePackages(Engine);
    WriteGamePackages(Options.bTestContent);
    // The entry map's effect draws with the sample textures.
    UPackage* Textures = WriteSampleTexturePackage();
    UPackage* Meshes = WriteSampleMeshes();
    UPackage* Effects = WriteSampleEffects();
    {
        // Saving a map collects what nothing holds: the meshes and the
        // mission's controllers, terrorist, door and rifle classes (script
        // classes of the game's) are held until both maps are written.
        std::vector<UObject*> Held;
        for (UObject* Object : UObject::GObjObjects)
            if (Object && (Object->IsIn(Meshes) || Object->IsIn(Effects)))
                Held.push_back(Object);
        Held.push_back(SampleMissionControllerClass());
        for (UObject* Class : {(UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleMissionTerrorist"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleBackupController"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTeam"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTeamController"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleTalvern"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleDoor"),
                               (UObject*)FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleHostageController"),
                               (UObject*)FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle")})
            if (Class)
                Held.push_back(Class);
        for (UObject* Object : Held)
            Object->AddToRoot();
        WriteEntryMap(Meshes);
        WriteSampleMission(Meshes);
        for (UObject* Object : Held)
            Object->RemoveFromRoot();
    }
    ForgetPackage(Meshes);
    ForgetPackage(Effects);
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object->IsIn(Textures))
            Object->RemoveFromRoot();
    ForgetPackage(Textures);
    WriteSampleMissionMaps();
    WriteSampleHudMap();
    WriteSampleLobbyMap();
    WriteDemoRoom();
    WriteSampleTextures();
    if (Options.bTestContent)
        WriteTestMaps();
    if (Options.Extra)
        Options.Extra();
}

bool WriteSplashImages()
{
    struct FSplash
    {
        const char* Name;
        BYTE Colour[3];
    };
    static const FSplash Splashes[] = {
        {"Raw/menu_pal.raw", {40, 90, 160}},
        {"Raw/oldcity_mp_pal.raw", {150, 110, 40}},
        {"Raw/loading_controller_pal.raw", {60, 140, 70}},
    };
    enum { Width = 640, Height = 512 };
    GFileManager->MakeDirectory("Raw", 1);
    TArray<BYTE> Image;
    Image.Add(Width * Height * 3);
    for (const FSplash& Splash : Splashes)
    {
        // Darker towards the bottom, a lighter band across the middle.
        for (INT Y = 0; Y < Height; Y++)
            for (INT X = 0; X < Width; X++)
            {
                const INT Shade = 255 - Y * 160 / Height + (Y / 32 == 8 ? 40 : 0);
                for (INT C = 0; C < 3; C++)
                {
                    const INT Value = Splash.Colour[C] * Shade / 255;
                    Image((Y * Width + X) * 3 + C) = (BYTE)(Value > 255 ? 255 : Value);
                }
            }
        if (!appSaveArrayToFile(Image, Splash.Name, GFileManager))
            return false;
    }
    return true;
}

bool WriteSampleMovies()
{
    struct FMovie
    {
        const char* Name;
        INT Width, Height, Pictures;
        BYTE Tint; // the tiles' chroma
    };
    static const FMovie Movies[] = {
        {"oru_logo_PAL.pss", 128, 64, 16, 90},
        {"VRQ_Logo_PAL.pss", 96, 96, 16, 170},
        {"bgDemo_menu_PAL.pss", 512, 512, 25, 140},
    };
    for (const FMovie& Movie : Movies)
    {
        FMovieClipOptions Options;
        Options.Width = Movie.Width;
        Options.Height = Movie.Height;
        Options.Pictures = Movie.Pictures;
        // A diagonal band sweeping across a dark field, brighter each picture.
        const INT Columns = Movie.Width / 16, Tint = Movie.Tint;
        Options.Tile = [Columns, Tint, Pictures = Movie.Pictures](INT Picture, INT Column, INT Row)
        {
            const bool Band = (Column + Row + Picture) % Columns < 2;
            const INT Light = 40 + 150 * Picture / Pictures;
            return FMovieTile{(BYTE)(Band ? Light + 40 : 24 + Row * 4), (BYTE)Tint, (BYTE)(255 - Tint)};
        };
        // A silent track about as long as the pictures.
        Options.AudioBytes = Movie.Pictures * 2 * 1024 + 64;
        const std::vector<BYTE> Clip = WriteMovieClip(Options);
        TArray<BYTE> Bytes;
        Bytes.Add((INT)Clip.size());
        appMemcpy(Bytes.GetData(), Clip.data(), (INT)Clip.size());
        if (!appSaveArrayToFile(Bytes, Movie.Name, GFileManager))
            return false;
    }
    return true;
}
