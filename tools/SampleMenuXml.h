// Pieces of the sample disc's menu packages, as the package loader reads
// them: areas, images, texts, button instances, placeholders and the
// navigation bar's link, each written with its tags in the loader's order.
#pragma once

#include <string>

#include "core/CoreTypes.h"

namespace menuxml
{
// A keyframe of a rectangle state (image, text, placeholder); Before holds
// the state's fields that come before the rectangle.
std::string RectKey(const std::string& Before, INT L, INT T, INT R, INT B, INT Frame = 0);
// A keyframe of a position state (area, button and list instances).
std::string PosKey(INT X, INT Y, INT Frame = 0);
// A top-level area of Tag ("PAGE", "AREA", "BUTTON") at 10 frames a second;
// After follows its children (a button's "STATES").
std::string Area(const char* Tag, const char* Name, const std::string& Children, const std::string& After = "");
// An image of Material; a hiding one has a second keyframe at frame 5, far
// off the screen.
std::string Image(const char* Name, const char* Material, INT L, INT T, INT R, INT B, bool Hides = false);
// A text in the pixmap font "Menu", 12 high, white with a black shadow
// unless a colour ("R G B A") is given; Align "LEFT", "CENTER" or "RIGHT"
// (empty: the default).
std::string Text(const char* Name, INT L, INT T, INT R, INT B, const char* String, const char* Colour = nullptr,
                 const char* Align = nullptr);
// An element without a drawing of its own, holding a rectangle.
std::string Placeholder(const char* Name, INT L, INT T, INT R, INT B);
// A button instance at (X, Y) linking to the button area Link of Package,
// with its neighbours (empty: none).
std::string ButtonInst(const char* Name, INT X, INT Y, const char* Package, const char* Link, const char* Up,
                       const char* Down, const char* Left = "", const char* Right = "", bool bDefault = false);
// "A_Navigation": the shared package's navigation bar shown on a page.
std::string NavigationLink();
// A whole package of version 4.01 with the pixmap font "Menu" and the
// external font "KvFont.Talvern8_15pt".
std::string Package(const char* Name, const std::string& Materials, const std::string& Children);
// A material of the texture file File (relative to the package's folder),
// with a blend operation and a region "L T R B".
std::string Material(const char* Name, const char* File, INT BlendOp, const char* Region);
} // namespace menuxml
