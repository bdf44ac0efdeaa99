// Meshes and animations built in code, and their stored bytes through the
// record archives (names as their index, objects as 32-bit values).
#pragma once

#include <string>

#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "tests/fixtures/RecordBytes.h"

template <class T>
T* NewMeshObject(const char* Name = nullptr)
{
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                              Name ? FName(Name) : NAME_None);
}

// The object's stored bytes.
inline std::vector<BYTE> SaveObject(UObject* Object, FRecordVersions V = FRecordVersions())
{
    FRecordWriter Writer(V);
    Object->Serialize(Writer);
    return BytesOf(Writer.Bytes);
}

// Loads Object through Reader (kept alive by the caller for the lazy
// arrays); the message of a refused load, "" when none.
std::string LoadObject(UObject* Object, FRecordReader& Reader);

// A bone of the reference skeleton.
FMeshBone& AddBone(USkeletalMesh* Mesh, const char* Name, INT Parent);

// Influence words of the skinning stream: one influence of full weight on
// Bone, with the store flag when Store is set.
DWORD OneInfluence(INT Bone, UBOOL Store = 0);

// The bits of a float, as skinning streams carry U and V.
inline DWORD Bits(FLOAT F)
{
    DWORD D;
    appMemcpy(&D, &F, 4);
    return D;
}

// A two-bone mesh ("Root", "Tip") with one model of two wedges, one per
// bone, one face, raw arrays and extra indices [7, 8].
USkeletalMesh* MakeTwoBoneMesh();

// A sequence of that name, frame count and rate.
FMeshAnimSeq& AddSequence(UMeshAnimation* Anim, const char* Name, INT Frames = 10, INT Rate = 30);
