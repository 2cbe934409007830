#pragma once
// What the application wires between the areas before the root view starts.

namespace vexo {

// The root's first page is the start page; the adult gate (ParentalGate)
// asks through the parental dialogs. The screens reach the catalogue
// (ContentController::instance()) and the player (PlayerOpener::instance())
// themselves, each made on first use.
void wireApplication();

} // namespace vexo
