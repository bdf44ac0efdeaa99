// A menu package: its areas, materials and fonts, read from one XML file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "menu/framework/MNU_Area.h"

class FNT_CFont;
class MNU_CMaterial;

class MNU_CPackage : public MNU_CAcceptor
{
public:
    char m_szName[32] = {};
    std::vector<MNU_CArea*> m_lstAreas;         // owned, top-level areas in file order
    std::vector<MNU_CMaterial*> m_lstMaterials; // owned
    std::vector<FNT_CFont*> m_lstFonts;         // one font-server reference each
    std::map<std::string, FNT_CFont*> m_mapFontSubst; // owned
    MNU_CMaterial* m_pDefaultMaterial = nullptr;

    explicit MNU_CPackage(const char* name) { SetName(name); }
    ~MNU_CPackage() override;
    MNU_CPackage(const MNU_CPackage&) = delete;
    MNU_CPackage& operator=(const MNU_CPackage&) = delete;
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitPackage(this); }

    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
    void SetDefaultMaterial(MNU_CMaterial* material);
    FNT_CFont* GetFontSubst(const char* name) const;
    // Keeps the first substitution of a name; false (the font not stored)
    // when the name has one already.
    bool AddFontSubst(const char* name, FNT_CFont* font);
    // The substitution of that name, else the first package font of exactly
    // that name.
    FNT_CFont* GetFont(const char* name) const;
};
