// The sample disc's map writers in parts (SampleEntryRoom.cpp: the entry
// map's room, zones, lights, oceans and fittings; SampleEntryBodies.cpp: its
// soft bodies; SampleEntryMap.cpp: its emitters and the map itself;
// SampleMissionMap.cpp: the test maps, the sample mission's maps and the
// demo's room). Private to tools/: what the parts share.
#pragma once

#include <vector>

#include "core/XnPackage.h"

class AActor;
class AEOceanInfo;
class AZoneInfo;
class UStaticMesh;
class UTexture;
struct FMapWriter;

UTexture* MapTexture(FMapWriter& Map, const char* Name, BYTE Format, INT W, INT H,
                     void (*Texel)(INT X, INT Y, BYTE* Out));
void AddSampleTerrain(FMapWriter& Map);
void SetSampleAmbient(AZoneInfo* Zone);
std::vector<AActor*> AddSampleLights(FMapWriter& Map);
AZoneInfo* AddSampleZones(FMapWriter& Map, UPackage* Meshes, const std::vector<AActor*>& Lights);
AEOceanInfo* AddSampleOcean(FMapWriter& Map);
AEOceanInfo* AddSampleRoundOcean(FMapWriter& Map, UTexture* Water);
void AddSampleLightProjectors(FMapWriter& Map, AZoneInfo* Zone);
void AddSampleDoor(FMapWriter& Map);
void AddSoundSample(FMapWriter& Map);
void AddSampleCoronaAndProjector(FMapWriter& Map);
void AddSampleSoftBody(FMapWriter& Map, UPackage* Meshes);
void AddSampleRopes(FMapWriter& Map, UPackage* Meshes);
void AddSampleCloth(FMapWriter& Map);
void AddSampleLightRow(FMapWriter& Map, UStaticMesh* Crate);
