// The test maps, the sample mission's maps and the demo's room.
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
    AddSampleShotStrips(Map);
    Map.Save();
}
