#include "support/AppFixture.h"

#include "core/WindowRegistry.h"

AppFixture::AppFixture()
    : settings(dir.filePath("settings")),
      app(std::make_unique<AppContext>(settings, prompter, dir.filePath("data")))
{
    registerWindows(app->windows);
}

AppFixture::~AppFixture()
{
    app.reset();
}
