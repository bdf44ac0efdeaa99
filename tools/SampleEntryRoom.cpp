// The entry map's room: its BSP, zones, terrain, lights, mirror, oceans,
// light projectors, door, sound sample, corona, soft body and ropes.
#include "tools/SampleDiscMaps.h"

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
