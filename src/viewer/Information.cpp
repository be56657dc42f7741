/*
 * Builds a window that shows a read-only text dump of the selected image's attributes, a tab
 * listing the patient name of each image in the viewer, and a Close button that only hides it.
 * NewData refills both parts from the viewer window it finds through the app context. changeEvent
 * closes the window once another window of the program becomes active.
 */
#include "viewer/Information.h"

#include "ui/AppContext.h"
#include "ui/Named.h"
#include "viewer/DicomViewer.h"
#include "viewer/frmImageViewer.h"
#include "viewer/ops/AttributeDump.h"
#include "viewer/ops/ViewerImage.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Qt::Window makes this a top-level window even when it has a parent.
Information::Information(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Window), m_app(app)
{
    setObjectName(QStringLiteral("Information"));
    setWindowTitle(QStringLiteral("Information"));
    resize(760, 560);

    fraElements = named(new QGroupBox(QStringLiteral(" Data Elements "), this), "fraElements");
    AttributeList = named(new QPlainTextEdit(fraElements), "AttributeList");
    AttributeList->setReadOnly(true);
    AttributeList->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-pitch face, so the dump's columns line up.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    AttributeList->setFont(courier);
    auto* elements = new QVBoxLayout(fraElements);
    elements->addWidget(AttributeList);

    tabs = named(new QTabWidget(this), "tabs");
    ImageList = named(new QListWidget, "ImageList");
    tabs->addTab(ImageList, QStringLiteral("Image List"));
    // Caps the list's height so the attribute frame, added with stretch 1, takes the rest of the
    // height.
    tabs->setMaximumHeight(150);

    Hide = named(new QPushButton(QStringLiteral("&Close"), this), "Hide");
    // Hiding keeps the object and its text, so reopening it without NewData shows the old dump.
    connect(Hide, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraElements, 1);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    raise();
}

void Information::NewData()
{
    // Clearing first means a missing viewer window leaves both parts empty.
    AttributeList->clear();
    ImageList->clear();
    frmImageViewer* viewer = m_app.windows.get<frmImageViewer>();
    if (!viewer)
        return;
    const ViewerImages& images = viewer->Viewer->Images();
    for (const auto& image : images)
        ImageList->addItem(image->dicom().patientName());
    // With no images the list stays empty and the text explains why; otherwise the dump is of
    // whatever GetSelectedImage picks, the selection or the current image.
    if (images.Count() == 0) {
        AttributeList->setPlainText(QStringLiteral("No Image available"));
        return;
    }
    QString text;
    DumpAttributes(text, QString(), viewer->GetSelectedImage()->dicom().attributes());
    AttributeList->setPlainText(text);
}

void Information::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Losing the activation to another window of the program unloads the window and its text.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        QWidget* active = QApplication::activeWindow();
        if (active && active != this)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}
