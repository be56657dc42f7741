/*
 * Registers a factory for each window class under its Qt class name, then installs AppLinks. Name
 * lookups, such as AppLinks asking whether frmImageViewer is loaded, match only because the key
 * comes from the same meta-object class name. Factories build a window on demand from the
 * application context. The study editor is registered by hand because an image list must be placed
 * in it after construction.
 */
#include "app/WindowRegistry.h"

#include "app/AppLinks.h"
#include "capture/CodecSettingsPage.h"
#include "capture/VideoFormatPage.h"
#include "capture/VideoSourcePage.h"
#include "capture/frmAcquire.h"
#include "capture/frmAcquireImage.h"
#include "capture/frmAcquireImageCapStill.h"
#include "capture/frmCAPTEST.h"
#include "capture/frmPresets.h"
#include "capture/frmSelectDriver.h"
#include "capture/frmSelectSource.h"
#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmMain.h"
#include "core/frmOptions.h"
#include "core/frmReport.h"
#include "core/frmServer.h"
#include "core/frmSignIn.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "images/neroFiddlesCOMForm.h"
#include "refdata/frmExamCode_Add.h"
#include "refdata/frmExamCode_Edit.h"
#include "refdata/frmExamCoded.h"
#include "refdata/frmExams.h"
#include "refdata/frmPatient.h"
#include "refdata/frmPatient_Add.h"
#include "refdata/frmPatient_Edit.h"
#include "refdata/frmSelectDoc.h"
#include "refdata/frmSelectPatient.h"
#include "refdata/frmSelectRad.h"
#include "refdata/frmSelectTech.h"
#include "refdata/frmWorklistQuery.h"
#include "ui/AppContext.h"
#include "viewer/Information.h"
#include "viewer/frmImageViewer.h"
#include "viewer/frmVideo.h"

// The key comes from the class's meta-object, so it equals the string AppLinks builds the same way
// in loaded<W>.
template <class W> static void add(Windows& windows)
{
    windows.add(QString::fromLatin1(W::staticMetaObject.className()), [](AppContext& app) { return new W(app); });
}

void registerWindows(AppContext& app)
{
    Windows& windows = app.windows;
    add<OptionsBox>(windows);
    add<CodecSettingsPage>(windows);
    add<VideoFormatPage>(windows);
    add<VideoSourcePage>(windows);
    add<frmAcquire>(windows);
    add<frmAcquireImage>(windows);
    add<frmAcquireImageCapStill>(windows);
    add<frmCAPTEST>(windows);
    add<frmPresets>(windows);
    add<frmSelectDriver>(windows);
    add<frmImageViewer>(windows);
    add<Information>(windows);
    add<frmLog>(windows);
    add<frmMain>(windows);
    add<frmOptions>(windows);
    add<frmPatient>(windows);
    add<frmPatient_Add>(windows);
    add<frmPatient_Edit>(windows);
    add<frmReport>(windows);
    add<frmSelectSource>(windows);
    add<frmSignIn>(windows);
    add<frmSelectPatient>(windows);
    add<frmServer>(windows);
    add<frmExams>(windows);
    add<frmSelectDoc>(windows);
    add<frmSelectRad>(windows);
    add<frmSelectTech>(windows);
    add<frmExamCoded>(windows);
    add<frmExamCode_Add>(windows);
    add<frmExamCode_Edit>(windows);
    add<neroFiddlesCOMForm>(windows);
    // The study editor holds the image list in its "Images" tab.
    windows.add(QStringLiteral("frmTransaction"), [](AppContext& app) {
        auto* editor = new frmTransaction(app);
        // The image list is built from the same context and placed in the editor before the
        // factory returns it.
        editor->placeImageList(new ctlImageList(app));
        return editor;
    });
    add<frmVideo>(windows);
    add<frmWorklistQuery>(windows);
    // Installed after every window is registered, since the links answer by looking windows up in
    // this registry.
    app.setLinks(std::make_unique<AppLinks>(app));
}
