// The visitor interface of the menu object tree: one visit per class, each
// doing nothing unless a visitor overrides it.
#pragma once

// Lets operations over the menu tree live outside the tree's classes. A class's Accept decides
// which visit to call on the visitor it is given; MNU_CWidget's own Accept calls none. Going on to
// an object's children is the visitor's task, as MNU_CWidgetVisitor shows. Forward declarations
// are enough here because the interface only passes pointers.
class MNU_CPackage;
class MNU_CText;
class MNU_CImage;
class MNU_CList;
class MNU_CPlaceholder;
class MNU_CAreaInstance;
class MNU_CButtonInstance;
class MNU_CCheckBoxInstance;
class MNU_CRadioButtonInstance;
class MNU_CArea;
class MNU_CPage;
class MNU_CButton;
class MNU_CCheckBox;
class MNU_CElement;
class MNU_CKeyframe;
class MNU_CState;
class MNU_CRectState;
class MNU_CPosState;
class MNU_CTextState;
class MNU_CImageState;
class MNU_CFocusable;
class MNU_CCheckable;
class MNU_CRadioable;
class MNU_CAreaLink;
class MNU_CMaterial;
class MNU_CActionGotoFrame;
class MNU_CActionContinue;
class MNU_CActionStop;
class FNT_CFont;
class FNT_CPixmapFont;
class FNT_CExternalFont;

class MNU_CVisitor
{
public:
    // Virtual so that a visitor made by a factory can be deleted through a base pointer.
    virtual ~MNU_CVisitor() {}
    virtual void VisitPackage(MNU_CPackage*) {}
    virtual void VisitText(MNU_CText*) {}
    virtual void VisitImage(MNU_CImage*) {}
    virtual void VisitList(MNU_CList*) {}
    virtual void VisitPlaceholder(MNU_CPlaceholder*) {}
    virtual void VisitAreaInstance(MNU_CAreaInstance*) {}
    virtual void VisitButtonInstance(MNU_CButtonInstance*) {}
    virtual void VisitCheckBoxInstance(MNU_CCheckBoxInstance*) {}
    virtual void VisitRadioButtonInstance(MNU_CRadioButtonInstance*) {}
    virtual void VisitArea(MNU_CArea*) {}
    // The defaults do not fall back on the visit of a base class: a visitor that overrides only
    // VisitArea still does nothing in VisitPage or VisitButton. MNU_CWidgetVisitor adds that
    // forwarding, so derive from it when derived classes should be handled like their bases.
    virtual void VisitPage(MNU_CPage*) {}
    virtual void VisitButton(MNU_CButton*) {}
    virtual void VisitCheckBox(MNU_CCheckBox*) {}
    virtual void VisitElement(MNU_CElement*) {}
    virtual void VisitKeyframe(MNU_CKeyframe*) {}
    virtual void VisitState(MNU_CState*) {}
    virtual void VisitRectState(MNU_CRectState*) {}
    virtual void VisitPosState(MNU_CPosState*) {}
    virtual void VisitTextState(MNU_CTextState*) {}
    virtual void VisitImageState(MNU_CImageState*) {}
    virtual void VisitFocusable(MNU_CFocusable*) {}
    virtual void VisitCheckable(MNU_CCheckable*) {}
    virtual void VisitRadioable(MNU_CRadioable*) {}
    virtual void VisitAreaLink(MNU_CAreaLink*) {}
    virtual void VisitMaterial(MNU_CMaterial*) {}
    virtual void VisitActionGotoFrame(MNU_CActionGotoFrame*) {}
    virtual void VisitActionContinue(MNU_CActionContinue*) {}
    virtual void VisitActionStop(MNU_CActionStop*) {}
    virtual void VisitFont(FNT_CFont*) {}
    virtual void VisitPixmapFont(FNT_CPixmapFont*) {}
    virtual void VisitExternalFont(FNT_CExternalFont*) {}
};

// Every class a visitor walks.
class MNU_CAcceptor
{
public:
    virtual ~MNU_CAcceptor() {}
    virtual void Accept(MNU_CVisitor& visitor) = 0;
};
