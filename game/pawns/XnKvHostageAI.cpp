// The hostage's controller: keeping the scripted actions that name its
// hostage's pawn pointed at the pawn it currently has.
#include "game/XnKvNatives.h"
#include "game/pawns/XnKvAIController.h"

IMPLEMENT_CLASS(AKvHostageAI)

XN_GAME_NATIVE(AKvHostageAI, UpdateReference)

DWORD GKvScriptedActionsGone = 0;

FArchive& FArchiveFindRef::operator<<(UObject*& Object)
{
    if (Object == Searched)
    {
        Count++;
        Found.AddUniqueItem(&Object);
    }
    return *this;
}

void AKvHostageAI::Destroy()
{
    m_aPawnReferences.Empty();
    AKvAIController::Destroy();
}

void AKvHostageAI::UpdateReference(UBOOL bRecord)
{
    // Found by name, in whatever package holds it, and kept once found.
    static UClass* ActionClass = nullptr;
    if (!ActionClass)
        ActionClass = FindObject<UClass>(ANY_PACKAGE, "KvScriptedAction");
    if (!ActionClass)
        return;
    // A scripted action destroyed since the places were recorded may have
    // held some of them: none is written again.
    if (m_RecordedActionsGone != GKvScriptedActionsGone)
    {
        m_aPawnReferences.Empty();
        m_RecordedActionsGone = GKvScriptedActionsGone;
    }
    if (bRecord)
    {
        m_pReferencedPawn = Pawn;
        // With no pawn every empty reference would match: nothing to record.
        if (!Pawn)
            return;
        FArchiveFindRef Finder(Pawn, m_aPawnReferences);
        for (INT i = 0; i < GObjObjects.Num(); i++)
        {
            UObject* Object = GObjObjects(i);
            if (Object && Object->IsA(ActionClass) && !Object->IsPendingDelete())
                Object->Serialize(Finder);
        }
        return;
    }
    if (Pawn == m_pReferencedPawn)
        return;
    // References script has pointed at another pawn meanwhile are its own.
    for (UObject** Place : m_aPawnReferences)
        if (!*Place || *Place == m_pReferencedPawn)
            *Place = Pawn;
    m_pReferencedPawn = Pawn;
}

void AKvHostageAI::execUpdateReference(FFrame& Stack, void*)
{
    P_GET_UBOOL(bRecord);
    P_FINISH;
    UpdateReference(bRecord);
}
