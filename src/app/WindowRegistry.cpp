#include "app/WindowRegistry.h"

#include "app/AppLinks.h"
#include "capture/VideoFormatPage.h"
#include "capture/frmAcquire.h"
#include "capture/frmAcquireImageCapStill.h"
#include "capture/frmPresets.h"
#include "capture/frmSelectDriver.h"
#include "capture/frmSelectSource.h"
#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmMain.h"
#include "core/frmReport.h"
#include "core/frmSignIn.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "refdata/frmSelectPatient.h"
#include "refdata/frmWorklistQuery.h"
#include "ui/AppContext.h"
#include "viewer/frmImageViewer.h"
#include "viewer/frmVideo.h"

template <class W> static void add(Windows& windows)
{
    windows.add(QString::fromLatin1(W::staticMetaObject.className()), [](AppContext& app) { return new W(app); });
}

void registerWindows(AppContext& app)
{
    Windows& windows = app.windows;
    add<OptionsBox>(windows);
    add<VideoFormatPage>(windows);
    add<frmAcquire>(windows);
    add<frmAcquireImageCapStill>(windows);
    add<frmPresets>(windows);
    add<frmSelectDriver>(windows);
    add<frmImageViewer>(windows);
    add<frmLog>(windows);
    add<frmMain>(windows);
    add<frmReport>(windows);
    add<frmSelectSource>(windows);
    add<frmSignIn>(windows);
    add<frmSelectPatient>(windows);
    // The study editor holds the image list in its "Images" tab.
    windows.add(QStringLiteral("frmTransaction"), [](AppContext& app) {
        auto* editor = new frmTransaction(app);
        editor->placeImageList(new ctlImageList(app));
        return editor;
    });
    add<frmVideo>(windows);
    add<frmWorklistQuery>(windows);
    app.setLinks(std::make_unique<AppLinks>(app));
}
