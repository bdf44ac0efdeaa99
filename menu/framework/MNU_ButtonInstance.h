// A button on a page: an area instance of a button template that belongs to
// a focusable element. It shows the template at the pose of its element's
// state, with its own labels, so instances can share one template.
#pragma once

#include <map>
#include <string>

#include "menu/framework/MNU_AreaInstance.h"

class MNU_CButtonInstance : public MNU_CAreaInstance
{
public:
    FLOAT m_fTime = 0.0f;                         // template time of this instance's state
    std::map<std::string, std::string> m_mapLabels; // element name -> label
    std::string m_strDefaultLabel;
    MNU_CMaterial* m_pDefaultMaterial = nullptr;
    BYTE m_bKeyHandling = 1;

    MNU_CButtonInstance() : MNU_CAreaInstance(true) { m_pState = new MNU_CPosState; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitButtonInstance(this); }
    void Draw() override;
    TType GetType() const override { return BUTTONINST; }
    void OnKeyDown(MNU_CFocusable* focusable, TKey key) override;
    void OnChangeState(MNU_CFocusable* focusable) override;

    void SetLabel(const char* name, const char* text) { m_mapLabels[name ? name : ""] = text ? text : ""; }
};

class MNU_CCheckBoxInstance : public MNU_CButtonInstance
{
public:
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitCheckBoxInstance(this); }
    TType GetType() const override { return CHECKBOXINST; }
};

class MNU_CRadioButtonInstance : public MNU_CCheckBoxInstance
{
public:
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitRadioButtonInstance(this); }
    TType GetType() const override { return RADIOBUTTONINST; }
};
