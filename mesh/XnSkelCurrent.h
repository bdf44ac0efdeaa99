// Whether a skeletal instance's pose, mesh-to-world placement and pivot list
// are current, in line: every per-bone line check and pose evaluation asks.
#pragma once

#include <emmintrin.h>

#include "mesh/XnSkeletalMeshInstance.h"
#include "platform/FMemFileManagerPSX2.h"
#include "world/XnActor.h"

inline UBOOL USkeletalMeshInstance::PoseMade(const USkeletalMesh* Skel) const
{
    const INT NumBones = Skel->RefBones.Num();
    if (NumBones > MAX_SKELETAL_BONES || Channels.Num() == 0 || LastPoseTick != (SQWORD)GTicks ||
        !(LastPoseFrame == Channels(0).Frame) || CachedBoneQuats.Num() != NumBones ||
        CachedBonePositions.Num() != NumBones || CachedBoneCoords.Num() != NumBones ||
        Skel->RefPoseInverse.Num() != NumBones)
        return 0;
    // Counted down after a test of the count: no end pointer to make, and an
    // instance without links pays the one test.
    if (INT Left = AnimLinkups.Num(); Left > 0)
        for (const MeshAnimLinkup* Link = AnimLinkups.GetTypedData(); Left > 0; Left--, Link++)
            if (Link->Anim && Link->LinkedMesh != (const UObject*)Skel)
                return 0;
    return 1;
}

inline UBOOL USkeletalMeshInstance::PoseCurrent(const AActor* Owner, const USkeletalMesh* Skel) const
{
    return (Owner->Physics == PHYS_RootMotion) == (bRootMotionLocked != 0) && PoseMade(Skel);
}

[[gnu::always_inline]] inline UBOOL USkeletalMeshInstance::PlacementInputsSame(const AActor* Owner,
                                                                              const USkeletalMesh* Skel,
                                                                              const FRotator& Rotation,
                                                                              INT SkipMeshTransform) const
{
    const FPlacementInputs& From = PlacementFrom;
    // The bits in which 16 bytes of the copy (aligned) and of the source
    // differ. Vectors are aligned; a source rotator is read with the 4 bytes
    // after it in its object. The fourth words (a vector's has no meaning)
    // are shifted out at the end.
    const auto Aligned = [](const void* A, const void* B) {
        return _mm_xor_si128(_mm_load_si128((const __m128i*)A), _mm_load_si128((const __m128i*)B));
    };
    const auto Unaligned = [](const void* A, const void* B) {
        return _mm_xor_si128(_mm_load_si128((const __m128i*)A), _mm_loadu_si128((const __m128i*)B));
    };
    const __m128i Vectors = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(Aligned(&From.Location, &Owner->Location), Aligned(&From.PrePivot, &Owner->PrePivot)),
                     _mm_or_si128(Aligned(&From.Scale3D, &Owner->DrawScale3D),
                                  Aligned(&From.LocalScale, &Skel->LocalScale))),
        _mm_or_si128(_mm_or_si128(Aligned(&From.LocalOffset, &Skel->LocalOffset), Unaligned(&From.Rotation, &Rotation)),
                     Unaligned(&From.LocalRotation, &Skel->LocalRotation)));
    // The mesh, the skip flag and the draw scale as the record's first 16
    // bytes hold them.
    const __m128i Scalars = _mm_unpacklo_epi64(
        _mm_cvtsi64_si128((long long)(uintptr_t)Skel),
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(SkipMeshTransform), _mm_castps_si128(_mm_load_ss(&Owner->DrawScale))));
    const __m128i Diff = _mm_or_si128(_mm_slli_si128(Vectors, 4), Aligned(&From, &Scalars));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(Diff, _mm_setzero_si128())) == 0xFFFF;
}

inline void USkeletalMeshInstance::RestorePlacement()
{
    // Whole quadwords (a plain copy of the frame becomes a string move).
    const __m128 Origin = _mm_load_ps(&PlacementMade.Origin.X), XAxis = _mm_load_ps(&PlacementMade.XAxis.X),
                 YAxis = _mm_load_ps(&PlacementMade.YAxis.X), ZAxis = _mm_load_ps(&PlacementMade.ZAxis.X);
    _mm_store_ps(&CachedMeshCoords.Origin.X, Origin);
    _mm_store_ps(&CachedMeshCoords.XAxis.X, XAxis);
    _mm_store_ps(&CachedMeshCoords.YAxis.X, YAxis);
    _mm_store_ps(&CachedMeshCoords.ZAxis.X, ZAxis);
}

[[gnu::always_inline]] inline UBOOL USkeletalMeshInstance::RefreshCurrentPivots(const AActor* Owner,
                                                                               const USkeletalMesh* Skel)
{
    // The pivot list filled: as many points as bones (and caches).
    if (bRootMotionLocked || Owner->Physics == PHYS_RootMotion || !PoseMade(Skel) ||
        !PlacementInputsSame(Owner, Skel, Owner->Rotation, bSkipMeshTransform) ||
        DebugBonePositions.Num() != Skel->RefBones.Num())
        return 0;
    RestorePlacement();
    return 1;
}
