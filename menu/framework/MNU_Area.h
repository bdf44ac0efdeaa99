// An area: a named timeline of elements, drawn in element order.
#pragma once

#include <vector>

#include "menu/framework/MNU_Element.h"

class MNU_CArea : public MNU_CAcceptor
{
public:
    // The order of the area tag table.
    enum TType : INT
    {
        PAGE = 0,
        AREA = 1,
        BUTTON = 2,
        CHECKBOX = 3
    };
    // Walks of an area through the widgets that show it; an area already in
    // one of them is not entered again by that walk.
    enum TWalk : BYTE
    {
        WALK_Draw = 1,
        WALK_Synchronize = 2,
        WALK_Bounds = 4
    };

    char m_szName[32] = {};
    std::vector<MNU_CElement*> m_lstElements; // owned, in draw order
    FLOAT m_fTime = 0.0f;                     // seconds
    INT m_nFrameDuration = 100;               // milliseconds per frame
    BYTE m_bPlaying = 0;
    BYTE m_bVisible = 1;
    BYTE m_nWalks = 0;         // TWalk bits of the walks in progress
    INT m_nSetTimeDepth = 0;   // SetTime calls in progress on this area

    MNU_CArea() = default;
    ~MNU_CArea() override;
    MNU_CArea(const MNU_CArea&) = delete;
    MNU_CArea& operator=(const MNU_CArea&) = delete;
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitArea(this); }
    // Only a playing area advances its time.
    virtual void Tick(FLOAT dt);
    virtual TType GetType() const { return AREA; }

    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
    void SetTime(FLOAT t, bool fireActions);
    // The frame at the current time, halves rounded up; 0 for no positive time.
    INT GetCurrentFrame() const;
    void SetVisible(bool visible, bool recurse);
    void Draw();
};

// Marks an area as being in a walk while it lives; Entered() is false when
// the area was in that walk already (or there is no area).
class MNU_CAreaWalk
{
public:
    MNU_CAreaWalk(MNU_CArea* area, MNU_CArea::TWalk walk) : m_pArea(area), m_nWalk(walk)
    {
        m_bEntered = area && !(area->m_nWalks & walk);
        if (m_bEntered)
            area->m_nWalks |= walk;
    }
    ~MNU_CAreaWalk()
    {
        if (m_bEntered)
            m_pArea->m_nWalks &= (BYTE)~m_nWalk;
    }
    MNU_CAreaWalk(const MNU_CAreaWalk&) = delete;
    MNU_CAreaWalk& operator=(const MNU_CAreaWalk&) = delete;
    bool Entered() const { return m_bEntered; }

private:
    MNU_CArea* m_pArea;
    BYTE m_nWalk;
    bool m_bEntered;
};
