#pragma once
// What the application wires between the areas before the root view starts.

namespace vexo {

// The root's first page is the splash, which replaces itself with the home
// screen once the catalogue is loaded; the adult gate (ParentalGate) asks
// through the parental dialogs. The screens reach the catalogue
// (ContentController::instance()) and the player (PlayerOpener::instance())
// themselves, each made on first use.
void wireApplication();

} // namespace vexo
