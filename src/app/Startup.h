#pragma once

class AppContext;

namespace modMain {

// The start-up: signs the user in, reads the station settings and opens the main window. False when the
// program is to end (sign-in cancelled, or a start-up failure that has been shown).
bool Main(AppContext& app);

}
