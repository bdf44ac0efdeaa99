/*
 * Moves a skeletal instance's animation state into a storable object and back. Take fills the
 * object from an instance, Serialize writes or reads it, and Give copies it into an instance and
 * then repairs what does not fit there. Take and Give share one member list, while Serialize
 * spells out its own, so a new member has to be added to both. Give needs the instance's mesh in
 * place beforehand, because the bone count is checked against it.
 */
#include "mesh/XnKvAnimInfo.h"

#include "mesh/XnMeshAnimation.h"

IMPLEMENT_CLASS(UKvAnimInfo)

UKvAnimInfo::UKvAnimInfo()
{
    ClearFlags(OF_PostLoadRouted | OF_NeedPostLoad);
}

namespace
{
// The members both records hold, in stored order, applied as Op(Info
// member, instance member).
template <typename Op>
void ForEachMember(UKvAnimInfo& I, USkeletalMeshInstance& S, Op&& Copy)
{
    // Each pair is passed by reference, so the operation alone decides the direction of the copy.
    // A member left out here would silently keep its old value in both Take and Give.
    Copy(I.AnimLinkups, S.AnimLinkups);
    Copy(I.CachedBoneCoords, S.CachedBoneCoords);
    Copy(I.CachedMeshCoords, S.CachedMeshCoords);
    Copy(I.LockedRotation, S.LockedRotation);
    Copy(I.RootMotionMode, S.RootMotionMode);
    Copy(I.LodIndex, S.LodIndex);
    Copy(I.LastRenderedLod, S.LastRenderedLod);
    Copy(I.LodMetric, S.LodMetric);
    Copy(I.Channels, S.Channels);
    Copy(I.BoneScalers, S.BoneScalers);
    Copy(I.BoneDirectors, S.BoneDirectors);
    Copy(I.DirectionControllers, S.DirectionControllers);
    Copy(I.KarmaBoneModifs, S.KarmaBoneModifs);
    Copy(I.NotifyChannel, S.NotifyChannel);
    Copy(I.AnimEndChannel, S.AnimEndChannel);
    Copy(I.CachedBoneQuats, S.CachedBoneQuats);
    Copy(I.CachedBonePositions, S.CachedBonePositions);
    Copy(I.SavedInts, S.SavedInts);
    Copy(I.SavedFloatA, S.SavedFloatA);
    Copy(I.SavedNameA, S.SavedNameA);
    Copy(I.SavedObject, S.SavedObject);
    Copy(I.SavedFloatB, S.SavedFloatB);
    Copy(I.bPoseCacheValid, S.bPoseCacheValid);
    Copy(I.LastSampleTime, S.LastSampleTime);
    Copy(I.SavedNameB, S.SavedNameB);
    Copy(I.bRootMotionLocked, S.bRootMotionLocked);
    Copy(I.RootLocation, S.RootLocation);
    Copy(I.RootRotation, S.RootRotation);
    Copy(I.LastRootLocation, S.LastRootLocation);
    Copy(I.LastRootRotation, S.LastRootRotation);
    Copy(I.RootLockCoords, S.RootLockCoords);
    Copy(I.bSkeletonDirty, S.bSkeletonDirty);
    Copy(I.bRelockRootMotion, S.bRelockRootMotion);
    // Built-in arrays cannot be assigned whole, so their elements are copied one at a time.
    for (INT i = 0; i < 2; i++)
        Copy(I.LockedRootBoneCoords[i], S.LockedRootBoneCoords[i]);
    for (INT i = 0; i < 2; i++)
        Copy(I.RootBoneCoords[i], S.RootBoneCoords[i]);
    Copy(I.SavedInt, S.SavedInt);
    for (INT i = 0; i < UKvAnimInfo::NUM_BLOOD_STAINS; i++)
        Copy(I.BloodStains[i], S.BloodStains[i]);
}

// A frame: origin, then the X, Y and Z axes.
void SerializeFrame(FArchive& Ar, FCoords& C)
{
    Ar << C.Origin << C.XAxis << C.YAxis << C.ZAxis;
}
} // namespace

void UKvAnimInfo::Take(USkeletalMeshInstance* Instance)
{
    ForEachMember(*this, *Instance, [](auto& Mine, auto& Theirs) { Mine = Theirs; });
}

void UKvAnimInfo::Give(USkeletalMeshInstance* Instance)
{
    // The same walk as in Take with the assignment reversed. The repairs below change the instance
    // alone; this object keeps the values as they were read.
    ForEachMember(*this, *Instance, [](auto& Mine, auto& Theirs) { Theirs = Mine; });
    // A link to an object that is no animation (a damaged save) links nothing.
    for (MeshAnimLinkup& Link : Instance->AnimLinkups)
        if (Link.Anim && !Link.Anim->IsA(UMeshAnimation::StaticClass()))
            Link.Anim = nullptr;
    // Runs on the links just copied: with two links, indices 0 and 1 stay and 2 or -5 becomes
    // INDEX_NONE. A link cleared above keeps its slot, so the indices of the others still hold.
    for (MeshAnimChannel& C : Instance->Channels)
        if (C.LinkupIndex < 0 || C.LinkupIndex >= Instance->AnimLinkups.Num())
            C.LinkupIndex = INDEX_NONE;
    // Without a mesh the count is 0, so cached bones of any number fail the test.
    const USkeletalMesh* Mesh = Instance->SkelMesh();
    const INT Bones = Mesh ? Mesh->RefBones.Num() : 0;
    // The three arrays describe one pose and are dropped together: for a 60-bone mesh, 60
    // coordinates with 58 quaternions lose all three.
    if (Instance->CachedBoneCoords.Num() != Bones || Instance->CachedBoneQuats.Num() != Bones ||
        Instance->CachedBonePositions.Num() != Bones)
    {
        Instance->CachedBoneCoords.Empty();
        Instance->CachedBoneQuats.Empty();
        Instance->CachedBonePositions.Empty();
        // Left at 1, the flag would declare the emptied arrays a usable pose.
        Instance->bPoseCacheValid = 0;
    }
}

void UKvAnimInfo::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // The sequence from here on is the stored format, shared by reading and writing. Moving,
    // adding or removing an entry shifts everything after it and makes existing saves unreadable.
    Ar << AnimLinkups << CachedBoneCoords;
    SerializeFrame(Ar, CachedMeshCoords);
    Ar << LockedRotation.Pitch << LockedRotation.Yaw << LockedRotation.Roll;
    Ar << RootMotionMode << LodIndex << LastRenderedLod << LodMetric;
    Ar << Channels << BoneScalers << BoneDirectors << DirectionControllers << KarmaBoneModifs;
    Ar << NotifyChannel << AnimEndChannel;
    Ar << CachedBoneQuats << CachedBonePositions << SavedInts;
    Ar << SavedFloatA << SavedNameA << SavedObject << SavedFloatB << bPoseCacheValid << LastSampleTime << SavedNameB;
    Ar << bRootMotionLocked;
    Ar << RootLocation << RootRotation.Pitch << RootRotation.Yaw << RootRotation.Roll;
    Ar << LastRootLocation << LastRootRotation.Pitch << LastRootRotation.Yaw << LastRootRotation.Roll;
    SerializeFrame(Ar, RootLockCoords);
    Ar << bSkeletonDirty << bRelockRootMotion;
    for (FCoords& C : LockedRootBoneCoords)
        SerializeFrame(Ar, C);
    for (FCoords& C : RootBoneCoords)
        SerializeFrame(Ar, C);
    Ar << SavedInt;
    // Placements come first for all the stains, 16 values each, row by row. The ages follow in a
    // second pass, so stain 0's age comes after the last stain's placement; joining the two loops
    // would change the format.
    for (BloodStain& Stain : BloodStains)
        for (INT Row = 0; Row < 4; Row++)
            for (INT Column = 0; Column < 4; Column++)
                Ar << Stain.Placement.M[Row][Column];
    for (BloodStain& Stain : BloodStains)
        Ar << Stain.Age;
}
