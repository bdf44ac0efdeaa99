// The handlers the menu interaction gives pages and elements: the page
// handler that shows a page's navigation bar again, the sound handler of
// every focusable, and the page and draw handlers of a background movie.
#pragma once

#include "core/XnString.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_Geometry.h"

class UKvZolvaInteraction;
class MNU_CPackage;
class MNU_CPageStack;
class MNU_CWidget;

// An event handler of a page's elements that keeps the page stacks and the
// package it works on.
class KvZolvaPageHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;

    KvZolvaPageHandler(MNU_CPageStack* display, MNU_CPageStack* input, MNU_CPackage* package)
        : m_pDisplayStack(display), m_pInputStack(input), m_pPackage(package)
    {
    }
};

// Sets its page's navigation bar when the page is entered or uncovered.
class KvNavigationPageHandler : public MNU_CPageHandler
{
public:
    UKvZolvaInteraction* m_pInteraction;
    FString m_strFormat;
    MNU_CPage* m_pPage;

    KvNavigationPageHandler(UKvZolvaInteraction* interaction, const FString& format, MNU_CPage* page)
        : m_pInteraction(interaction), m_strFormat(format), m_pPage(page)
    {
    }
    bool OnEnter(MNU_CPage& page) override;
    bool OnUnOverlapped(MNU_CPage& page, MNU_CPage& other) override;
};

// Focus, accept and back sounds; never consumes.
class KvZolvaSoundHandler : public MNU_CEventHandler
{
public:
    UKvZolvaInteraction* m_pInteraction;

    explicit KvZolvaSoundHandler(UKvZolvaInteraction* interaction) : m_pInteraction(interaction) {}
    bool OnSetFocus(MNU_CFocusable&) override;
    // The accept sound when the navigation bar lists the button A.
    bool OnClick(MNU_CFocusable&) override;
    // The back sound when the navigation bar lists the button B.
    bool OnEscape(MNU_CFocusable&) override;
};

// Opens and starts the page's movie when the page is entered; the movie
// goes on when the page is left.
class KvZolvaVideoPageHandler : public MNU_CPageHandler
{
public:
    FString m_strMovie;

    explicit KvZolvaVideoPageHandler(const FString& movie) : m_strMovie(movie) {}
    bool OnEnter(MNU_CPage& page) override;
};

// Marks the element the movie shows through; it draws as usual.
class KvZolvaVideoDrawHandler : public MNU_CDrawHandler
{
public:
    INT m_nActive = 1;
    KvZolvaVideoPageHandler* m_pPageHandler;
    MNU_CPoint* m_pPosition; // owned
    MNU_CWidget* m_pImage;

    KvZolvaVideoDrawHandler(KvZolvaVideoPageHandler* pageHandler, MNU_CWidget* image);
    ~KvZolvaVideoDrawHandler() override { delete m_pPosition; }
    KvZolvaVideoDrawHandler(const KvZolvaVideoDrawHandler&) = delete;
    KvZolvaVideoDrawHandler& operator=(const KvZolvaVideoDrawHandler&) = delete;
    bool OnPreDraw(const MNU_CElement&) override { return false; }
};
