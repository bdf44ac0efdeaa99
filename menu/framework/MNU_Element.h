// One widget of an area with its keyframed timeline.
#pragma once

#include <vector>

#include "menu/framework/MNU_Keyframe.h"
#include "menu/framework/MNU_Widget.h"

class MNU_CDrawHandler;

class MNU_CElement : public MNU_CAcceptor
{
public:
    char m_szName[32] = {};
    INT m_nCurrentKeyframe = 0;                       // -1: before the first keyframe
    MNU_CWidget* m_pWidget;                           // owned
    std::vector<MNU_CKeyframe*> m_lstKeyframes;       // owned, by ascending frame
    std::vector<MNU_CDrawHandler*> m_lstDrawHandlers; // not owned
    BYTE m_bVisible = 1;

    explicit MNU_CElement(MNU_CWidget* widget) : m_pWidget(widget) {}
    ~MNU_CElement() override;
    MNU_CElement(const MNU_CElement&) = delete;
    MNU_CElement& operator=(const MNU_CElement&) = delete;
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitElement(this); }

    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
    // Inserted after every keyframe of the same or an earlier frame.
    void InsertKeyframe(MNU_CKeyframe* keyframe);
    void PushDrawHandler(MNU_CDrawHandler* handler) { m_lstDrawHandlers.push_back(handler); }
    // Moves the widget to its state at time t; with fireActions, the actions
    // of a newly reached keyframe run.
    void SetTime(FLOAT t, INT frameDuration, bool fireActions);
    void Draw();
};
