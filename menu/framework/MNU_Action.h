// Keyframe actions: jump an area to a frame, stop it, or let it play on.
#pragma once

#include "console/BaseTypes.h"
#include "menu/framework/MNU_AreaLink.h"
#include "menu/framework/MNU_Visitor.h"

class MNU_CAction : public MNU_CAcceptor
{
public:
    enum TType : INT
    {
        GotoFrame = 0,
        Stop = 1,
        Continue = 2
    };

    // The area the action drives.
    MNU_CAreaLink m_xLink;

    virtual void Execute() = 0;
    virtual TType GetType() const = 0;
};

class MNU_CActionGotoFrame : public MNU_CAction
{
public:
    // How deep a jump may nest inside its area's own time setting: jumps that
    // send keyframes to each other's frame end there.
    static constexpr INT MaxDepth = 8;

    INT m_nFrameIndex = 0;

    void Accept(MNU_CVisitor& visitor) override { visitor.VisitActionGotoFrame(this); }
    void Execute() override;
    TType GetType() const override { return GotoFrame; }
};

class MNU_CActionStop : public MNU_CAction
{
public:
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitActionStop(this); }
    void Execute() override;
    TType GetType() const override { return Stop; }
};

class MNU_CActionContinue : public MNU_CAction
{
public:
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitActionContinue(this); }
    void Execute() override;
    TType GetType() const override { return Continue; }
};
