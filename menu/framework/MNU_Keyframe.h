// A widget's state at one frame of its element, the curve towards it from
// the keyframe before, and the actions run when it is reached.
#pragma once

#include <vector>

#include "menu/framework/MNU_Action.h"
#include "menu/framework/MNU_State.h"

class MNU_CKeyframe : public MNU_CAcceptor
{
public:
    std::vector<MNU_CAction*> m_lstActions; // owned, run in order
    INT m_nFrame = 0;
    MNU_CState* m_pState;                   // owned
    INT m_nInterpolation = MNU_CInterpolator::None;

    explicit MNU_CKeyframe(MNU_CState* state) : m_pState(state) {}
    ~MNU_CKeyframe() override;
    MNU_CKeyframe(const MNU_CKeyframe&) = delete;
    MNU_CKeyframe& operator=(const MNU_CKeyframe&) = delete;
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitKeyframe(this); }

    // Seconds from the start of the timeline at a frame duration in ms.
    FLOAT GetTime(INT frameDuration) const { return MNU_FrameToTime(m_nFrame, frameDuration); }
};
