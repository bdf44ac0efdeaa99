// The actors' editor overlays: every actor's (an anti-portal's outline, a
// sprite's label, the actor icon, the lock and terrain icons) and a selected
// actor's (direction arrow, collision shape, sound and light radii, lines to
// the actors it names), with what pawns, cameras, ladder volumes and
// emitters add. No render path draws them: they are the actors'
// RenderEditorInfo and RenderEditorSelected, for an editor view to call.
#pragma once

// Installs the overlays' bodies as the actors' editor operations.
void InstallActorEditorDraw();
