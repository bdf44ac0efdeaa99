// A singly linked list node that the caller builds on the stack or in its own
// storage (the renderer's light lists); the list owns nothing.
#pragma once

template <class T>
class TList
{
public:
    T Element;
    TList<T>* Next;

    TList(T InElement, TList<T>* InNext = nullptr) : Element(InElement), Next(InNext) {}
};
