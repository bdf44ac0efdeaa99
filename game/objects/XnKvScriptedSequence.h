// AKvScriptedSequence: a scripted sequence of actions played by one pawn.
// Least form until the scripted sequences land: the tag of its pawn and the
// pawn map loading binds to it.
#pragma once

#include "world/XnEngineClasses.h"

class APawn;

class AKvScriptedSequence : public AAIScript
{
    DECLARE_ENGINE_CLASS(AKvScriptedSequence, AAIScript, 0, KvGameplay)

public:
    FName ScriptedPawnTag;
    APawn* ScriptedPawn;

    AKvScriptedSequence() : ScriptedPawnTag(E_NoInit) {}
};
