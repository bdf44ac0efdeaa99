/*
 * Frees the actions and the state that a keyframe owns.
 */
#include "menu/framework/MNU_Keyframe.h"

MNU_CKeyframe::~MNU_CKeyframe()
{
    for (MNU_CAction* action : m_lstActions)
        delete action;
    delete m_pState;
}
