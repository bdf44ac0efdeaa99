// A game player controller driving a team member on the plane level, on a
// viewport that records the pad calls it gets; the pawn has a skeleton with
// the look bones ("Kv_Head" ... "Kv_PonyTail1", "Kv_Jaw") and, when asked, a weapon.
// The events of the controller and pawn that the look and move code raises
// are recorded in GLevelEvents ("PC.HandleDiagonalStrafing",
// "Pawn.SetRotationOffset(0,-12288,0)", "Pawn.FaceRotation(0,100,0)");
// the questions answer from GAimAnswers.
#pragma once

#include <map>
#include <span>
#include <string>

#include "PawnFixture.h"
#include "game/pawns/XnKvPlayerController.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "world/XnEngineClasses.h"

class URumbleViewport : public UNullViewport
{
    DECLARE_ENGINE_CLASS(URumbleViewport, UNullViewport, 0, PawnTest)
public:
    std::vector<std::string> PadCalls;
    URumbleViewport() {}
    void UpdateRealTimeSettings() override;
    void SetRumble(FLOAT Strength, FLOAT B) override;
    void SetRumbleDuration(FLOAT Strength, FLOAT B, FLOAT Duration, INT D) override;
};

// The questions' answers by event name ("PlayerIsFiring", "PassedYawLimit",
// "GunShouldFollowHead"); unlisted ones answer false.
extern std::map<std::string, UBOOL> GAimAnswers;

// The controller's and pawn's events the look and move code raises (once).
void AddAimEvents();
// The name that native code holds for a name's source text ("Kv_Head"
// holds "Kv Head", "Relax__nt" holds "Relax_nt").
FName NativeStyleName(const char* Text);
// Gives the pawn a skeleton with the look bones; answers its instance.
USkeletalMeshInstance* GiveLookSkeleton(AKvPawn* Pawn);
// The look skeleton with an animation holding the named sequences (source
// texts), each of 10 frames at 10 per second (so a channel's rate is the
// rate asked for).
USkeletalMeshInstance* GiveAnimatedSkeleton(AKvPawn* Pawn, std::span<const char* const> Sequences);
// The rotation last given to the bone; (-1, -1, -1) for a bone never set.
FRotator BoneRotation(const USkeletalMeshInstance* Instance, const char* Name);
// The blend time last given to the bone; -1 for a bone never set.
FLOAT BoneBlend(const USkeletalMeshInstance* Instance, const char* Name);

struct FAimFixture : TPawnFixture<AKvTalvern>
{
    AKvPlayerController* PC;
    URumbleViewport* Viewport;
    USkeletalMeshInstance* Instance;

    FAimFixture();
    // Puts a weapon of that category and arms pose in the pawn's hands,
    // raised.
    AKvEngineWeapon* GiveWeapon(BYTE Category, BYTE ArmsPose);
    // The rotation last given to the bone, and its blend time; (-1, -1, -1)
    // for a bone never set.
    FRotator Bone(const char* Name) const;
    FLOAT BoneBlend(const char* Name) const;
    // Forgets the bones' rotations.
    void ClearBones();
};
