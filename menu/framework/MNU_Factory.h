// Makes every object of the menu model by type number; the engine binding
// supplies its images, materials and load visitors through two replaceable
// sub-factories.
#pragma once

#include <list>

#include "menu/framework/MNU_Action.h"
#include "menu/framework/MNU_Area.h"

class MNU_CImage;
class MNU_CKeyframe;
class MNU_CLoadVisitor;
class MNU_CMaterial;
class MNU_CPackage;
class MNU_CPlaceholder;
class MNU_CText;

class MNU_CWidgetFactory
{
public:
    virtual ~MNU_CWidgetFactory() {}
    virtual MNU_CImage* MakeImage() const;
    virtual MNU_CText* MakeText() const;
    virtual MNU_CPlaceholder* MakePlaceholder() const;
    virtual MNU_CMaterial* MakeMaterial() const = 0;
};

class MNU_CVisitorFactory
{
public:
    virtual ~MNU_CVisitorFactory() {}
    virtual MNU_CLoadVisitor* MakeLoadVisitor(MNU_CPackage* package, const char* path,
                                              std::list<MNU_CPackage*>& packages) const;
    // Packages are never written.
    virtual MNU_CVisitor* MakeSaveVisitor(MNU_CPackage*) const { return nullptr; }
};

class MNU_CFactory
{
public:
    MNU_CWidgetFactory* m_pWidgetFactory;   // owned
    MNU_CVisitorFactory* m_pVisitorFactory; // owned

    static void CreateSingleton(MNU_CWidgetFactory* widgets, MNU_CVisitorFactory* visitors);
    static void DeleteSingleton();
    static MNU_CFactory* S() { return m_pSingleton; }
    static inline MNU_CFactory* m_pSingleton = nullptr;

    virtual ~MNU_CFactory();
    MNU_CFactory(const MNU_CFactory&) = delete;
    MNU_CFactory& operator=(const MNU_CFactory&) = delete;

    // Each null for a type number outside its table (and MakeWidget and
    // MakeState for MOVIE and EDIT, which have no widget).
    MNU_CArea* MakeArea(MNU_CArea::TType type) const;
    MNU_CWidget* MakeWidget(MNU_CWidget::TType type) const;
    MNU_CElement* MakeElement(MNU_CWidget::TType type) const;
    MNU_CState* MakeState(MNU_CWidget::TType type) const;
    MNU_CKeyframe* MakeKeyframe(MNU_CWidget::TType type) const;
    MNU_CAction* MakeAction(MNU_CAction::TType type) const;
    MNU_CMaterial* MakeMaterial() const { return m_pWidgetFactory->MakeMaterial(); }
    MNU_CLoadVisitor* MakeLoadVisitor(MNU_CPackage* package, const char* path, std::list<MNU_CPackage*>& packages) const
    {
        return m_pVisitorFactory->MakeLoadVisitor(package, path, packages);
    }

private:
    MNU_CFactory(MNU_CWidgetFactory* widgets, MNU_CVisitorFactory* visitors)
        : m_pWidgetFactory(widgets), m_pVisitorFactory(visitors)
    {
    }
};
