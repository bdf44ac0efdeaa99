/*
 * Turns a pair of names into pointers, trying the current package before the loaded ones.
 */
#include "menu/framework/MNU_AreaLink.h"

#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Util.h"

bool MNU_CAreaLinkTags::Resolve(MNU_CPackage*& package, MNU_CArea*& area, MNU_CPackage* current,
                                const std::list<MNU_CPackage*>& packages) const
{
    if (current && m_strPackage == current->m_szName)
        package = current;
    else
        package = MNU_CUtil::FindPackage(packages, m_strPackage.c_str());
    area = package ? MNU_CUtil::FindAreaInPackage(package, m_strArea.c_str()) : nullptr;
    // A named area that is not found gives false, though package may still have been set.
    return area || m_strArea.empty();
}
