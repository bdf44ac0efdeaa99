#include "world/XnActor.h"

#include "core/XnLazyArray.h"
#include "script/XnNative.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "world/XnPawn.h"

IMPLEMENT_CLASS(AActor)

void appNotBuiltYet(const char* What)
{
    appErrorf("%s: not built yet", What);
}

AActor::~AActor()
{
    ConditionalDestroy();
}

/*-----------------------------------------------------------------------------
	Operations whose bodies come with the movement, collision, animation,
	physics and editor code.
-----------------------------------------------------------------------------*/

UBOOL AActor::IsBlockedBy(const AActor*) const { appNotBuiltYet("AActor::IsBlockedBy"); }
UBOOL AActor::Tick(FLOAT, ELevelTick) { appNotBuiltYet("AActor::Tick"); }
UBOOL AActor::ShouldTrace(AActor*, DWORD) { appNotBuiltYet("AActor::ShouldTrace"); }
void AActor::BeginTouch(AActor*) { appNotBuiltYet("AActor::BeginTouch"); }
void AActor::NotifyBump(AActor*) { appNotBuiltYet("AActor::NotifyBump"); }
void AActor::SetBase(AActor*, FVector, INT) { appNotBuiltYet("AActor::SetBase"); }
void AActor::StartAnimPoll() { appNotBuiltYet("AActor::StartAnimPoll"); }
UBOOL AActor::CheckAnimFinished(INT) { appNotBuiltYet("AActor::CheckAnimFinished"); }
void AActor::UpdateTimers(FLOAT) { appNotBuiltYet("AActor::UpdateTimers"); }
UBOOL AActor::CheckOwnerUpdated() { appNotBuiltYet("AActor::CheckOwnerUpdated"); }
void AActor::TickAuthoritative(FLOAT) { appNotBuiltYet("AActor::TickAuthoritative"); }
void AActor::TickSimulated(FLOAT) { appNotBuiltYet("AActor::TickSimulated"); }
void AActor::TickSpecial(FLOAT) { appNotBuiltYet("AActor::TickSpecial"); }
UBOOL AActor::PlayerControlled() { appNotBuiltYet("AActor::PlayerControlled"); }
void AActor::RenderEditorInfo(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void AActor::RenderEditorSelected(FLevelSceneNode*, FRenderInterface*, FDynamicActor*) {}
void AActor::SetZone(UBOOL, UBOOL) { appNotBuiltYet("AActor::SetZone"); }
void AActor::SetVolumes(TArray<AActor*>*) { appNotBuiltYet("AActor::SetVolumes"); }
void AActor::setPhysics(BYTE, AActor*, FVector) { appNotBuiltYet("AActor::setPhysics"); }
void AActor::performPhysics(FLOAT) { appNotBuiltYet("AActor::performPhysics"); }
void AActor::processHitWall(FVector, AActor*) { appNotBuiltYet("AActor::processHitWall"); }
void AActor::processLanded(FVector, AActor*, FLOAT, INT) { appNotBuiltYet("AActor::processLanded"); }
void AActor::physFalling(FLOAT, INT) { appNotBuiltYet("AActor::physFalling"); }
void AActor::SmoothHitWall(FVector, AActor*) { appNotBuiltYet("AActor::SmoothHitWall"); }
void AActor::stepUp(FVector, FVector, FVector, FCheckResult&) { appNotBuiltYet("AActor::stepUp"); }
AActor* AActor::AssociatedLevelGeometry() { return nullptr; }
UBOOL AActor::HasAssociatedLevelGeometry(AActor*) { return 0; }
void AActor::CheckForErrors() {}
AActor* AActor::GetProjectorBase() { return this; }
void AActor::PlayAnim(INT, FName, FLOAT, FLOAT, INT, INT, INT) { appNotBuiltYet("AActor::PlayAnim"); }
void AActor::NotifyAnimEnd(INT) { appNotBuiltYet("AActor::NotifyAnimEnd"); }
void AActor::UpdateAnimation(FLOAT) { appNotBuiltYet("AActor::UpdateAnimation"); }
UPrimitive* AActor::GetPrimitive() const { appNotBuiltYet("AActor::GetPrimitive"); }
UBOOL AActor::SetRotation(FRotator) { appNotBuiltYet("AActor::SetRotation"); }
UBOOL AActor::SetLocation(FVector, UBOOL) { appNotBuiltYet("AActor::SetLocation"); }

/*-----------------------------------------------------------------------------
	Core operations.
-----------------------------------------------------------------------------*/

void AActor::ProcessEvent(UFunction* Function, void* Parms, void* Result)
{
    UObject::ProcessEvent(Function, Parms, Result);
}

void AActor::ProcessState(FLOAT DeltaSeconds)
{
    UObject::ProcessState(DeltaSeconds);
}

void AActor::PostLoad()
{
    UObject::PostLoad();
}

void AActor::Destroy()
{
    UObject::Destroy();
}

void AActor::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
}

void AActor::InitExecution()
{
    UObject::InitExecution();
}

void AActor::PostEditChange()
{
    UObject::PostEditChange();
}

UMaterial* AActor::GetSkin(INT Index)
{
    return Index >= 0 && Index < Skins.Num() ? Skins(Index) : nullptr;
}

FCoords AActor::ToLocal() const { appNotBuiltYet("AActor::ToLocal"); }
FCoords AActor::ToWorld() const { appNotBuiltYet("AActor::ToWorld"); }
FMatrix AActor::LocalToWorld() const { appNotBuiltYet("AActor::LocalToWorld"); }
FMatrix AActor::WorldToLocal() const { appNotBuiltYet("AActor::WorldToLocal"); }
void AActor::PostLoadGame() { appNotBuiltYet("AActor::PostLoadGame"); }
UBOOL AActor::IsMovingBrush() const { appNotBuiltYet("AActor::IsMovingBrush"); }
FRotator AActor::GetViewRotation() { appNotBuiltYet("AActor::GetViewRotation"); }
UBOOL AActor::TickThisFrame(FLOAT) { appNotBuiltYet("AActor::TickThisFrame"); }

void AActor::KvQueryCircumstantialAction(FLOAT, FKvCircumstantialActionQuery* Query, APlayerController*)
{
    if (Query)
        Query->bHasAction = 0;
}
