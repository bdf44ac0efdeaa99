// The sound engine's doubly linked list: head, tail and count; nodes
// {next, previous, element} from the sound heap. A position is a node
// (null: none); GetNext and GetPrev answer the element at a position and
// move it on.
#pragma once

#include <new>

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"

struct __SNDPOSITION;
typedef __SNDPOSITION* SNDPOSITION;

template <class T> class sndCList
{
    struct FNode
    {
        FNode* pNext;
        FNode* pPrev;
        T Element;
    };

public:
    sndCList() = default;
    sndCList(const sndCList&) = delete;
    sndCList& operator=(const sndCList&) = delete;
    // A list still holding elements is reported; its nodes are freed all the same.
    ~sndCList()
    {
        SND_ASSERT_MSG(m_nCount == 0, "m_nCount == 0");
        RemoveAll();
    }

    INT GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    SNDPOSITION GetHeadPosition() const { return Pos(m_pHead); }
    SNDPOSITION GetTailPosition() const { return Pos(m_pTail); }
    T& GetHead() { return m_pHead->Element; }
    T& GetTail() { return m_pTail->Element; }
    T& GetAt(SNDPOSITION Position) { return Node(Position)->Element; }
    T& GetNext(SNDPOSITION& Position)
    {
        FNode* N = Node(Position);
        Position = Pos(N->pNext);
        return N->Element;
    }
    T& GetPrev(SNDPOSITION& Position)
    {
        FNode* N = Node(Position);
        Position = Pos(N->pPrev);
        return N->Element;
    }

    // Null when the sound heap is exhausted (nothing added).
    SNDPOSITION AddHead(const T& Element) { return Pos(Insert(nullptr, m_pHead, Element)); }
    SNDPOSITION AddTail(const T& Element) { return Pos(Insert(m_pTail, nullptr, Element)); }

    // The element taken off; the list must not be empty.
    T RemoveHead()
    {
        T Element = m_pHead->Element;
        Unlink(m_pHead);
        return Element;
    }
    T RemoveTail()
    {
        T Element = m_pTail->Element;
        Unlink(m_pTail);
        return Element;
    }
    void RemoveAt(SNDPOSITION Position)
    {
        if (!Position)
        {
            _snd_assert_message("Position", __FILE__, __LINE__, "sndCList::RemoveAt doesn'T support parameter NULL");
            return;
        }
        Unlink(Node(Position));
    }
    void RemoveAll()
    {
        while (m_pHead)
            Unlink(m_pHead);
    }

    // The first position from Start (null: the head) holding Element.
    SNDPOSITION Find(const T& Element, SNDPOSITION Start = nullptr) const
    {
        for (FNode* N = Start ? Node(Start) : m_pHead; N; N = N->pNext)
            if (N->Element == Element)
                return Pos(N);
        return nullptr;
    }
    // The position of the element Index from the head; null outside the list.
    SNDPOSITION FindIndex(INT Index) const
    {
        if (Index < 0 || Index >= m_nCount)
            return nullptr;
        FNode* N = m_pHead;
        while (Index--)
            N = N->pNext;
        return Pos(N);
    }

private:
    static SNDPOSITION Pos(FNode* N) { return reinterpret_cast<SNDPOSITION>(N); }
    static FNode* Node(SNDPOSITION P) { return reinterpret_cast<FNode*>(P); }

    FNode* Insert(FNode* pPrev, FNode* pNext, const T& Element)
    {
        void* Block = SND_fn_pvMallocSnd(sizeof(FNode));
        if (!Block)
            return nullptr;
        FNode* N = new (Block) FNode{pNext, pPrev, Element};
        (pPrev ? pPrev->pNext : m_pHead) = N;
        (pNext ? pNext->pPrev : m_pTail) = N;
        m_nCount++;
        return N;
    }
    void Unlink(FNode* N)
    {
        (N->pPrev ? N->pPrev->pNext : m_pHead) = N->pNext;
        (N->pNext ? N->pNext->pPrev : m_pTail) = N->pPrev;
        m_nCount--;
        N->~FNode();
        SND_fn_vFreeSnd(N);
    }

    FNode* m_pHead = nullptr;
    FNode* m_pTail = nullptr;
    INT m_nCount = 0;
};
