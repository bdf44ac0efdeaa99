#include "world/XnController.h"

#include "core/XnStandIns.h"
#include "world/XnEngineClasses.h"
#include "world/XnPawn.h"
#include "world/XnPlayer.h"

IMPLEMENT_CLASS(AController)
IMPLEMENT_CLASS(AAIController)
IMPLEMENT_CLASS(APlayerController)
IMPLEMENT_CLASS(ACamera)

APlayerController::APlayerController()
{
    // The preference record starts empty; whatever the defaults held is freed.
    for (FStringNoInit& Text : PlayerPrefInfo.Texts)
        Text.Empty();
}

void AController::StartAnimPoll() { appNotBuiltYet("AController::StartAnimPoll"); }
UBOOL AController::CheckAnimFinished(INT) { appNotBuiltYet("AController::CheckAnimFinished"); }
UBOOL AController::CanHear(FVector, FLOAT, AActor*, INT, INT) { appNotBuiltYet("AController::CanHear"); }
AActor* AController::GetViewTarget() { return Pawn ? (AActor*)Pawn : (AActor*)this; }
UBOOL AAIController::AcceptNearbyPath(AActor* Goal) { return Goal && Goal == (AActor*)Enemy; }
void AAIController::AdjustFromWall(FVector, AActor*) { appNotBuiltYet("AAIController::AdjustFromWall"); }
void AAIController::SetAdjustLocation(FVector NewLoc)
{
    bAdjusting = 1;
    AdjustLoc = NewLoc;
}
void ACamera::RenderEditorInfo(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void ACamera::RenderEditorSelected(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
