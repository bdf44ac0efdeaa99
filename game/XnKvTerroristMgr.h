// UKvTerroristMgr: the mission's terrorist manager (spawning through the
// deployment zones). Record only until its code lands.
#pragma once

#include "world/XnEngineClasses.h"

class UKvTerroristMgr : public UKvAbstractTerroristMgr
{
    DECLARE_ENGINE_CLASS(UKvTerroristMgr, UKvAbstractTerroristMgr, 0, KvEngine)
public:
    // Numbers the terrorists' backup calls.
    INT m_iBackupCallCount;
    UKvTerroristMgr() {}
};
