#pragma once

#include <QWidget>

class AppContext;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The information window: every attribute of the viewer's selected image as text, and the list of the images the
// viewer holds. It shows what it had at the last "Image Info" and unloads when another window of the program is
// activated.
class Information : public QWidget {
    Q_OBJECT
public:
    explicit Information(AppContext& app, QWidget* parent = nullptr);

    // Refills the window from the viewer.
    void NewData();

    QGroupBox* fraElements;
    QPlainTextEdit* AttributeList;
    QTabWidget* tabs;
    QListWidget* ImageList;
    QPushButton* Hide;

protected:
    void changeEvent(QEvent* event) override;

private:
    AppContext& m_app;
};
