// The one instance of a menu-library class, made and cleared by its owner.
#pragma once

template <class T>
class MNU_CSingleton
{
public:
    static inline T* m_pSingleton = nullptr;
};
