// Reads a menu package from its XML text: materials, dictionaries, fonts and
// the tree of areas, then solves its links. Tags are read forward in a fixed
// order; a missing optional tag leaves its default.
#pragma once

#include <list>
#include <string>

#include "console/BaseTypes.h"
#include "console/XmlCursor.h"
#include "menu/framework/MNU_Visitor.h"

class MNU_CAreaLink;

class MNU_CLoadVisitor : public MNU_CVisitor
{
public:
    FXmlCursor m_xReader;
    MNU_CPackage* m_pPackage;
    FLOAT m_fVersion = 0.0f;
    std::string m_strBasePath;               // the package's directory
    std::list<MNU_CPackage*> m_lstPackages; // packages loaded before this one

    MNU_CLoadVisitor(MNU_CPackage* package, const char* basePath, const std::list<MNU_CPackage*>& packages);

    // Reads base path + "\" + file through the engine's file manager; false
    // when it cannot be read or is not well-formed XML.
    virtual bool Load(const char* file);

    void VisitPackage(MNU_CPackage* package) override;
    void VisitMaterial(MNU_CMaterial* material) override;
    void VisitArea(MNU_CArea* area) override;
    void VisitPage(MNU_CPage* page) override;
    void VisitButton(MNU_CButton* button) override;
    void VisitCheckBox(MNU_CCheckBox* checkBox) override;
    void VisitElement(MNU_CElement* element) override;
    void VisitFocusable(MNU_CFocusable* focusable) override;
    void VisitCheckable(MNU_CCheckable* checkable) override;
    void VisitRadioable(MNU_CRadioable* radioable) override;
    void VisitKeyframe(MNU_CKeyframe* keyframe) override;
    void VisitState(MNU_CState* state) override;
    void VisitPosState(MNU_CPosState* state) override;
    void VisitRectState(MNU_CRectState* state) override;
    void VisitImageState(MNU_CImageState* state) override;
    void VisitTextState(MNU_CTextState* state) override;
    void VisitActionGotoFrame(MNU_CActionGotoFrame* action) override;
    void VisitActionStop(MNU_CActionStop* action) override;
    void VisitActionContinue(MNU_CActionContinue* action) override;
    void VisitAreaLink(MNU_CAreaLink* link) override;
    void VisitAreaInstance(MNU_CAreaInstance* instance) override;
    void VisitButtonInstance(MNU_CButtonInstance* instance) override;
    void VisitCheckBoxInstance(MNU_CCheckBoxInstance* instance) override;
    void VisitRadioButtonInstance(MNU_CRadioButtonInstance* instance) override;
    void VisitImage(MNU_CImage* image) override;
    void VisitText(MNU_CText* text) override;
    void VisitList(MNU_CList* list) override;
    void VisitExternalFont(FNT_CExternalFont* font) override;

private:
    // The text of the named child; without one, of whatever child is current.
    std::string Required(const char* tag);
    // True with the text when the named child is there.
    bool Optional(const char* tag, std::string& out);
    // Runs read inside the current child (or the first child), and comes
    // back out; nothing when there is no child to enter.
    template <class TRead>
    void Inside(TRead read);
    // Reads the link of the named child.
    void ReadLink(const char* tag, MNU_CAreaLink& link);
    void ReadFonts();
};
