// A reference to an area by package and area name, turned into pointers once
// the package is read.
#pragma once

#include <list>
#include <string>

class MNU_CArea;
class MNU_CPackage;

class MNU_CAreaLinkTags
{
public:
    std::string m_strArea;
    std::string m_strPackage;

    // Finds the named package (current when the name is its own, else one of
    // the loaded packages) and the named area in it. True when the area was
    // found or no area is named.
    bool Resolve(MNU_CPackage*& package, MNU_CArea*& area, MNU_CPackage* current,
                 const std::list<MNU_CPackage*>& packages) const;
};

class MNU_CAreaLink
{
public:
    MNU_CArea* m_pArea = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    MNU_CAreaLinkTags* m_pTags = new MNU_CAreaLinkTags;

    MNU_CAreaLink() = default;
    ~MNU_CAreaLink() { delete m_pTags; }
    MNU_CAreaLink(const MNU_CAreaLink&) = delete;
    MNU_CAreaLink& operator=(const MNU_CAreaLink&) = delete;
};
