/*
 * Builds a workstation context whose settings and data live in the fixture's temporary folder,
 * then registers every window.
 */
#include "support/AppFixture.h"

#include "app/WindowRegistry.h"

AppFixture::AppFixture()
    : settings(dir.filePath("settings")),
      app(std::make_unique<AppContext>(settings, prompter, dir.filePath("data")))
{
    registerWindows(*app);
}

AppFixture::~AppFixture()
{
    app.reset();
}
