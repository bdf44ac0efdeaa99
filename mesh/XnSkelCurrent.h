// Whether a skeletal instance's pose, mesh-to-world placement and pivot list
// are current, in line: every per-bone line check and pose evaluation asks.
#pragma once

#include <emmintrin.h>

#include "mesh/XnSkeletalMeshInstance.h"
#include "platform/FMemFileManagerPSX2.h"
#include "world/XnActor.h"

inline UBOOL USkeletalMeshInstance::PoseCurrent(const AActor* Owner, const USkeletalMesh* Skel) const
{
    const INT NumBones = Skel->RefBones.Num();
    if (NumBones > MAX_SKELETAL_BONES || Channels.Num() == 0 || LastPoseTick != (SQWORD)GTicks ||
        !(LastPoseFrame == Channels(0).Frame) || CachedBoneQuats.Num() != NumBones ||
        CachedBonePositions.Num() != NumBones || CachedBoneCoords.Num() != NumBones ||
        Skel->RefPoseInverse.Num() != NumBones || (Owner->Physics == PHYS_RootMotion) != (bRootMotionLocked != 0))
        return 0;
    for (const MeshAnimLinkup& Link : AnimLinkups)
        if (Link.Anim && Link.LinkedMesh != (const UObject*)Skel)
            return 0;
    return 1;
}

inline UBOOL USkeletalMeshInstance::PlacementCurrent(const AActor* Owner, const USkeletalMesh* Skel) const
{
    const UBOOL bMeshTransform = bRootMotionLocked || !bSkipMeshTransform;
    const FRotator& Rotation = bRootMotionLocked ? LockedRotation : Owner->Rotation;
    const FPlacementInputs& From = PlacementFrom;
    // The bits in which 16 bytes of the copy (aligned) and of the source
    // differ. Vectors and frames are aligned; a source rotator is read with
    // the 4 bytes after it in its object (masked off below with a vector's
    // fourth word).
    const auto Aligned = [](const void* A, const void* B) {
        return _mm_xor_si128(_mm_load_si128((const __m128i*)A), _mm_load_si128((const __m128i*)B));
    };
    const auto Unaligned = [](const void* A, const void* B) {
        return _mm_xor_si128(_mm_load_si128((const __m128i*)A), _mm_loadu_si128((const __m128i*)B));
    };
    const __m128i Inputs = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(Aligned(&From.Location, &Owner->Location), Aligned(&From.PrePivot, &Owner->PrePivot)),
                     _mm_or_si128(Aligned(&From.Scale3D, &Owner->DrawScale3D),
                                  Aligned(&From.LocalScale, &Skel->LocalScale))),
        _mm_or_si128(_mm_or_si128(Aligned(&From.LocalOffset, &Skel->LocalOffset), Unaligned(&From.Rotation, &Rotation)),
                     _mm_or_si128(Unaligned(&From.LocalRotation, &Skel->LocalRotation),
                                  _mm_xor_si128(_mm_castps_si128(_mm_load_ss(&From.DrawScale)),
                                                _mm_castps_si128(_mm_load_ss(&Owner->DrawScale))))));
    const __m128i Frame =
        _mm_or_si128(_mm_or_si128(Aligned(&PlacementMade.Origin, &CachedMeshCoords.Origin),
                                  Aligned(&PlacementMade.XAxis, &CachedMeshCoords.XAxis)),
                     _mm_or_si128(Aligned(&PlacementMade.YAxis, &CachedMeshCoords.YAxis),
                                  Aligned(&PlacementMade.ZAxis, &CachedMeshCoords.ZAxis)));
    const __m128i Diff = _mm_or_si128(_mm_and_si128(Inputs, _mm_setr_epi32(-1, -1, -1, 0)), Frame);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(Diff, _mm_setzero_si128())) == 0xFFFF && From.Mesh == Mesh &&
           From.bMeshTransform == bMeshTransform;
}

[[gnu::always_inline]] inline UBOOL USkeletalMeshInstance::PivotsCurrent(const AActor* Owner,
                                                                        const USkeletalMesh* Skel) const
{
    return PoseCurrent(Owner, Skel) && PlacementCurrent(Owner, Skel) && DebugBonePositions.Num() == CachedBoneCoords.Num();
}
